// Reaction-centre perception: step records from the atom map (running the mapper when there is none), the
// centre of each step from changed, made and broken bonds, lost hydrogens, and the centre taken from bond
// marks that were supplied.
#include <algorithm>

#include "chemcore/mapper/mkAaMapper.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"

namespace {

// Works out which atoms and bonds change in a reaction. PerceiveReactionCenter first has
// EnsureAtomMap supply a map and step records, then either takes the centre from marks already on
// the bonds or computes it by comparing mapped bonds and atoms of the two sides. BuildStepRecords
// must run before any centre code, since the centre records are filled in parallel with the step
// records. In both lists the last record is the current one, which GetCenterAtoms and
// GetCenterBonds read.
int RecordCount(int steps) {
    // With several steps an extra record for the whole scheme follows those of the steps: 3 steps
    // give 4 records, the whole one at index 3. A single step is the whole scheme already and
    // needs one record.
    return steps > 1 ? steps + 1 : 1;
}

} // namespace

bool mkReaction::AnyBondCenterMark() const {
    for (int b = 0; b < GetNB(); ++b)
        if (const mkBond* bond = GetBond(b); bond && bond->rxnCtrStatus != 0) return true;
    return false;
}

// A delocalised bond equals another delocalised bond whatever order codes the two carry, so a ring
// drawn with its double bonds shifted does not count as changed. A delocalised bond against an
// ordinary one always differs. Both bonds must exist when the order codes are compared.
bool mkReaction::SameBondOrder(mkPercep* percep, int b1, int b2) const {
    if (percep) {
        const bool d1 = percep->m_bsDelocalized.IsMember(b1), d2 = percep->m_bsDelocalized.IsMember(b2);
        if (d1 || d2) return d1 && d2;
    }
    return GetBond(b1)->m_order == GetBond(b2)->m_order;
}

void mkReaction::PerceiveReactionCenter(int options, int, hvTimeout* limit) {
    // The version argument is not used: the stored version wins, and 64 stands in when none is
    // stored.
    const std::uint16_t version = m_rxnCenterVersion != 0 ? m_rxnCenterVersion : 64;
    m_rxnCenterVersion = version;
    if (m_stepRecs.empty()) EnsureAtomMap(options, version, limit);
    // Read only after EnsureAtomMap, because the current index is -1 until the step records are
    // built.
    const mkRxnStepRecord& current = CurrentStepRecord();
    const bool oneSided = current.reactantAtoms.IsEmpty() || current.productAtoms.IsEmpty();

    // Marks on the bonds take precedence over a computed centre. They may also come from an
    // earlier run of this method, since InvalidatePerception leaves them in place. With one side
    // empty there is nothing to compare, so the marks are used even if there are none.
    if (AnyBondCenterMark() || oneSided) {
        if (!IsReactionCenterPerceived()) CenterFromBondMarks();
        // Flags set earlier, for instance by EnsureAtomMap after a mapper run, are kept as they
        // are.
        if (m_rxnCenterFlags != 0) return;
        // The two parts are distinct bits, so adding them equals combining them. A supplied map
        // with supplied marks gives 4 + 32 = 36, and the two screening bits below make it 294.
        m_rxnCenterFlags =
            ((MolFlags & kmkMolAutoAaMap) ? kmkRxnMapByMapper : kmkRxnMapSupplied) +
            (GetCenterOrigin() == kmkRxnOriginGenerated ? kmkRxnMarksGenerated : kmkRxnMarksSupplied);
        m_centerIsSuitableForScreening = true;
        m_rxnCenterFlags |= kmkRxnScreenable | kmkRxnSuitableForScreening;
        return;
    }

    ClearBondCenterMarks();
    mkAlf& alf = *GetAlf();
    mkPercep* percep = GetPercep();
    const int steps = NumSteps();
    // Marks to be written to the bonds at the end; the marks of the single steps stay in their own
    // records.
    std::vector<std::int32_t> marks(static_cast<std::size_t>(GetNB()), 0);
    m_centerRecsSteps = steps;
    m_centerRecs.resize(static_cast<std::size_t>(RecordCount(steps)));
    m_curCenterRec = static_cast<std::int32_t>(m_centerRecs.size()) - 1;

    for (int i = 0; i < static_cast<int>(m_centerRecs.size()); ++i) {
        const mkRxnStepRecord& rec = m_stepRecs[static_cast<std::size_t>(i)];
        mkRxnCenterRecord& crec = m_centerRecs[static_cast<std::size_t>(i)];
        const bool whole = i == steps;
        // Only atoms mapped within this step take part in the charge and radical comparison below.
        const mkSet reactantMapped = rec.reactantAtoms.Intersection(rec.mappedAtoms);
        const mkSet productMapped = rec.productAtoms.Intersection(rec.mappedAtoms);
        const mkSet stepBonds = rec.reactantBonds.Union(rec.productBonds);
        const mkSet stepAtoms = rec.reactantAtoms.Union(rec.productAtoms);
        crec.marks.assign(static_cast<std::size_t>(GetNB()), 0);
        mkSet changedBonds(GetNB());

        // A reactant bond is compared with its matched product bonds, and when the order differs
        // both bonds of the pair join the centre.
        const mkSet mappedReactantBonds = rec.reactantBonds.Intersection(rec.mappedBonds);
        for (int b = mappedReactantBonds.Next(-1); b >= 0; b = mappedReactantBonds.Next(b)) {
            const mkSet& partners = rec.bondMap[static_cast<std::uint32_t>(b)];
            for (int pb = partners.Next(-1); pb >= 0; pb = partners.Next(pb)) {
                if (!rec.productBonds.IsMember(pb)) continue;
                const int mark = SameBondOrder(percep, b, pb) ? mkBond::kRxnNone : mkBond::kRxnChanged;
                if (mark != mkBond::kRxnNone) {
                    changedBonds.SetMember(b);
                    changedBonds.SetMember(pb);
                }
                crec.marks[static_cast<std::size_t>(b)] = mark;
                crec.marks[static_cast<std::size_t>(pb)] = mark;
            }
        }

        // Catches changes that leave the bonds alone: an atom going from charge 0 to +1 puts
        // itself and its partner into the centre.
        mkSet changedAtoms(GetNA());
        for (int a = reactantMapped.Next(-1); a >= 0; a = reactantMapped.Next(a)) {
            const mkSet partners = GetMappedAtoms(a).Intersection(productMapped);
            const mkAtom& ra = *GetAtom(a);
            for (int p = partners.Next(-1); p >= 0; p = partners.Next(p)) {
                const mkAtom& pa = *GetAtom(p);
                if (ra.m_charge != pa.m_charge || ra.m_radical != pa.m_radical) {
                    changedAtoms.SetMember(a);
                    changedAtoms.SetMember(p);
                }
            }
        }

        // A hydrogen drawn on one side and implicit on the other is no change, so its bond is left
        // out before made and broken bonds are sought.
        const mkSet unmappedBonds = rec.unmappedBonds.Difference(rec.lostHydrogenBonds);
        mkSet touched = alf.GetBondAtoms(changedBonds.Union(unmappedBonds));
        touched.IntersectWith(rec.mappedAtoms);
        mkSet partnersOfTouched(GetNA());
        for (int a = touched.Next(-1); a >= 0; a = touched.Next(a)) {
            // A broken bond exists on one side only, so its atoms' partners on the other side have
            // to be added through the map. Only the lowest-numbered partner within the step is
            // taken.
            const int p = GetMappedAtoms(a).Intersection(stepAtoms).Next(-1);
            if (p >= 0) partnersOfTouched.SetMember(p);
        }
        crec.atoms = changedAtoms;
        crec.atoms.UniteWith(touched).UniteWith(partnersOfTouched);
        crec.bonds = changedBonds;

        // Unmapped bonds at mapped atoms are the ones made or broken. Their atoms join the centre
        // without being cut down to mapped atoms, unlike the touched set above.
        mkSet madeBroken = alf.GetAtomBonds(rec.mappedAtoms);
        madeBroken.IntersectWith(unmappedBonds);
        crec.atoms.UniteWith(alf.GetBondAtoms(madeBroken));
        crec.bonds.UniteWith(madeBroken);

        // Runs before the next loop, which overwrites the made and broken bonds among these. Bonds
        // of lost hydrogens keep the plain unmapped mark and stay out of the centre's bond set.
        for (int b = rec.unmappedBonds.Next(-1); b >= 0; b = rec.unmappedBonds.Next(b))
            crec.marks[static_cast<std::size_t>(b)] = mkBond::kRxnUnmapped;
        for (int b = madeBroken.Next(-1); b >= 0; b = madeBroken.Next(b))
            crec.marks[static_cast<std::size_t>(b)] = mkBond::kRxnMadeBroken;

        // Exactly one record supplies the bond marks: the only one, or the whole-scheme one when
        // there are several steps. The latter spans just the first and last range, so bonds of the
        // ranges between them end up with mark 0.
        if (steps == 1 || whole)
            for (int b = stepBonds.Next(-1); b >= 0; b = stepBonds.Next(b))
                marks[static_cast<std::size_t>(b)] = crec.marks[static_cast<std::size_t>(b)];
    }

    for (int b = 0; b < GetNB(); ++b)
        if (mkBond* bond = GetBond(b)) bond->rxnCtrStatus = marks[static_cast<std::size_t>(b)];
    // The origin field is replaced, not added to; a later call that finds these marks reads from
    // it that they were generated.
    MolFlags = (MolFlags & ~kmkMolRxnCenterMask) | kmkRxnOriginGenerated;
    m_rxnCenterFlags |= kmkRxnMarksGenerated;
    m_centerIsSuitableForScreening = true;
    m_rxnCenterFlags |= kmkRxnScreenable | kmkRxnSuitableForScreening;
}

// The mapper takes no options.
bool mkReaction::EnsureAtomMap(int, int version, hvTimeout* limit) {
    // Becomes true if the mapper ran or the step records were built, and stays false if both were
    // already there.
    bool done = false;
    if (!HasAtomMap()) {
        // Clamped before the narrowing, so that a version of 70000 becomes 65535 instead of
        // wrapping round.
        mkRunAaMapper(*this, limit, static_cast<std::uint16_t>(std::clamp(version, 0, 0xFFFF)));
        MolFlags |= kmkMolAutoAaMap;
        m_rxnCenterFlags =
            (m_rxnCenterFlags & ~(kmkRxnScreenable | kmkRxnMapSupplied | kmkRxnMapBit8)) | kmkRxnMapByMapper;
        // Records built while there was no map list every atom as unmapped; dropping them forces
        // the rebuild below.
        ClearStepRecords();
        done = true;
    }
    if (m_stepRecs.empty()) {
        BuildStepRecords();
        done = true;
    }
    return done;
}

// Splits the scheme into pairs of ranges and sorts the atoms and bonds of each pair into mapped
// and unmapped. Records are replaced as a whole, and the centre records are dropped at the end
// because they were derived from the old ones.
void mkReaction::BuildStepRecords() {
    mkAdj& adj = *GetAdj();
    mkAlf& alf = *GetAlf();
    const int na = GetNA(), nb = GetNB();
    const int steps = NumSteps();
    m_stepRecsSteps = steps;
    m_stepRecs.assign(static_cast<std::size_t>(RecordCount(steps)), mkRxnStepRecord());
    m_curStepRec = static_cast<std::int32_t>(m_stepRecs.size()) - 1;

    for (int i = 0; i < static_cast<int>(m_stepRecs.size()); ++i) {
        mkRxnStepRecord& rec = m_stepRecs[static_cast<std::size_t>(i)];
        const bool whole = i == steps;
        // Step i joins ranges i and i + 1; the whole-scheme record joins the first and the last. A
        // -> B -> C gives the pairs (0,1), (1,2) and (0,2), so B is product in the first record
        // and reactant in the second. The last pair relies on direct map links between A and C.
        const int lo = whole ? 0 : i;
        const int hi = whole ? i : i + 1;
        rec.reactantAtoms = GetRangeAtoms(lo);
        rec.productAtoms = GetRangeAtoms(hi);
        rec.reactantBonds = alf.GetAtomBonds(rec.reactantAtoms);
        rec.productBonds = alf.GetAtomBonds(rec.productAtoms);
        const mkSet stepAtoms = rec.reactantAtoms.Union(rec.productAtoms);
        const mkSet stepBonds = alf.GetAtomBonds(stepAtoms);
        rec.atomMap.Resize(na, na, true);
        rec.bondMap.Resize(nb, nb, true);
        rec.mappedAtoms.ResetSize(na);
        rec.unmappedAtoms.ResetSize(na);
        rec.mappedBonds.ResetSize(nb);
        rec.unmappedBonds.ResetSize(nb);

        for (int r = rec.reactantAtoms.Next(-1); r >= 0; r = rec.reactantAtoms.Next(r)) {
            // Partners outside this step's product range are ignored, so an atom mapped only in
            // another step counts as unmapped here.
            const mkSet m = GetMappedAtoms(r).Intersection(rec.productAtoms);
            if (m.IsEmpty()) continue;
            rec.mappedAtoms.UniteWith(m);
            rec.mappedAtoms.SetMember(r);
            rec.atomMap[static_cast<std::uint32_t>(r)] = m;
            for (int p = m.Next(-1); p >= 0; p = m.Next(p))
                rec.atomMap[static_cast<std::uint32_t>(p)].SetMember(r);
        }

        // A reactant bond matches a product bond when partners of its two ends are bonded to each
        // other. If atoms 1 and 2 map to 7 and 8, bond 1-2 matches bond 7-8 if there is one;
        // otherwise it stays unmapped and may later count as broken.
        for (int b = rec.reactantBonds.Next(-1); b >= 0; b = rec.reactantBonds.Next(b)) {
            const mkBond& bond = *GetBond(b);
            const mkSet m1 = GetMappedAtoms(bond.m_iatm1).Intersection(rec.productAtoms);
            const mkSet m2 = GetMappedAtoms(bond.m_iatm2).Intersection(rec.productAtoms);
            for (int p1 = m1.Next(-1); p1 >= 0; p1 = m1.Next(p1)) {
                const int candidate = alf.GetNeighborAtomSet(p1).Intersection(m2).Next(-1);
                if (candidate < 0) continue;
                const int pb = adj.FindBond(p1, candidate);
                if (pb < 0) continue;
                mkSetArray& map = rec.bondMap;
                // Both sets are copies, because the loops below change rows of the same array
                // while these are being walked.
                const mkSet ofB = map[static_cast<std::uint32_t>(b)];
                const mkSet ofPb = map[static_cast<std::uint32_t>(pb)];
                // Joins the earlier partners of both bonds into one group: if b already had pb0
                // and pb already had b0, then b0 and pb0 become partners as well.
                for (int x = ofB.Next(-1); x >= 0; x = ofB.Next(x))
                    map[static_cast<std::uint32_t>(x)].UniteWith(ofPb);
                for (int x = ofPb.Next(-1); x >= 0; x = ofPb.Next(x))
                    map[static_cast<std::uint32_t>(x)].UniteWith(ofB);
                map[static_cast<std::uint32_t>(b)].SetMember(pb);
                map[static_cast<std::uint32_t>(pb)].SetMember(b);
                rec.mappedBonds.SetMember(b);
                rec.mappedBonds.SetMember(pb);
            }
        }

        rec.unmappedAtoms = stepAtoms.Difference(rec.mappedAtoms);
        rec.unmappedBonds = stepBonds.Difference(rec.mappedBonds);
        // Needs the atom map and the unmapped atoms of this record, so it comes after both are
        // complete.
        FindLostHydrogens(i);
    }
    m_centerRecs.clear();
    m_centerRecsSteps = 0;
    m_curCenterRec = -1;
}

// Finds drawn hydrogens that have no partner only because the other side counts them as implicit.
// It works in both directions, since the step's atom map is symmetric.
void mkReaction::FindLostHydrogens(int i) {
    mkRxnStepRecord& rec = m_stepRecs[static_cast<std::size_t>(i)];
    rec.lostHydrogenAtoms.ResetSize(GetNA());
    rec.lostHydrogenBonds.ResetSize(GetNB());
    mkAdj& adj = *GetAdj();
    mkSet hydrogens(GetNA());
    // Candidates are unmapped and have at most one neighbour; a bridging hydrogen is not taken.
    for (int a = rec.unmappedAtoms.Next(-1); a >= 0; a = rec.unmappedAtoms.Next(a))
        if (GetAtom(a) && GetAtom(a)->m_type == 1 && adj.GetNumNeighbors(a) < 2) hydrogens.SetMember(a);
    if (hydrogens.IsEmpty()) return;
    mkAlf& alf = *GetAlf();
    mkVal& val = *GetVal();
    const mkSet carriers = alf.GetNeighborAtoms(hydrogens);
    for (int d = carriers.Next(-1); d >= 0; d = carriers.Next(d)) {
        // A carrier without a partner in this step offers nothing to compare, so its hydrogens
        // stay unmapped.
        const int e = rec.atomMap[static_cast<std::uint32_t>(d)].Next(-1);
        if (e < 0) continue;
        const mkSet taken = alf.GetNeighborAtomSet(d).Intersection(hydrogens);
        // The number of implicit hydrogens the partner has beyond the carrier's own. With two
        // drawn hydrogens and a difference of 1, the first is taken as lost and the second remains
        // an ordinary unmapped atom; a difference of 0 or less takes none.
        int h = val.GetImplicitHCount(e) - val.GetImplicitHCount(d);
        for (int z = taken.Next(-1); z >= 0; z = taken.Next(z), --h) {
            if (h <= 0) continue;
            rec.lostHydrogenAtoms.SetMember(z);
            const int bond = adj.FindBond(d, z);
            if (bond >= 0) rec.lostHydrogenBonds.SetMember(bond);
        }
    }
}

void mkReaction::CenterFromBondMarks() {
    if (IsReactionCenterPerceived()) return;
    // Builds the records without running the mapper; when there is no map, no partner atoms are
    // added below.
    if (m_stepRecs.empty()) BuildStepRecords();
    mkAlf& alf = *GetAlf();
    const int steps = NumSteps();
    m_centerRecsSteps = steps;
    m_centerRecs.resize(static_cast<std::size_t>(RecordCount(steps)));
    m_curCenterRec = static_cast<std::int32_t>(m_centerRecs.size()) - 1;
    mkSet reacting(GetNB());
    for (int b = 0; b < GetNB(); ++b)
        if (const mkBond* bond = GetBond(b); bond && IsReactingMark(bond->rxnCtrStatus))
            reacting.SetMember(b);
    for (std::size_t i = 0; i < m_centerRecs.size(); ++i) {
        mkRxnCenterRecord& crec = m_centerRecs[i];
        const mkRxnStepRecord& rec = m_stepRecs[i < m_stepRecs.size() ? i : m_stepRecs.size() - 1];
        // Every record gets the same reacting bonds, whatever its step. Only the partner atoms
        // differ, as they come from that step's own map.
        crec.bonds = reacting;
        crec.atoms = alf.GetBondAtoms(reacting);
        // The marks are the bonds' own.
        crec.marks.assign(static_cast<std::size_t>(GetNB()), 0);
        for (int b = 0; b < GetNB(); ++b)
            if (const mkBond* bond = GetBond(b)) crec.marks[static_cast<std::size_t>(b)] = bond->rxnCtrStatus;
        // Atoms added on the way are visited as well.
        for (int a = crec.atoms.Next(-1); a >= 0; a = crec.atoms.Next(a)) {
            const int partner = rec.atomMap[static_cast<std::uint32_t>(a)].Next(-1);
            if (partner >= 0) crec.atoms.SetMember(partner);
        }
    }
}

namespace {

// The centre set of the current record, split by the current step record's side sets (any other side: all).
mkSet CenterSide(const mkSet& centre, const mkSet& reactantSide, const mkSet& productSide, int side) {
    if (side == 0) return centre.Intersection(reactantSide);
    if (side == 1) return centre.Intersection(productSide);
    return centre;
}

} // namespace

// A const call may still change the reaction: the first one perceives the centre and can run the
// mapper and set bond marks and flags. The step record is fetched afterwards, since perception
// sets its index. With several steps, side 0 means the first range and side 1 the last.
mkSet mkReaction::GetCenterAtoms(int side) const {
    if (!IsReactionCenterPerceived()) const_cast<mkReaction*>(this)->PerceiveReactionCenter();
    const mkRxnStepRecord& step = CurrentStepRecord();
    return CenterSide(CurrentCenterRecord().atoms, step.reactantAtoms, step.productAtoms, side);
}

mkSet mkReaction::GetCenterBonds(int side) const {
    if (!IsReactionCenterPerceived()) const_cast<mkReaction*>(this)->PerceiveReactionCenter();
    const mkRxnStepRecord& step = CurrentStepRecord();
    return CenterSide(CurrentCenterRecord().bonds, step.reactantBonds, step.productBonds, side);
}
