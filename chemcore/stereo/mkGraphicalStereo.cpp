// The graphical stereo analysis: its tables, the readers of wedges and hashes, double bonds, cumulenes and
// hindered biaryl axes, the override by stored stereo, and the queries other perception puts to it.
#include "chemcore/stereo/mkGraphicalStereo.h"

#include <memory>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkRingTransit.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "chemcore/stereo/mkStereoUtil.h"

// ---------------------------------------------------------------------------------------------------------
// Tables

mkStereoTable::mkStereoTable(int count)
    : m_values(static_cast<std::size_t>(count > 0 ? count : 0), kmkStereoUnperceived),
      m_sources(static_cast<std::size_t>(count > 0 ? count : 0), kmkSourceNone), m_bsDefined(count),
      m_bsUnspecified(count), m_bsCapable(count), m_bsIncapable(count) {}

// Writes only the value and its source; the member sets stay as they were until RebuildSets runs.
// An index out of range is ignored.
void mkStereoTable::SetValue(int index, int value, int source) {
    if (index < 0 || index >= Size()) return;
    m_values[static_cast<std::size_t>(index)] = value;
    m_sources[static_cast<std::size_t>(index)] = source;
}

// Unlike SetValue, this moves the entry between the sets at once, so it can be used after the sets
// have been built.
void mkStereoTable::MarkIncapable(int index) {
    m_bsDefined.SetMember(index, false);
    m_bsUnspecified.SetMember(index, false);
    m_bsCapable.SetMember(index, false);
    if (index < 0 || index >= Size()) return;
    m_bsIncapable.SetMember(index);
    m_values[static_cast<std::size_t>(index)] = kmkStereoIncapable;
    m_sources[static_cast<std::size_t>(index)] = kmkSourceNone;
}

// Derives the sets from the values: capable is everything but the incapable entries, and defined
// is capable without the unspecified ones. With five entries, of which 1 is incapable and 3
// unspecified, capable is {0, 2, 3, 4} and defined {0, 2, 4}. Members of the incapable and
// unspecified sets are only added here, so the values should be final before the call.
void mkStereoTable::RebuildSets() {
    const int n = Size();
    for (int i = 0; i < n; ++i) {
        const int v = m_values[static_cast<std::size_t>(i)];
        if (v == kmkStereoIncapable) m_bsIncapable.SetMember(i);
        if (v == kmkStereoUnspecified) m_bsUnspecified.SetMember(i);
    }
    mkSet capable(n);
    if (n > 0) capable.Fill(n);
    mkSet defined(capable);
    capable.RemoveAll(m_bsIncapable);
    defined.RemoveAll(m_bsIncapable);
    defined.RemoveAll(m_bsUnspecified);
    m_bsCapable = capable;
    m_bsDefined = defined;
}

int mkStereoTable::GetValue(int index) const {
    if (index < 0 || index >= Size()) return kmkStereoUnperceived;
    return m_values[static_cast<std::size_t>(index)];
}

int mkStereoTable::GetSource(int index) const {
    if (index < 0 || index >= Size()) return kmkSourceNone;
    return m_sources[static_cast<std::size_t>(index)];
}

mkCommonStereoAnalysis_Interface::mkCommonStereoAnalysis_Interface(int atoms, int bonds)
    : m_atoms(atoms), m_bonds(bonds), m_nAtoms(static_cast<std::uint32_t>(atoms > 0 ? atoms : 0)),
      m_nBonds(static_cast<std::uint32_t>(bonds > 0 ? bonds : 0)) {}

mkCommonStereoAnalysis_Interface::mkCommonStereoAnalysis_Interface(
    const mkCommonStereoAnalysis_Interface& other)
    : mkObject(other), m_atoms(other.m_atoms), m_bonds(other.m_bonds), m_nAtoms(other.m_nAtoms),
      m_nBonds(other.m_nBonds) {}

mkCommonStereoAnalysis_Interface::~mkCommonStereoAnalysis_Interface() = default;

// ---------------------------------------------------------------------------------------------------------
// Construction

mkGraphicalStereo::mkGraphicalStereo(mkMolecule& molecule, mkPercep* percep)
    : mkCommonStereoAnalysis_Interface(molecule.GetNA(), molecule.GetNB()), m_bsMarkedBonds(molecule.GetNB()),
      m_bsWedgeOriginAtoms(molecule.GetNA()), m_bsFalseCenterAtoms(molecule.GetNA()),
      m_bsAmbiguousAtoms(molecule.GetNA()), m_bsReversedHashBonds(molecule.GetNB()),
      m_bsFalseCenterBonds(molecule.GetNB()), m_bsAmbiguousBonds(molecule.GetNB()),
      m_bsAcuteSubstituentBonds(molecule.GetNB()), m_bsNonStereogenicDoubleBonds(molecule.GetNB()),
      m_bsAxisBonds(molecule.GetNB()), m_pMolecule(&molecule), m_pPercep(percep),
      m_nAtomsCopy(molecule.GetNA()), m_nBondsCopy(molecule.GetNB()) {
    m_pAdj = molecule.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    m_pAlf = molecule.GetAlf();
    m_pRingInfo = molecule.GetRingInfo();
    // One empty slot per ring; GetRingTransit fills a slot on first request.
    m_ringTransits.resize(static_cast<std::size_t>(m_pRingInfo ? m_pRingInfo->GetRingCount() : 0));
    m_doubleBondGeometry.assign(static_cast<std::size_t>(m_nBondsCopy), kmkStereoUnperceived);
    m_perceivedDelocalizedBonds = mkStereoPerceivedDelocalizedBonds(molecule);
    m_delocalizedBonds = mkStereoDelocalizedBonds(molecule);
    m_delocalizedRings = mkStereoDelocalizedRings(molecule, m_perceivedDelocalizedBonds);

    // The order matters because later passes overwrite earlier ones: an even cumulene replaces the
    // value its central atom got as a tetrahedral centre, and a biaryl axis replaces the values of
    // both its atoms.
    PerceiveTetrahedralCenters();
    PerceiveDoubleBonds();
    PerceiveAxes();
    // The values are copied before stored stereo overrides them, so that what the drawing itself
    // said remains available.
    m_graphicalAtomValues = m_atoms.m_values;
    m_graphicalBondValues = m_bonds.m_values;
    ApplyNonGraphicalStereo();
    // The sets come last because the passes and the override write values without touching them;
    // the queries further down rely on these sets.
    m_atoms.RebuildSets();
    m_bonds.RebuildSets();
}

mkGraphicalStereo::~mkGraphicalStereo() = default;

// Only the molecule pointer changes. The tables keep their indices, so the new molecule must
// number its atoms and bonds as the old one did.
void mkGraphicalStereo::Rebind(mkMolecule* molecule) {
    m_pMolecule = molecule;
}

void mkGraphicalStereo::LogWarning(const mkStereo_Base& model) const {
    if (mkErr* warning = model.GetWarning()) mkCoreLog().LogError(warning);
}

// A nonzero stored value replaces the one read from the drawing, while the source still tells how
// the centre was perceived. A centre found incapable stays so, because stored stereo cannot turn
// it into a centre.
void mkGraphicalStereo::ApplyNonGraphicalStereo() {
    mkMolecule& mol = *m_pMolecule;
    for (int i = 0; i < m_nAtomsCopy && i < mol.GetNA(); ++i) {
        const mkAtom* atom = mol.GetAtom(i);
        const int a = atom ? atom->GetNonGSter() : 0;
        if (a == 0) continue;
        const int v = m_atoms.GetValue(i);
        if (v == kmkStereoIncapable || v == a) continue;
        m_atoms.SetValue(i, a, m_atoms.GetSource(i));
    }
    for (int i = 0; i < m_nBondsCopy && i < mol.GetNB(); ++i) {
        const mkBond* bond = mol.GetBond(i);
        const int a = bond ? bond->GetNonGSter() : 0;
        if (a == 0) continue;
        const int v = m_bonds.GetValue(i);
        if (v == kmkStereoIncapable || v == a) continue;
        m_bonds.SetValue(i, a, m_bonds.GetSource(i));
    }
}

// Builds the transit of a ring when first asked and keeps it. The returned pointer belongs to this
// object, and a ring index out of range gives null.
mkRingTransit_WithAngles* mkGraphicalStereo::GetRingTransit(int ring) {
    if (ring < 0 || ring >= static_cast<int>(m_ringTransits.size())) return nullptr;
    auto& slot = m_ringTransits[static_cast<std::size_t>(ring)];
    if (!slot)
        slot =
            std::make_unique<mkRingTransit_WithAngles>(m_pMolecule, ring, mkRingTransit::kCounterclockwise);
    return slot.get();
}

// ---------------------------------------------------------------------------------------------------------
// Storing models

bool mkGraphicalStereo::StoreTetrahedralModel(mkStereoModel_Tet& model) {
    // The warning is logged before the centre is checked, so a model that found no centre can
    // still report why.
    LogWarning(model);
    if (model.centre == -1) return false;
    // The parity is stored even for an incapable model; GetAtomValue hides it through the
    // false-centre set. Incapable takes precedence over ambiguous, so one call never adds the atom
    // to both sets.
    m_atoms.SetValue(model.centre, model.parity, kmkSourceStereoBonds);
    if (model.incapable)
        m_bsFalseCenterAtoms.SetMember(model.centre);
    else if (model.ambiguous)
        m_bsAmbiguousAtoms.SetMember(model.centre);
    return true;
}

// Files the result of a double bond or of an odd cumulene under its centre bond, and spreads the
// model's flags over the bond sets. False means that the model has no centre and nothing was
// stored.
bool mkGraphicalStereo::StoreDoubleBondModel(mkStereoModel_Dbd& model, bool cumulene) {
    LogWarning(model);
    const int b = model.centre;
    if (b == -1) return false;
    int v = model.parity;
    // The geometric parity is kept before the Either test below can change v, so a bond drawn with
    // coordinates of parity 2 and an Either mark has 2 here but unspecified in the bond table.
    if (b >= 0 && b < static_cast<int>(m_doubleBondGeometry.size()))
        m_doubleBondGeometry[static_cast<std::size_t>(b)] = v;
    if (v != 0 && !cumulene && !HasStereogenicEnds(model)) m_bsNonStereogenicDoubleBonds.SetMember(b);
    const mkBond* bond = b < m_pMolecule->GetNB() ? m_pMolecule->GetBond(b) : nullptr;
    if ((v == 1 || v == 2) && bond && bond->m_gstereo == kmkGStereoEither) v = kmkStereoUnspecified;
    m_bonds.SetValue(b, v, cumulene ? kmkSourceCumulene : kmkSourceDoubleBond);
    if (model.incapable) m_bsFalseCenterBonds.SetMember(b);
    if (model.ambiguous && v != 0) m_bsAmbiguousBonds.SetMember(b);
    if (model.acuteSubstituent) m_bsAcuteSubstituentBonds.SetMember(b);
    if (model.collinearSubstituent) m_bsCollinearSubstituentBonds.SetMember(b);
    if (model.geminalCollinear) m_bsGeminalCollinearBonds.SetMember(b);
    return true;
}

// Two ends of capability 1 qualify, and two of 0 or any negative one do not. A mixed pair such as
// 1 and 0 qualifies only if the bond lies in a ring and the first ring found for it has at most 8
// members. The answer only decides membership in the non-stereogenic set; the parity is stored
// either way.
bool mkGraphicalStereo::HasStereogenicEnds(mkStereoModel_Dbd& model) {
    const int c1 = GetDoubleBondEndCapability(*m_pMolecule, model.endAtoms[0]);
    const int c2 = GetDoubleBondEndCapability(*m_pMolecule, model.endAtoms[1]);
    if (c1 < 0 || c2 < 0) return false;
    if (c1 == 1 && c2 == 1) return true;
    if (c1 == 0 && c2 == 0) return false;
    if (!m_pRingInfo || !m_pRingInfo->m_ringBonds.IsMember(model.centre)) return false;
    const int ring = m_pRingInfo->GetRingsContaining(model.centre, 0).Next(-1);
    return ring >= 0 && m_pRingInfo->GetRingSize(ring) <= 8;
}

// ---------------------------------------------------------------------------------------------------------
// Tetrahedral centres

void mkGraphicalStereo::PerceiveTetrahedralCenters() {
    mkMolecule& mol = *m_pMolecule;
    if (!mol.Has3DCoordinates()) {
        const mkGlobals& globals = mkGetGlobals();
        if (globals.m_drawingStereoPass1) ReadHaworthProjections();
        if (globals.m_drawingStereoPass2) ReadChairProjections();
        if (globals.m_drawingStereoPass3) ReadFischerProjections();
    }
    for (int i = 0; i < m_nAtomsCopy; ++i) {
        // An atom decided by one of the projection readers must not be read again from its bond
        // marks.
        if (m_atoms.GetValue(i) != kmkStereoUnperceived) continue;
        mkStereo_sp3 model(&mol, i, m_pRingInfo);
        StoreTetrahedralModel(model);
    }
    mkSet wideEnds(m_nBondsCopy);
    for (int i = 0; i < m_nBondsCopy; ++i) {
        const mkBond* bond = mol.GetBond(i);
        if (!bond || bond->m_gstereo == 0) continue;
        const int c = bond->m_gstereo;
        const int o = bond->m_iatm1, t = bond->m_iatm2;
        m_bsMarkedBonds.SetMember(i);
        if (c == kmkGStereoUp || c == kmkGStereoDown || c == kmkGStereoWedgeHollow)
            m_bsWedgeOriginAtoms.SetMember(o);
        if (c >= 1 && c <= 7) {
            m_bsWedgeBonds.SetMember(i);
            if (c == kmkGStereoEither) {
                m_bsEitherBonds.SetMember(i);
                continue;
            }
        }
        if (c == kmkGStereoUp || c == kmkGStereoDown || c == kmkGStereoWedgeHollow) {
            // Both ends are decided, so the mark belongs to the narrow one and the wide end has to
            // do without it. This applies only where the wide end took its value from bond marks,
            // not where another source decided it.
            const int vo = m_atoms.GetValue(o), vt = m_atoms.GetValue(t);
            if ((vo == 1 || vo == 2) && (vt == 1 || vt == 2) &&
                m_atoms.GetSource(t) == kmkSourceStereoBonds && !mol.Has3DCoordinates())
                wideEnds.SetMember(i);
        }
        if (c == kmkGStereoDown) {
            const int vo = m_atoms.GetValue(o);
            // A hash whose narrow end is decided already counts where it starts. Turning it round
            // is considered only when the narrow end is undecided and unambiguous and the wide end
            // is decided, so no bond is in this set and in wideEnds together.
            if (vo == 1 || vo == 2) continue;
            const int vt = m_atoms.GetValue(t);
            if ((vt == 1 || vt == 2) && !m_bsAmbiguousAtoms.IsMember(o)) m_bsReversedHashBonds.SetMember(i);
        }
    }
    if (!wideEnds.IsEmpty()) ReadWithoutWideEnds(wideEnds);
    if (m_bsReversedHashBonds.IsEmpty()) return;
    // A hash drawn from an atom that is no defined centre towards one that is counts for the defined one.
    mkMolecule copy(mol);
    mkSet collected(m_nAtomsCopy);
    for (int b = m_bsReversedHashBonds.Next(-1); b >= 0; b = m_bsReversedHashBonds.Next(b)) {
        mkBond* bond = copy.GetBond(b);
        // After the swap the former wide end is m_iatm1. A hash from undecided atom 4 to decided
        // atom 7 then starts at 7, and atom 7 is the one collected for a new reading.
        std::swap(bond->m_iatm1, bond->m_iatm2);
        collected.SetMember(bond->m_iatm1);
    }
    ReadAgain(copy, collected);
}

// The centres `atoms` read again from the marks of `copy`, a changed copy of the molecule.
void mkGraphicalStereo::ReadAgain(mkMolecule& copy, const mkSet& atoms) {
    // Perception on the copy has to be dropped because its marks have changed. The ring
    // information of the original still fits, since no connection was altered.
    copy.InvalidatePerception();
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        // The old ambiguity is cleared so that the new reading alone decides it; membership in the
        // false-centre set is not revisited.
        m_bsAmbiguousAtoms.SetMember(a, false);
        mkStereo_sp3 model(&copy, a, m_pRingInfo);
        m_atoms.SetValue(a, model.parity, kmkSourceStereoBonds);
        if (model.ambiguous) m_bsAmbiguousAtoms.SetMember(a);
    }
}

// A wedge or hash between two centres marks the one at its narrow end, as other readers of drawings take it:
// a centre that read its configuration with the help of a mark whose narrow end is at a decided neighbour is
// read again without those marks, and is left unspecified when none of its own remain.
void mkGraphicalStereo::ReadWithoutWideEnds(const mkSet& bonds) {
    mkMolecule copy(*m_pMolecule);
    mkSet collected(m_nAtomsCopy);
    for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b)) {
        mkBond* bond = copy.GetBond(b);
        // The wide end is collected and the mark erased for all bonds before any centre is read,
        // so the result does not depend on the order of the bonds.
        collected.SetMember(bond->m_iatm2);
        bond->m_gstereo = kmkGStereoNone;
    }
    ReadAgain(copy, collected);
}

// ---------------------------------------------------------------------------------------------------------
// Double bonds and cumulenes

void mkGraphicalStereo::PerceiveDoubleBonds() {
    mkMolecule& mol = *m_pMolecule;
    mkSet D(m_nBondsCopy);
    for (int i = 0; i < m_nBondsCopy; ++i) {
        m_doubleBondGeometry[static_cast<std::size_t>(i)] = 0;
        m_bonds.SetValue(i, 0, 0);
        const mkBond* bond = mol.GetBond(i);
        if (bond && bond->m_order == kmkOrderDouble) D.SetMember(i);
    }
    if (!m_pAlf) return;
    const mkSet neighbours = m_pAlf->GetNeighborBonds(D);
    if (neighbours.Intersects(D)) {
        const mkSet C = neighbours.Intersection(D);
        mkSet R(C);
        mkSet S(m_nAtomsCopy);
        // S collects the atoms with three or more neighbours for the growth below. The middle atom
        // of an allene has two and stays out, while a sulfone sulfur with two double bonds and
        // four neighbours goes in.
        for (int a = 0; a < m_nAtomsCopy && m_pAdj; ++a)
            if (a < m_pAdj->GetNumAtoms() && m_pAdj->GetNumNeighbors(a) >= 3) S.SetMember(a);
        mkSet outside(m_nBondsCopy);
        if (m_nBondsCopy > 0) outside.Fill(m_nBondsCopy);
        for (int g = R.Next(-1); g >= 0; g = R.Next(g)) {
            // Everything outside R is excluded, which confines the growth to cumulated double
            // bonds not yet assigned. Taking K out of R afterwards keeps a bond from starting a
            // second chain.
            mkSet excluded = outside.Difference(R);
            const mkSet K = m_pAlf->GrowBondSphereThroughAtoms(g, S, excluded, kmkGrowWhole);
            R.RemoveAll(K);
            // Parity of the bond count selects the model: three double bonds in a row, as in
            // butatriene, have planar ends and a middle bond as centre, while the two of an allene
            // have perpendicular ends and a middle atom.
            if (K.Count() % 2 == 1) {
                mkStereo_Planar_Cumulenyl model(&mol, K);
                if (StoreDoubleBondModel(model, true))
                    m_bonds.SetValue(model.centre, m_bonds.GetValue(model.centre), kmkSourceCumulene);
            } else {
                mkStereo_Tet_Cumulenyl model(&mol, K, m_pRingInfo);
                // StoreTetrahedralModel records stereo bonds as the source, so the same value is
                // written again with the cumulene source, which IsAxialCenter looks for.
                if (StoreTetrahedralModel(model))
                    m_atoms.SetValue(model.centre, m_atoms.GetValue(model.centre), kmkSourceCumulene);
            }
            m_cumuleneChains.push_back(K);
            // Chain bonds leave D, or the loop below would read them again as plain double bonds
            // and overwrite the cumulene result.
            D.RemoveAll(K);
        }
    }
    for (int f = D.Next(-1); f >= 0; f = D.Next(f)) {
        mkStereo_sp2 model(&mol, f, m_pRingInfo);
        StoreDoubleBondModel(model, false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Hindered biaryl axes

void mkGraphicalStereo::PerceiveAxes() {
    mkMolecule& mol = *m_pMolecule;
    if (!m_pAdj || !m_pAlf) return;
    mkVal* val = mol.GetVal();
    for (int e = 0; e < m_nBondsCopy; ++e) {
        const mkBond* bond = mol.GetBond(e);
        if (!bond || (bond->m_order != kmkOrderSingle && bond->m_order != kmkOrderDative)) continue;
        if (m_delocalizedBonds.IsMember(e)) continue;
        const int a1 = bond->m_iatm1, a2 = bond->m_iatm2;
        if (!val || val->GetTotalDegree(a1) != 3 || val->GetTotalDegree(a2) != 3) continue;
        int ring[4] = {-1, -1, -1, -1};
        int recorded = 0;
        bool skip = false;
        for (int side = 0; side < 2 && !skip; ++side) {
            const int a = side == 0 ? a1 : a2;
            for (int k = 0; k < m_pAdj->GetNumNeighbors(a); ++k) {
                const int nb = m_pAdj->GetNeighborBond(a, k);
                if (nb == e) continue;
                // A neighbour bond that is not delocalized ends the scan early, which leaves the
                // count short and rejects the axis. Slots 0 and 1 belong to a1, slots 2 and 3 to
                // a2, so the count must be 2 after the first side and 4 after the second.
                if (!m_delocalizedBonds.IsMember(nb)) break;
                if (recorded < 4) ring[recorded++] = m_pAdj->GetNeighbor(a, k);
            }
            if (recorded != (side == 0 ? 2 : 4)) skip = true;
        }
        if (skip) continue;
        mkAxisRecord r;
        r.axisBond = e;
        r.atoms[0] = a1;
        r.atoms[1] = a2;
        for (int k = 0; k < 4; ++k)
            r.ringNeighbours[k] = r.orthoSubstituents[k] = ring[k];
        r.bonds = m_pAlf->GetBondNeighborSet(e);
        r.otherBonds.ResetSize(m_nBondsCopy);
        for (int side = 0; side < 2; ++side) {
            const int x = ring[2 * side], y = ring[2 * side + 1];
            if (m_pRingInfo) {
                const mkSet common = m_pRingInfo->GetRingsContainingAtom(x, 0).Intersection(
                    m_pRingInfo->GetRingsContainingAtom(y, 0));
                r.rings[side] = common.Next(-1);
            }
            if (r.rings[side] < 0) continue;
            const mkSet& ringBonds = m_pRingInfo->GetRingBonds(r.rings[side]);
            for (int q = 0; q < 2; ++q) {
                const int slot = 2 * side + q;
                // Removing the ring's own bonds from those of an ortho atom leaves what sticks out
                // of the ring. The first such bond gives the ortho substituent, and -1 stands for
                // none. In a naphthyl unit it can be a bond of the fused ring.
                const mkSet rest = m_pAlf->GetAtomBondSet(ring[slot]).Difference(ringBonds);
                const int first = rest.Next(-1);
                if (first < 0) {
                    r.orthoSubstituents[slot] = -1;
                    continue;
                }
                r.bonds.SetMember(first);
                r.orthoSubstituents[slot] = mol.GetBond(first)->OtherAtom(ring[slot]);
            }
        }
        if (r.rings[0] < 0 || r.rings[1] < 0) continue;
        int crowded = 0;
        for (int k = 0; k < 4; ++k) {
            const int x = ring[k];
            const int n = m_pAdj->GetNumNeighbors(x);
            if (n < 3) continue;
            int heavy = 0;
            for (int q = 0; q < n; ++q) {
                const mkAtom* atom = mol.GetAtom(m_pAdj->GetNeighbor(x, q));
                if (atom && atom->m_type != 1) ++heavy;
            }
            if (heavy == 3) ++crowded;
        }
        // At least three of the four ortho atoms must carry three neighbours of a type other than
        // 1. A biphenyl substituted at 2, 2' and 6 reaches three and stays; one substituted only
        // at 2 and 2' has two and is dropped.
        if (crowded < 3) continue;
        const mkSet through = m_pRingInfo->GetRingsContaining(e, 0);
        // An axis that is itself part of a ring is kept only if the first ring found for it has
        // seven members.
        if (!through.IsEmpty() && m_pRingInfo->GetRingSize(through.Next(-1)) != 7) continue;
        m_bsAxisBonds.SetMember(e);
        // The record goes in before the model is built, because the model receives this analysis
        // and the bond number under which GetAxis finds the record.
        m_axes[e] = r;
        mkStereo_Tet_HinderedBiaryl model(&mol, a1, e, this, m_pRingInfo);
        LogWarning(model);
        // Both atoms get the same parity, replacing whatever the earlier passes stored. Two axes
        // cannot compete for an atom, as its other two bonds are delocalized and such bonds are
        // skipped as axes.
        for (int a : {a1, a2}) {
            if (a < m_atoms.Size()) {
                m_atoms.m_values[static_cast<std::size_t>(a)] = model.parity;
                m_atoms.m_sources[static_cast<std::size_t>(a)] = kmkSourceHinderedBiaryl;
            }
            if (model.ambiguous) m_bsAmbiguousAtoms.SetMember(a);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Queries

mkSet mkGraphicalStereo::GetStereoAtoms() const {
    return m_atoms.m_bsDefined.Union(m_atoms.m_bsUnspecified);
}

mkSet mkGraphicalStereo::GetStereoBonds() const {
    return m_bonds.m_bsDefined.Union(m_bonds.m_bsUnspecified);
}

mkSet mkGraphicalStereo::GetFalseCenterAtoms() const {
    return m_bsFalseCenterAtoms.Intersection(GetStereoAtoms());
}

// Defined, unspecified and incapable atoms, as these queries return them, do not overlap and
// together cover the table: false centres are taken out of the first two and added to the third.
mkSet mkGraphicalStereo::GetDefinedAtoms() const {
    return m_atoms.m_bsDefined.Difference(GetFalseCenterAtoms());
}

// Non-stereogenic double bonds are added after the intersection, so they count as false centres
// whether or not they are in the stereo set.
mkSet mkGraphicalStereo::GetFalseCenterBonds() const {
    return m_bsFalseCenterBonds.Intersection(GetStereoBonds()).Union(m_bsNonStereogenicDoubleBonds);
}

// A false centre is reported as incapable although the table still holds the parity that was read
// for it.
int mkGraphicalStereo::GetAtomValue(int atom) const {
    if (IsFalseCenterAtom(atom)) return kmkStereoIncapable;
    return m_atoms.GetValue(atom);
}

int mkGraphicalStereo::GetBondValue(int bond) const {
    if (IsFalseCenterBond(bond)) return kmkStereoIncapable;
    return m_bonds.GetValue(bond);
}

bool mkGraphicalStereo::IsAxialCenter(int atom) const {
    const int source = m_atoms.GetSource(atom);
    return source == kmkSourceCumulene || source == kmkSourceHinderedBiaryl;
}

mkSet mkGraphicalStereo::GetUnspecifiedAtoms() const {
    return m_atoms.m_bsUnspecified.Difference(GetFalseCenterAtoms());
}

namespace {
mkSet ComplementBelow(const mkSet& set, int size) {
    mkSet all(size);
    if (size > 0) all.Fill(size);
    all.RemoveAll(set);
    return all;
}
} // namespace

mkSet mkGraphicalStereo::GetNonStereoAtoms() const {
    return ComplementBelow(GetStereoAtoms(), m_atoms.Size());
}

mkSet mkGraphicalStereo::GetNonStereoBonds() const {
    return ComplementBelow(GetStereoBonds(), m_bonds.Size());
}

mkSet mkGraphicalStereo::GetIncapableAtoms() const {
    return GetNonStereoAtoms().Union(GetFalseCenterAtoms());
}

mkSet mkGraphicalStereo::GetIncapableBonds() const {
    return GetNonStereoBonds().Union(GetFalseCenterBonds());
}

// The bond must have been recorded by PerceiveAxes; at throws for one without a record instead of
// creating it.
const mkAxisRecord& mkGraphicalStereo::GetAxis(int bond) const {
    return m_axes.at(bond);
}

// Answers 0 unless the bond has parity 1 or 2. The model is built from the table value, so an
// override by stored stereo counts, and the false-centre sets are not consulted.
int mkGraphicalStereo::GetDoubleBondRelation(int bond, int ligandA, int ligandB) const {
    if (bond < 0 || bond >= m_bonds.Size() || m_bonds.m_bsUnspecified.IsMember(bond)) return 0;
    const int v = m_bonds.GetValue(bond);
    if (v != 1 && v != 2) return 0;
    mkStereo_sp2 model(m_pMolecule, bond, v);
    return model.GetRelation(ligandA, ligandB);
}

// Tells how the bond from p to q is drawn as seen from p: 1, 2, 3 for an Either mark, or 0 for no
// bond or no such mark. Only the Up wedge depends on direction: drawn from atom 5 to atom 8 it
// gives 1 for (5, 8) and 2 for (8, 5).
int mkGraphicalStereo::GetBondStereoEnd(int p, int q) const {
    if (!m_pAdj || p < 0 || q < 0 || p >= m_pAdj->GetNumAtoms() || q >= m_pAdj->GetNumAtoms()) return 0;
    const int b = m_pAdj->FindBond(p, q);
    const mkBond* bond = b >= 0 ? m_pMolecule->GetBond(b) : nullptr;
    if (!bond) return 0;
    switch (bond->m_gstereo) {
    case kmkGStereoRectangSolid:
    case kmkGStereoWedgeHollow:
        return 1;
    case kmkGStereoUp:
        return bond->m_iatm1 == p ? 1 : 2;
    case kmkGStereoDown:
    case kmkGStereoRectangHash:
    case kmkGStereoLineDash:
        return 2;
    case kmkGStereoEither:
        return 3;
    default:
        return 0;
    }
}
