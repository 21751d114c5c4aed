// The stereo model family: construction from stored parities, copies, ligand exchanges, normalisation,
// comparison, the double-bond description, cumulene chain ends and the model factory.
#include "chemcore/stereo/mkStereoModels.h"

#include <new>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoUtil.h"

namespace {

// A null molecule gives a null table, so callers need to test only one pointer.
mkAdj* AdjOf(mkMolecule* mol) {
    return mol ? mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard) : nullptr;
}

// Absent ligands, stored as -1, fail this test, so it can guard lookups on ligand numbers
// directly.
bool InAdj(const mkAdj* adj, int atom) {
    return adj && atom >= 0 && atom < adj->GetNumAtoms();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// mkStereo_Base

mkStereo_Base::mkStereo_Base(int kindCode, int centreNumber, int ligand0, int ligand1, int ligand2,
                             int ligand3, int parityValue) {
    // Init must run first: it resets the ligands to -1 and the parity to 0, and would wipe the
    // values assigned below.
    Init(kindCode, centreNumber, nullptr, nullptr);
    ligands[0] = ligand0;
    ligands[1] = ligand1;
    ligands[2] = ligand2;
    ligands[3] = ligand3;
    parity = parityValue;
}

mkStereo_Base::mkStereo_Base(const mkStereo_Base& other) : mkObject(other) {
    CopyFrom(other);
}

mkStereo_Base::~mkStereo_Base() = default;

void mkStereo_Base::Init(int kindCode, int centreNumber, mkMolecule* mol, mkRingInfo* rings) {
    kind = kindCode;
    centre = centreNumber;
    molecule = mol;
    ringInfo = rings;
    for (auto& l : ligands)
        l = -1;
    parity = 0;
    incapable = false;
    ambiguous = false;
    warning.reset();
}

void mkStereo_Base::CopyFrom(const mkStereo_Base& other) {
    if (this == &other) return;
    kind = other.kind;
    centre = other.centre;
    molecule = other.molecule;
    parity = other.parity;
    ambiguous = other.ambiguous;
    for (int k = 0; k < 4; ++k)
        ligands[k] = other.ligands[k];
    // The warning is duplicated because each model owns its own through a unique_ptr.
    warning.reset(other.warning ? new mkErr2(*other.warning) : nullptr);
}

// Searching for -1 finds the first absent position, which lets MoveLigandTo place an absent ligand
// like any other.
int mkStereo_Base::FindLigand(int atom) const {
    for (int k = 0; k < 4; ++k)
        if (ligands[k] == atom) return k;
    return -1;
}

void mkStereo_Base::SetWarning(mkErr* error) {
    warning = std::make_unique<mkErr2>(error);
}

void mkStereo_Base::ToggleParity() {
    // Only a determined arrangement changes: an incapable or unspecified element stays as it is.
    if (parity == 1)
        parity = 2;
    else if (parity == 2)
        parity = 1;
}

void mkStereo_Base::MoveLigandTo(int position, int atom) {
    const int k = FindLigand(atom);
    if (k < 0) return;
    // The exchange goes through the virtual SwapLigands, so the parity follows the rule of the
    // concrete model. When the ligand already sits at the position, both indices are equal and
    // nothing changes.
    SwapLigands(position, k);
}

// ---------------------------------------------------------------------------------------------------------
// mkStereoModel_Tet

mkStereoModel_Tet::mkStereoModel_Tet(int kindCode, int centreNumber, int attachAtom1, int ligand0,
                                     int ligand1, int ligand2, int ligand3, int bond0, int bond1, int bond2,
                                     int bond3, int parityValue)
    : mkStereo_Base(kindCode, centreNumber, ligand0, ligand1, ligand2, ligand3, parityValue) {
    // Ligands 0 and 1 hang on the centre and 2 and 3 on the second attachment atom. A tetrahedral
    // centre passes itself for both, an axial model the far end of its axis.
    attachAtoms[0] = attachAtoms[1] = centreNumber;
    attachAtoms[2] = attachAtoms[3] = attachAtom1;
    ligandBonds[0] = bond0;
    ligandBonds[1] = bond1;
    ligandBonds[2] = bond2;
    ligandBonds[3] = bond3;
}

// The graphical environment is not copied; the copy starts without one and builds its own on the
// first call to GetGraphicalEnvironment.
mkStereoModel_Tet::mkStereoModel_Tet(const mkStereoModel_Tet& other)
    : mkStereo_Base(other), hasMarkedBond(other.hasMarkedBond), doubleBondCount(other.doubleBondCount),
      perceivedIn3D(other.perceivedIn3D) {
    for (int k = 0; k < 4; ++k) {
        ligandBonds[k] = other.ligandBonds[k];
        attachAtoms[k] = other.attachAtoms[k];
    }
}

mkStereoModel_Tet::~mkStereoModel_Tet() = default;

void mkStereoModel_Tet::SwapLigands(int i, int j) {
    if (i == j || i < 0 || j < 0 || i > 3 || j > 3) return;
    // The three arrays must move together, because position k describes one ligand in all of them.
    // A single exchange mirrors the arrangement: ligands 2, 5, 7, 9 with parity 1 become 5, 2, 7,
    // 9 with parity 2.
    std::swap(attachAtoms[i], attachAtoms[j]);
    std::swap(ligands[i], ligands[j]);
    std::swap(ligandBonds[i], ligandBonds[j]);
    ToggleParity();
}

int mkStereoModel_Tet::FindLigandBond(int bond) const {
    for (int k = 0; k < 4; ++k)
        if (ligandBonds[k] == bond) return k;
    return -1;
}

mkSp3GraphicalStereoEnvironment* mkStereoModel_Tet::GetGraphicalEnvironment() {
    // Built on first request from the ligand order of that moment; later calls return the same
    // object, which the model keeps owning.
    if (!environment)
        environment = std::make_unique<mkSp3GraphicalStereoEnvironment>(
            molecule, attachAtoms, ligands, ligandBonds, AcceptsRemoteMarks(), ringInfo);
    return environment.get();
}

// The count is added to doubleBondCount, not reset first, so calling this twice on one model
// counts its bonds twice.
void mkStereoModel_Tet::CountLigandBonds(mkMolecule* mol) {
    if (!mol) return;
    for (int k = 0; k < 4; ++k) {
        const int b = ligandBonds[k];
        if (b < 0 || b >= mol->GetNB() || !mol->GetBond(b)) continue;
        const mkBond* bond = mol->GetBond(b);
        // Double and delocalised bonds are only counted; their stereo marks are not read. On other
        // bonds an "either" mark does not set hasMarkedBond, as it fixes no direction.
        if (bond->m_order == kmkOrderDouble || bond->m_order == kmkOrderDeloc) {
            ++doubleBondCount;
        } else {
            const int code = bond->m_gstereo;
            if (!IsNoStereoMark(code) && code != kmkGStereoEither) hasMarkedBond = true;
        }
    }
}

void mkStereoModel_Tet::CheckEquivalentHydrogens(int atom, mkMolecule* mol, mkVal* val) {
    if (!mol || !val || atom < 0 || atom >= val->m_nAtoms) return;
    const std::uint8_t byte = val->m_hCounts[static_cast<std::size_t>(atom)];
    // The byte packs two four-bit counts, and their sum must reach 2 for two hydrogens to be
    // confused: 0x11 gives 1 + 1 and goes on, 0x10 gives 1 and returns.
    if ((byte >> 4) + (byte & 0xF) < 2) return;
    // Index 0 counts hydrogens without a mass number, implicit ones included; indices 1 to 3 count
    // drawn hydrogens by mass number. One implicit and one plain drawn hydrogen make counters[0]
    // 2, so the centre is incapable. One implicit hydrogen and one of mass 2 give 1 and 1, so they
    // can be told apart.
    int counters[4] = {val->GetImplicitHCount(atom), 0, 0, 0};
    if (counters[0] < 2) {
        for (int k = 0; k < 4; ++k) {
            const int l = ligands[k];
            if (l < 0 || l >= mol->GetNA() || !mol->GetAtom(l)) continue;
            const mkAtom* h = mol->GetAtom(l);
            // The mass field packs the mass number in its low 16 bits and the isotope kind in the
            // high 16. Only kind 0 is counted, and the bound of 4 keeps the index inside the
            // array.
            const int massNumber = h->m_mass & 0xFFFF;
            const int isotopeKind = (h->m_mass >> 16) & 0xFFFF;
            if (h->m_type == 1 && isotopeKind == 0 && massNumber < 4) ++counters[massNumber];
        }
        if (counters[0] <= 1 && counters[1] <= 1 && counters[2] <= 1 && counters[3] <= 1) return;
    }
    incapable = true;
}

// ---------------------------------------------------------------------------------------------------------
// mkStereo_sp3

mkStereo_sp3::mkStereo_sp3(int centreNumber, int ligand0, int ligand1, int ligand2, int ligand3, int bond0,
                           int bond1, int bond2, int bond3, int parityValue)
    : mkStereoModel_Tet(kmkStereoKindSp3, centreNumber, centreNumber, ligand0, ligand1, ligand2, ligand3,
                        bond0, bond1, bond2, bond3, parityValue) {
    for (auto& a : attachAtoms)
        a = 0;
}

mkStereo_sp3::mkStereo_sp3(mkMolecule* mol, int centreNumber, int parityValue) {
    Init(kmkStereoKindSp3, centreNumber, mol, nullptr);
    parity = parityValue;
    // Without an adjacency table the ligands and bonds stay -1 from Init, and only the attachment
    // atoms are set.
    if (mkAdj* adj = AdjOf(mol))
        FillFromAdjacency(centreNumber, *adj);
    else
        for (auto& a : attachAtoms)
            a = centreNumber;
}

void mkStereo_sp3::FillFromAdjacency(int atom, mkAdj& adj) {
    // An atom outside the table counts as having no neighbours, so all four positions become
    // absent. Neighbours beyond the fourth are not taken up.
    const int count = InAdj(&adj, atom) ? adj.GetNumNeighbors(atom) : 0;
    for (int k = 0; k < 4; ++k) {
        attachAtoms[k] = atom;
        ligands[k] = k < count ? adj.GetNeighbor(atom, k) : -1;
        ligandBonds[k] = k < count ? adj.GetNeighborBond(atom, k) : -1;
    }
}

// Moves an absent ligand to position 3 and sorts the rest ascending, toggling the parity with each
// exchange. Ligands 7, -1, 4, 9 with parity 1 become 7, 9, 4, -1 (parity 2), then 4, 9, 7, -1
// (parity 1), and finally 4, 7, 9, -1 with parity 2.
void mkStereo_sp3::NormalizeLigands() {
    bool absent = false;
    for (int k = 0; k < 4; ++k) {
        if (ligands[k] != -1) continue;
        if (k != 3) SwapLigands(k, 3);
        absent = true;
        break;
    }
    // Taken in this order the pairs form an exchange sort: after the pairs starting with 0 the
    // smallest number is in place, then the next. Pairs with position 3 are skipped when it holds
    // the absent ligand, as -1 would otherwise sort to the front.
    static const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& p : pairs) {
        if (absent && p[1] == 3) continue;
        if (ligands[p[1]] < ligands[p[0]]) SwapLigands(p[0], p[1]);
    }
}

bool mkStereo_sp3::IsSameConfiguration(mkStereoModel_Tet& other) {
    // The other model's absent ligand goes last, so the three positions matched below hold its
    // present ligands.
    for (int k = 0; k < 3; ++k) {
        if (other.ligands[k] == -1) {
            other.SwapLigands(k, 3);
            break;
        }
    }
    // Brings this model into the other's order; with three positions settled, the fourth ligand
    // falls into place by itself. Parities can be compared only once both orders agree. A ligand
    // this model lacks is simply not moved.
    for (int k = 0; k < 3; ++k)
        MoveLigandTo(k, other.ligands[k]);
    return parity == other.parity;
}

// ---------------------------------------------------------------------------------------------------------
// mkStereoModel_Axial

void mkStereoModel_Axial::NormalizeLigands() {
    auto firstSmaller = [&](int a, int b) { // ligand b present and (a absent or b < a)
        return ligands[b] != -1 && (ligands[a] == -1 || ligands[b] < ligands[a]);
    };
    // Within each axis end the smaller atom number comes first and an absent ligand second.
    // Ligands are never exchanged singly across the axis, since that would describe a different
    // element.
    if (firstSmaller(0, 1)) SwapLigands(0, 1);
    if (firstSmaller(2, 3)) SwapLigands(2, 3);
    // The end with the smaller first ligand leads. Exchanging whole ends takes two swaps, so the
    // parity toggles twice and stays: 8, 9, 3, 5 becomes 3, 5, 8, 9 with the same parity.
    if (ligands[2] != -1 && ligands[2] < ligands[0]) {
        SwapLigands(0, 2);
        SwapLigands(1, 3);
    }
}

bool mkStereoModel_Axial::IsSameConfiguration(mkStereoModel_Tet& other) {
    // Only the other model is reordered, and only within its ends. Ends matched crosswise need no
    // exchange, because turning the axis around leaves the parity as it is.
    if (other.ligands[0] == ligands[1] || other.ligands[0] == ligands[3] || other.ligands[1] == ligands[0] ||
        other.ligands[1] == ligands[2])
        other.SwapLigands(0, 1);
    if (other.ligands[2] == ligands[1] || other.ligands[2] == ligands[3])
        other.SwapLigands(2, 3);
    else if (other.ligands[3] == ligands[0] || other.ligands[3] == ligands[2])
        other.SwapLigands(2, 3);
    return parity == other.parity;
}

mkSet mkStereoModel_Axial::GetLigandSet() const {
    mkSet set(-1);
    for (int l : ligands)
        if (l >= 0) set.SetMember(l);
    return set;
}

mkSet mkStereoModel_Axial::GetLigandBondSet() const {
    mkSet set(-1);
    for (int b : ligandBonds)
        if (b >= 0) set.SetMember(b);
    return set;
}

// ---------------------------------------------------------------------------------------------------------
// mkStereo_Cumulenyl_Base

mkStereo_Cumulenyl_Base::~mkStereo_Cumulenyl_Base() = default;

// Classifies each chain bond by how many other chain bonds it touches: two means interior, one
// means terminal. For bonds 4, 5, 6 in a row the counts are 1, 2, 1, so 4 and 6 are the terminals.
// A lone bond (count 0), a branch, a closed ring (no terminals) or a third terminal gives 0.
int mkStereo_Cumulenyl_Base::FindChainEnds(mkMolecule* mol) {
    if (!mol) return 0;
    mkAdj* adj = AdjOf(mol);
    mkAlf* alf = mol->GetAlf();
    if (!adj || !alf) return 0;
    int terminals = 0;
    int found[2] = {-1, -1};
    for (int b = chainBonds.Next(-1); b >= 0; b = chainBonds.Next(b)) {
        if (b >= adj->GetNumBonds()) return 0;
        const int count = alf->GetBondNeighborSet(b).CountCommon(chainBonds);
        if (count == 2) continue;
        if (count != 1 || terminals == 2) return 0;
        found[terminals++] = b;
    }
    if (terminals != 2) return 0;
    for (int k = 0; k < 2; ++k) {
        const mkBond* bond = mol->GetBond(found[k]);
        if (!bond) return 0;
        mkSet others(chainBonds);
        // The terminal bond is taken out of the copy because both of its atoms touch it. The atom
        // that still meets a chain bond is the inner one, the other the chain end.
        others.SetMember(found[k], false);
        const bool firstInner = alf->GetAtomBondSet(bond->m_iatm1).Intersects(others);
        terminalBonds[k] = found[k];
        innerAtoms[k] = firstInner ? bond->m_iatm1 : bond->m_iatm2;
        chainEnds[k] = firstInner ? bond->m_iatm2 : bond->m_iatm1;
    }
    return 2;
}

// ---------------------------------------------------------------------------------------------------------
// mkDoubleBondDescription

void mkDoubleBondDescription::ExtendAlongChain(int& atom, int& partner) const {
    mkAdj* adj = AdjOf(molecule);
    mkVal* val = molecule ? molecule->GetVal() : nullptr;
    if (!adj || !val) return;
    const int start = atom;
    // A closed ring of cumulated atoms would lead back to the start: at most one lap.
    for (int steps = 0; steps < adj->GetNumAtoms() && InAdj(adj, atom); ++steps) {
        // Both counts must be 2: an atom with two neighbours in the table but a higher total
        // degree is already the end of the chain.
        if (adj->GetNumNeighbors(atom) != 2 || val->GetTotalDegree(atom) != 2) return;
        // Picks the neighbour that is not the partner. In a chain 0=1=2, starting at atom 1 with
        // partner 0, the step makes 1 the partner and 2 the atom.
        const int k = adj->GetNeighbor(atom, 0) == partner ? 1 : 0;
        const mkBond* other = molecule->GetBond(adj->GetNeighborBond(atom, k));
        if (!other || other->m_order != kmkOrderDouble) return;
        partner = atom;
        atom = adj->GetNeighbor(atom, k);
        if (atom == start) return;
    }
}

void mkDoubleBondDescription::GetSubstituents(int end, mkAdj& adj, int partner, int& lig1, int& lig2,
                                              int& bond1, int& bond2) const {
    lig1 = lig2 = bond1 = bond2 = -1;
    if (!InAdj(&adj, end)) return;
    const int n = adj.GetNumNeighbors(end);
    // An end with only its partner, or with more than three neighbours, reports no substituents.
    // With two neighbours only the first pair is filled and the second stays -1.
    if (n != 2 && n != 3) return;
    int found = 0;
    for (int k = 0; k < n; ++k) {
        const int a = adj.GetNeighbor(end, k);
        if (a == partner) continue;
        if (found == 0) {
            lig1 = a;
            bond1 = adj.GetNeighborBond(end, k);
        } else if (found == 1) {
            lig2 = a;
            bond2 = adj.GetNeighborBond(end, k);
        }
        ++found;
    }
}

void mkDoubleBondDescription::Build(mkMolecule* mol, int doubleBond) {
    *this = mkDoubleBondDescription();
    // Must be set before ExtendAlongChain, which reads the molecule from this member.
    molecule = mol;
    bond = doubleBond;
    mkAdj* adj = AdjOf(mol);
    if (!adj || doubleBond < 0 || doubleBond >= mol->GetNB() || !mol->GetBond(doubleBond)) return;
    const mkBond* b = mol->GetBond(doubleBond);
    int atomA = b->m_iatm1, partnerA = b->m_iatm2;
    ExtendAlongChain(atomA, partnerA);
    endA = atomA;
    GetSubstituents(endA, *adj, partnerA, ligA1, ligA2, bondA1, bondA2);
    int atomB = b->m_iatm2, partnerB = b->m_iatm1;
    ExtendAlongChain(atomB, partnerB);
    endB = atomB;
    GetSubstituents(endB, *adj, partnerB, ligB1, ligB2, bondB1, bondB2);
    // For a plain double bond neither walk moves, so partnerB equals endA and the bond number
    // stays as given.
    if (partnerB != endA && InAdj(adj, endA) && InAdj(adj, partnerB)) {
        std::vector<int> path;
        mol->GetAlf()->FindShortestPath(endA, partnerB, path, nullptr);
        const std::size_t n = path.size();
        if (n >= 2 && n % 2 == 0) {
            const int middle = adj->FindBond(path[n / 2 - 1], path[n / 2]);
            if (middle >= 0) bond = middle;
        }
    }
}

void mkDoubleBondDescription::SwapEnds() {
    std::swap(endA, endB);
    std::swap(ligA1, ligB1);
    std::swap(ligA2, ligB2);
    std::swap(bondA1, bondB1);
    std::swap(bondA2, bondB2);
}

void mkDoubleBondDescription::SwapEndALigands() {
    std::swap(ligA1, ligA2);
    std::swap(bondA1, bondA2);
}

// ---------------------------------------------------------------------------------------------------------
// mkStereoModel_Dbd

mkStereoModel_Dbd::mkStereoModel_Dbd(const mkStereoModel_Dbd& other)
    : mkStereo_Base(other), acuteSubstituent(other.acuteSubstituent),
      collinearSubstituent(other.collinearSubstituent), geminalCollinear(other.geminalCollinear) {
    endAtoms[0] = other.endAtoms[0];
    endAtoms[1] = other.endAtoms[1];
}

mkStereoModel_Dbd::~mkStereoModel_Dbd() = default;

void mkStereoModel_Dbd::SwapLigands(int i, int j) {
    if (i == j || i < 0 || j < 0 || i > 3 || j > 3) return;
    if (i > j) std::swap(i, j);
    // Only the pairs 0, 1 and 2, 3 share an end. Positions 1 and 2 are adjacent in the array but
    // lie on different ends, hence the test on j. Exchanging the two ligands of one end turns cis
    // into trans.
    if (j == i + 1 && j != 2) {
        std::swap(ligands[i], ligands[j]);
        ToggleParity();
        return;
    }
    // Different ends: the whole ends change places, which keeps the cis/trans relation.
    const int otherI = i ^ 1, otherJ = j ^ 1;
    // The xor with 1 finds the other ligand of the same end. Exchanging 0 and 3 also exchanges 1
    // and 2, so a, b, c, d becomes d, c, b, a. If a was cis to c, then d is cis to b, and the
    // parity still holds.
    std::swap(ligands[i], ligands[j]);
    std::swap(ligands[otherI], ligands[otherJ]);
    std::swap(endAtoms[0], endAtoms[1]);
}

// Unlike a cross-end SwapLigands with chosen positions, this always pairs 0 with 2 and 1 with 3,
// so the order within each end is kept.
void mkStereoModel_Dbd::ExchangeEnds() {
    std::swap(ligands[0], ligands[2]);
    std::swap(ligands[1], ligands[3]);
    std::swap(endAtoms[0], endAtoms[1]);
}

void mkStereoModel_Dbd::NormalizeLigands() {
    auto firstSmaller = [&](int a, int b) {
        return ligands[b] != -1 && (ligands[a] == -1 || ligands[b] < ligands[a]);
    };
    if (firstSmaller(0, 1)) SwapLigands(0, 1);
    if (firstSmaller(2, 3)) SwapLigands(2, 3);
    // Equal first ligands occur when both ends are bonded to the same atom, as in a three-membered
    // ring; the second ligands then decide the order.
    if (ligands[2] < ligands[0] || (ligands[2] == ligands[0] && ligands[3] < ligands[1])) SwapLigands(0, 2);
}

void mkStereoModel_Dbd::FillFromBond() {
    mkDoubleBondDescription d;
    d.Build(molecule, centre);
    ligands[0] = d.ligA1;
    ligands[1] = d.ligA2;
    ligands[2] = d.ligB1;
    ligands[3] = d.ligB2;
    endAtoms[0] = d.endA;
    endAtoms[1] = d.endB;
    // The description may name another bond than the one asked for, so the centre can change here.
    centre = d.bond;
}

// Places p and q at positions 0 and 2 of a copy and reads the parity there. Ligands 3, 4, 6, 7
// with parity 1, asked for 3 and 7, become 3, 4, 7, 6 with parity 2, so the answer is trans.
// Parities other than 2 give cis, so the answer has meaning only for a determined bond.
int mkStereoModel_Dbd::GetRelation(int p, int q) {
    if (p != ligands[0] && p != ligands[1]) SwapLigands(0, 2);
    mkStereoModel_Dbd copy(*this);
    copy.MoveLigandTo(0, p);
    copy.MoveLigandTo(2, q);
    return copy.parity == 2 ? kmkRelationTrans : kmkRelationCis;
}

// ---------------------------------------------------------------------------------------------------------
// mkStereo_sp2, mkStereo_Planar_Cumulenyl: construction

mkStereo_sp2::mkStereo_sp2(mkMolecule* mol, int bond, int parityValue) {
    Init(kmkStereoKindSp2, bond, mol, nullptr);
    FillFromBond();
    parity = parityValue;
    // FillFromBond may have moved the centre, so it is set back to the bond whose stored parity
    // was passed in.
    centre = bond;
}

mkStereo_sp2::mkStereo_sp2(mkMolecule* mol, int bond, mkRingInfo* rings) {
    Init(kmkStereoKindSp2, bond, mol, rings);
    // An invalid bond or one that is not double leaves the model with no ligands and parity 0,
    // that is, incapable.
    if (!mol || bond < 0 || bond >= mol->GetNB() || !mol->GetBond(bond)) return;
    if (mol->GetBond(bond)->m_order != kmkOrderDouble) return;
    FillFromBond();
    parity = PerceiveFromGeometry();
}

mkStereo_sp2::~mkStereo_sp2() = default;

mkStereo_Planar_Cumulenyl::mkStereo_Planar_Cumulenyl(mkMolecule* mol, const mkSet& chain) {
    Init(kmkStereoKindPlanarCumulene, -1, mol, nullptr);
    chainBonds = chain;
    // Until the middle bond is known the centre is -1 and the parity 0, and an early return leaves
    // the model like that.
    if (FindChainEnds(mol) != 2) return;
    mkAdj* adj = AdjOf(mol);
    mkAlf* alf = mol->GetAlf();
    // Two walkers step from the terminal bonds along the chain until they meet on the middle bond.
    int walker[2] = {terminalBonds[0], terminalBonds[1]};
    mkSet visited[2] = {mkSet(mol->GetNB()), mkSet(mol->GetNB())};
    visited[0].SetMember(walker[0]);
    visited[1].SetMember(walker[1]);
    int middle = walker[0] == walker[1] ? walker[0] : -1;
    // The walkers take turns, so they close in evenly from both ends. With chain bonds 4, 5, 6 the
    // first moves from 4 to 5, the second from 6 to 5, and bond 5 is the middle. The step limit
    // ends the loop if they never meet.
    for (int step = 0; middle < 0 && step < 2 * chainBonds.Count() + 2; ++step) {
        const int w = step % 2;
        mkSet next = alf->GetBondNeighborSet(walker[w]).Intersection(chainBonds);
        // Removing the bonds already passed keeps a walker from turning back.
        next.RemoveAll(visited[w]);
        const int b = next.Next(-1);
        if (b >= 0) {
            walker[w] = b;
            visited[w].SetMember(b);
        }
        if (walker[0] == walker[1]) middle = walker[0];
    }
    if (middle < 0 || !adj) return;
    // FillFromBond starts from the centre, so the middle bond has to be stored first.
    centre = middle;
    FillFromBond();
    // Makes ligands 0 and 1 belong to chainEnds[0], the end at the lower-numbered terminal bond.
    // The first present ligand of the pair is tested for a bond to that atom; if it has none, the
    // ends change places and the parity is read afterwards.
    const int first = chainEnds[0];
    auto bondedToFirst = [&](int l) {
        return InAdj(adj, first) && InAdj(adj, l) && adj->FindBond(first, l) >= 0;
    };
    if ((ligands[0] != -1 && !bondedToFirst(ligands[0])) ||
        (ligands[0] == -1 && ligands[1] != -1 && !bondedToFirst(ligands[1])))
        ExchangeEnds();
    parity = PerceiveFromGeometry();
}

mkStereo_Planar_Cumulenyl::~mkStereo_Planar_Cumulenyl() = default;

// ---------------------------------------------------------------------------------------------------------
// The factory

mkStereoModel_Tet* CreateTetStereoModel(mkMolecule* mol, int atom, int parityValue) {
    // Only an allocation failure becomes null; other exceptions pass on to the caller.
    try {
        mkGraphicalStereo* stereo = mol ? mol->GetGraphicalStereo() : nullptr;
        if (stereo && atom >= 0 && atom < static_cast<int>(stereo->m_atoms.m_sources.size())) {
            const int source = stereo->m_atoms.GetSource(atom);
            if (source == kmkSourceCumulene)
                return new mkStereo_Tet_Cumulenyl(mol, atom, parityValue, nullptr);
            if (source == kmkSourceHinderedBiaryl) {
                const mkSet& axes = stereo->m_bsAxisBonds;
                // The first axis bond that contains the atom is used. If none does, control falls
                // through to the sp3 model, as it does for an atom beyond the source table.
                for (int b = axes.Next(-1); b >= 0; b = axes.Next(b)) {
                    const mkBond* bond = mol->GetBond(b);
                    if (bond && (bond->m_iatm1 == atom || bond->m_iatm2 == atom))
                        return new mkStereo_Tet_HinderedBiaryl(mol, atom, b, parityValue, stereo);
                }
            }
        }
        return new mkStereo_sp3(mol, atom, parityValue);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
