// The tautomer analysis object, its preparation on a solved clone, the overall pass, the merging of
// regions, the finishing counts and the dump.
#include "chemcore/perception/mkTautomer.h"

#include <algorithm>
#include <memory>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkDekek.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "hvutil/TextUtil.h"

namespace {

// Milliseconds of process time, not wall time, granted to the solver in the constructor.
constexpr std::uint32_t kSolverLimitMs = 5000;

// Both regions' five sets joined into `into`; its inner atoms lose every end point of both.
void Absorb(mkTautRegion& into, const mkTautRegion& from) {
    // An atom inside one region may be an end point of the other, and the end point role wins:
    // inner {4} joined with end points {4, 7} leaves 4 out of the inner atoms.
    const mkSet ends = into.m_asEndPoints.Union(from.m_asEndPoints);
    into.m_bsBonds.UniteWith(from.m_bsBonds);
    into.m_asEndPoints.UniteWith(from.m_asEndPoints);
    into.m_asHEndPoints.UniteWith(from.m_asHEndPoints);
    into.m_asChargeEndPoints.UniteWith(from.m_asChargeEndPoints);
    into.m_asInner.UniteWith(from.m_asInner);
    into.m_asInner.RemoveAll(ends);
}

} // namespace

// The counts are those set by Finish. One double, one single and one migrating hydrogen over two
// bonds and two end points give "[1,1,1/2,2]"; a nonzero charge count adds a fourth number before
// the slash and changes the legend to match.
std::string mkTautRegion::Describe() const {
    std::string text =
        "[" + hv::IntToString(m_nDb) + "," + hv::IntToString(m_nSb) + "," + hv::IntToString(m_nMig);
    if (m_nChg != 0) text += "," + hv::IntToString(m_nChg);
    text += "/" + hv::IntToString(m_bsBonds.Count()) + "," + hv::IntToString(m_asEndPoints.Count()) + "]";
    text += m_nChg != 0 ? "=[Db,Sb,Mig,Chg/Bd,EndPt]" : "=[Db,Sb,Mig/Bd,EndPt]";
    text += " Deloc bds = " + m_bsBonds.Format() + "; Endpts= " + m_asEndPoints.Format();
    return text;
}

// ---------------------------------------------------------------------------------------------------------

mkTaut_Imp::mkTaut_Imp(mkMolecule& molecule) : m_molecule(&molecule) {
    m_stamp = mkGetGlobals().m_perceptionGeneration;
    mkPercep* percep = molecule.GetPercep();
    // Later steps count bonds by their single or multiple order, so a molecule with delocalised
    // orders is cloned and solved first. The caller's molecule keeps its own orders, and this
    // object owns the clone.
    if (percep && !percep->m_bsDelocOrder.IsEmpty()) {
        m_molecule = molecule.Clone(0);
        m_ownsMolecule = true;
        hvTimeout limit(kSolverLimitMs, false, hvTimer::kProcessTime);
        mkDekekRequest request(*m_molecule, kmkDekek_Default, &limit, false);
        mkDekekulize(request);
    }
}

mkTaut_Imp::~mkTaut_Imp() {
    if (m_ownsMolecule) delete m_molecule;
}

// Takes everything from m_molecule, which may be the clone, so adjacency, valence and bond orders
// agree with each other. It must run before any of the atom and bond helpers below that read these
// pointers.
void mkTaut_Imp::Prepare() {
    m_adj = m_molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr);
    m_alf = m_molecule->GetAlf();
    m_val = m_molecule->GetVal();
    m_percep = m_molecule->GetPercep();
    if (!m_percep) mkThrowErrorCode(kmkErrPerceptionFailed);
    m_nAtoms = m_adj->GetNumAtoms();
    m_nBonds = m_adj->GetNumBonds();
    m_bsCyclicallyAlternating.ResetSize(m_nBonds);
    m_bsInRegions.ResetSize(m_nBonds);
    m_asTouched.ResetSize(m_nAtoms);
    m_regions.clear();
}

int mkTaut_Imp::Charge(int atom) const {
    return m_molecule->GetAtom(atom)->m_charge;
}

int mkTaut_Imp::Element(int atom) const {
    return m_molecule->GetAtom(atom)->m_type;
}

int mkTaut_Imp::ImplicitH(int atom) const {
    // The byte packs two counts: 0x21 gives 2 here from the high four bits, while HCount adds the
    // low four and gives 3.
    return m_val->m_hCounts[static_cast<std::size_t>(atom)] >> 4;
}

int mkTaut_Imp::HCount(int atom) const {
    const std::uint8_t h = m_val->m_hCounts[static_cast<std::size_t>(atom)];
    return (h >> 4) + (h & 0xF);
}

int mkTaut_Imp::BondOrderSum(int atom) const {
    return m_val->m_bondOrderSum[static_cast<std::size_t>(atom)];
}

int mkTaut_Imp::Order(int bond) const {
    return m_molecule->GetBond(bond)->m_order;
}

int mkTaut_Imp::OtherAtom(int bond, int atom) const {
    return m_molecule->GetBond(bond)->OtherAtom(atom);
}

// Tests one bond against the same two sets that Perceive intersects into S; the two must stay in
// step.
bool mkTaut_Imp::SpeciallyDelocalized(int bond) {
    return m_percep->m_bsDelocalized.IsMember(bond) &&
           m_percep->GetDelocalizedBondSet(true, true).IsMember(bond);
}

// CreateRegion merges regions that share a bond, so the first region found to hold the bond is the
// one that counts.
int mkTaut_Imp::FindRegionIndex(int bond) const {
    for (std::size_t i = 0; i < m_regions.size(); ++i)
        if (m_regions[i].m_bsBonds.IsMember(bond)) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the m_regions vector, so creating or merging regions can invalidate it;
// look it up again afterwards.
mkTautRegion* mkTaut_Imp::FindRegion(int bond) {
    const int i = FindRegionIndex(bond);
    return i < 0 ? nullptr : &m_regions[static_cast<std::size_t>(i)];
}

bool mkTaut_Imp::SameRegion(int b1, int b2) const {
    const int r = FindRegionIndex(b1);
    // Without the r >= 0 test, two bonds outside every region would both give -1 and pass as being
    // in the same region.
    return r >= 0 && r == FindRegionIndex(b2);
}

// Makes a region from the path x, e1, m, e2, y: the two bonds and the two outer atoms as end
// points. The charge flag decides whether these are recorded as charge or hydrogen end points, a
// split that Finish uses when it counts what migrates.
void mkTaut_Imp::CreateRegion(int x, int e1, int m, int e2, int y, bool charge, bool innerMiddle) {
    mkTautRegion region;
    region.m_bsBonds.ResetSize(m_nBonds);
    for (mkSet* s :
         {&region.m_asEndPoints, &region.m_asHEndPoints, &region.m_asChargeEndPoints, &region.m_asInner})
        s->ResetSize(m_nAtoms);
    region.m_bsBonds.SetMember(e1);
    region.m_bsBonds.SetMember(e2);
    region.m_asEndPoints.SetMember(x);
    region.m_asEndPoints.SetMember(y);
    mkSet& ends = charge ? region.m_asChargeEndPoints : region.m_asHEndPoints;
    ends.SetMember(x);
    ends.SetMember(y);
    if (innerMiddle) region.m_asInner.SetMember(m);
    // Must be read before the bonds are added to m_bsInRegions below, or it would be true for
    // every new region.
    const bool overlaps = m_bsInRegions.IsMember(e1) || m_bsInRegions.IsMember(e2);
    m_bsInRegions.SetMember(e1);
    m_bsInRegions.SetMember(e2);
    m_regions.push_back(std::move(region));
    if (overlaps) MergeRegionsSharingBonds();
}

// Each region, from the last down, joins the nearest earlier one it overlaps, so one pass also
// resolves chains. For {3,4}, {7,8}, {4,7} the third joins the second, giving {4,7,8}, which then
// overlaps the first and joins it.
void mkTaut_Imp::MergeRegionsSharingBonds() {
    for (int i = static_cast<int>(m_regions.size()) - 1; i >= 1; --i) {
        for (int j = i - 1; j >= 0; --j) {
            mkTautRegion& ri = m_regions[static_cast<std::size_t>(i)];
            mkTautRegion& rj = m_regions[static_cast<std::size_t>(j)];
            if (!ri.m_bsBonds.Intersects(rj.m_bsBonds)) continue;
            Absorb(rj, ri);
            m_regions.erase(m_regions.begin() + i);
            // Region i is gone and its reference now stale, so the inner loop must end here.
            break;
        }
    }
}

// Scans as MergeRegionsSharingBonds does but with a looser test: a common end point or any common
// bond atom is enough, so regions whose bonds merely meet at an atom become one.
void mkTaut_Imp::MergeRegionsSharingAtoms() {
    for (int l = static_cast<int>(m_regions.size()) - 1; l >= 1; --l) {
        for (int j = l - 1; j >= 0; --j) {
            mkTautRegion& rl = m_regions[static_cast<std::size_t>(l)];
            mkTautRegion& rj = m_regions[static_cast<std::size_t>(j)];
            if (!rl.m_asEndPoints.Intersects(rj.m_asEndPoints) &&
                !m_alf->GetBondAtoms(rl.m_bsBonds).Intersects(m_alf->GetBondAtoms(rj.m_bsBonds)))
                continue;
            Absorb(rj, rl);
            m_regions.erase(m_regions.begin() + l);
            break;
        }
    }
}

void mkTaut_Imp::Perceive() {
    if (m_perceived) return;
    m_perceived = true;
    Prepare();
    mkPercep& p = *m_percep;
    // The early exits still report the delocalised bonds as cyclically alternating, as Finish does
    // at its end, but leave the region list empty.
    auto noRegions = [&] { m_bsCyclicallyAlternating = p.GetDelocalizedBondSet(true, true); };

    // 1. Candidates, acceptors, anions and cations.
    mkSet C = p.m_asNonSingleBonded.Intersection(p.m_asDegreeAtLeast2);
    C.Resize(m_nAtoms);
    if (C.IsEmpty()) return noRegions();
    mkSet D(m_nAtoms), anions(m_nAtoms), cations(m_nAtoms), E(m_nAtoms);
    for (int a = 0; a < m_nAtoms; ++a) {
        const mkAtom* atom = m_molecule->GetAtom(a);
        if (!atom) continue;
        const int e = atom->m_type;
        const int n = m_adj->GetNumNeighbors(a);
        // One passing test is enough. A type 7 atom is left out only with four or more neighbours,
        // a bond order sum above 4 and no hydrogen; the types below use limits one lower, so three
        // neighbours, sum 4 and no hydrogen is out.
        if (e == 7 && (n < 4 || BondOrderSum(a) <= 4 || HCount(a) > 0)) D.SetMember(a);
        if ((e == 8 || e == 16 || e == 34 || e == 52) && (n < 3 || BondOrderSum(a) <= 3 || HCount(a) > 0))
            D.SetMember(a);
        if (e == 6 || e == 7 || e == 8 || e == 16 || e == 34 || e == 52 || e == 84) {
            // Only charges of exactly -1 and 1 count; an atom with charge 2 enters neither set.
            if (atom->m_charge == -1) anions.SetMember(a);
            if (atom->m_charge == 1) cations.SetMember(a);
        }
    }
    if (D.IsEmpty() && anions.IsEmpty() && cations.IsEmpty()) return noRegions();

    // 2. The specially delocalised bonds.
    mkSet S = p.m_bsDelocalized.Intersection(p.GetDelocalizedBondSet(true, true));

    // 3. Shifts until nothing changes. Every round that goes on has added a region or touched an atom,
    // so the rounds are bounded; the bound only guards against a cycle that would never end.
    const long maxRounds = 4L * (m_nBonds + m_nAtoms) + 16;
    // With 10 bonds and 10 atoms the bound is 96 rounds.
    for (long round = 0; round < maxRounds; ++round) {
        // Both charge shifts run in every round, since neither call hides behind the other's
        // result. Hydrogen shifts are tried only once the charges have settled, and the long-range
        // search only when those stall too; any success goes back to the charge shifts.
        const bool anion = ShiftAnion(anions, C);
        const bool cation = ShiftCation(cations, C, E, S);
        if (anion || cation) continue;
        if (ShiftHydrogen(D, C, E, S)) continue;
        if (!SearchLongRange(D, cations, anions, C, E, S)) break;
    }

    // 4.
    m_asTouched.UniteWith(E);

    // 5. Ring absorption.
    if (!m_bsInRegions.IsEmpty()) {
        const mkSet aromatic = p.GetAromaticRings(kmkRingsPerceived);
        mkRingInfo& rings = *m_molecule->GetRingInfo();
        // Absorbing one ring can bring a region into contact with the next: when two rings share a
        // bond and the region touches only the first, taking in the first makes the second
        // qualify. Hence the passes repeat until one adds nothing.
        for (bool added = true; added;) {
            added = false;
            for (int r = aromatic.Next(-1); r >= 0; r = aromatic.Next(r)) {
                const mkSet& bonds = rings.GetRingBonds(r);
                // A ring qualifies only if all its bonds are specially delocalised and at least
                // one already lies in a region.
                if (!S.IsSupersetOf(bonds) || !bonds.Intersects(m_bsInRegions)) continue;
                for (mkTautRegion& region : m_regions) {
                    // Skipping a region that already holds the whole ring is what lets the outer
                    // loop end; otherwise added would be set in every pass.
                    if (!region.m_bsBonds.Intersects(bonds) || region.m_bsBonds.IsSupersetOf(bonds)) continue;
                    region.m_bsBonds.UniteWith(bonds);
                    m_bsInRegions.UniteWith(bonds);
                    added = true;
                }
            }
            // A ring touching two regions is added to both, so they now share bonds and must
            // become one.
            if (added) MergeRegionsSharingBonds();
        }
    }

    // 6.
    Finish();
}

// Merges first, because the counts below belong to the final regions; a hydrogen end point common
// to two unmerged regions would be counted in both.
void mkTaut_Imp::Finish() {
    mkPercep& p = *m_percep;
    MergeRegionsSharingAtoms();
    for (mkTautRegion& region : m_regions) {
        region.m_nSb = region.m_nDb = 0;
        for (int b = region.m_bsBonds.Next(-1); b >= 0; b = region.m_bsBonds.Next(b)) {
            const int o = Order(b);
            // Orders 1 and 5 count as single, and orders 2 to 4 add their order minus one: bonds
            // of order 1, 2 and 3 give one single and three double.
            if (o == 1 || o == 5) ++region.m_nSb;
            if (o >= 2 && o <= 4) region.m_nDb += o - 1;
        }
        region.m_nMig = region.m_nChg = 0;
        region.m_asHBearing.ResetSize(m_nAtoms);
        for (int u = region.m_asEndPoints.Next(-1); u >= 0; u = region.m_asEndPoints.Next(u)) {
            const int charge = Charge(u);
            // An end point adds at most one unit of charge, whatever its size, and it must be a
            // charge end point of this region.
            int q = 0;
            if (region.m_asChargeEndPoints.IsMember(u) && charge != 0 && charge <= 4093)
                q = charge > 0 ? 1 : -1;
            // Likewise at most one hydrogen per end point: an atom with two still counts as 1.
            int h = region.m_asHEndPoints.IsMember(u) && HCount(u) > 0 ? 1 : 0;
            // An end point that already has a multiple bond normally does not count its hydrogen
            // or negative charge. The exception is a chain u=r=v: u has one non-single bond, and r
            // has just two neighbours, both end points, with both its bonds non-single and inside
            // the region.
            if (p.m_asNonSingleBonded.IsMember(u) && (h == 1 || q < 0)) {
                const mkMemberList bonds = m_alf->GetAtomBondSet(u);
                bool keep = bonds.CountCommon(p.m_bsNonSingle) == 1;
                if (keep) {
                    keep = false;
                    for (int b = bonds.Next(-1); b >= 0 && !keep; b = bonds.Next(b)) {
                        if (Order(b) == 1) continue;
                        const int r = OtherAtom(b, u);
                        const mkMemberList rBonds = m_alf->GetAtomBondSet(r);
                        keep = m_adj->GetNumNeighbors(r) == 2 &&
                               region.m_asEndPoints.IsSupersetOf(m_alf->GetNeighborAtomSet(r)) &&
                               region.m_bsBonds.IsSupersetOf(rBonds) && p.m_bsNonSingle.IsSupersetOf(rBonds);
                    }
                }
                // A positive charge survives this step; only the hydrogen and a negative charge
                // are dropped.
                if (!keep) {
                    h = 0;
                    if (q < 0) q = 0;
                }
            }
            region.m_nMig += h;
            region.m_nChg += q;
            // Recorded after the check above, so the set holds just the atoms counted in m_nMig.
            if (h == 1) region.m_asHBearing.SetMember(u);
        }
        region.m_asEndPointAtoms = region.m_asEndPoints;
        region.m_asEndPointAtoms.Resize(m_nAtoms);
    }

    mkRingInfo& rings = *m_molecule->GetRingInfo();
    // Envelope rings must be perceived before the query below asks for perceived and envelope
    // rings together.
    rings.PerceiveEnvelopeRings(2, 1, nullptr, 0, false);
    if (m_bsInRegions.Intersects(rings.m_ringBonds)) {
        mkSet collected(m_nBonds);
        for (const mkTautRegion& region : m_regions) {
            const mkSet& G = region.m_bsBonds;
            const int nonSingle = G.CountCommon(p.m_bsNonSingle);
            const int single = G.Count() - nonSingle;
            const mkSet within = rings.GetRingsWithinBonds(G, kmkRingsPerceivedAndEnvelope);
            for (int r = within.Next(-1); r >= 0; r = within.Next(r)) {
                const mkSet& R = rings.GetRingBonds(r);
                const int size = R.Count();
                if (size % 2 != 0 || !G.IsSupersetOf(R) || m_bsCyclicallyAlternating.IsSupersetOf(R))
                    continue;
                // The counts are for the whole region, not the ring: a six-membered ring needs at
                // least three non-single and three single bonds in its region. A region with 3 and
                // 4 passes, one with 2 and 5 does not.
                if (2 * nonSingle >= size && 2 * single >= size) collected.UniteWith(R);
            }
        }
        m_bsCyclicallyAlternating.UniteWith(collected);
    }
    m_bsCyclicallyAlternating.UniteWith(p.GetDelocalizedBondSet(true, true));
}

// ---------------------------------------------------------------------------------------------------------

mkTautomerAnalysis::mkTautomerAnalysis(mkMolecule& molecule) : m_imp(new mkTaut_Imp(molecule)) {}

mkTautomerAnalysis::~mkTautomerAnalysis() {
    delete m_imp;
}

void mkTautomerAnalysis::Perceive() {
    m_imp->Perceive();
}

void mkTautomerAnalysis::SetMolecule(mkMolecule* molecule) {
    // An owned clone stays in place: replacing the pointer would lose the clone and make the
    // destructor delete the caller's molecule.
    if (!m_imp->m_ownsMolecule) m_imp->m_molecule = molecule;
}

// Collects region bonds only. IsTautomericBond also accepts cyclically alternating bonds, so it
// can be true for a bond absent from this set.
mkSet& mkTautomerAnalysis::GetTautomericBonds(mkSet& out) const {
    out.ResetSize(m_imp->m_molecule->GetNB());
    for (const mkTautRegion& region : m_imp->m_regions)
        out.UniteWith(region.m_bsBonds);
    return out;
}

bool mkTautomerAnalysis::IsTautomericBond(int bond) const {
    if (m_imp->m_bsCyclicallyAlternating.IsMember(bond)) return true;
    for (const mkTautRegion& region : m_imp->m_regions)
        if (region.m_bsBonds.IsMember(bond)) return true;
    return false;
}

// Takes the bonds of the end point atoms whether or not they lie in the region, so the result can
// reach beyond GetTautomericBonds.
mkSet& mkTautomerAnalysis::GetEndPointBonds(mkSet& out) const {
    out.ResetSize(m_imp->m_molecule->GetNB());
    mkAlf& alf = *m_imp->m_molecule->GetAlf();
    for (const mkTautRegion& region : m_imp->m_regions)
        out.UniteWith(alf.GetAtomBonds(region.m_asEndPoints));
    return out;
}

void mkTautomerAnalysis::Dump(int) const {
    mkOutput& out = mkCoreOutput();
    m_imp->m_bsCyclicallyAlternating.PrintLabelled("m_bsCyclicallyAlternating", -1);
    out.PutText("There are ")
        .PutInt(static_cast<int>(m_imp->m_regions.size()))
        .PutText(" tautomeric regions:");
    out.NewLine();
    std::vector<std::pair<std::string, std::size_t>> lines;
    for (std::size_t i = 0; i < m_imp->m_regions.size(); ++i)
        lines.emplace_back(m_imp->m_regions[i].Describe(), i);
    // Sorting by text makes the listing independent of the order in which regions were found; the
    // index only settles equal descriptions. The order is alphabetical, so "[10," comes before
    // "[2,".
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) {
        mkIndenter indent(3, out);
        out.PutText(line.first.c_str());
        out.NewLine();
    }
}
