/*
 * Turns a molecule into the LinearGraph that a line-notation writer walks. FromMolecule first
 * gathers sets over the molecule (aromatic bonds, stereo centres and bonds, hydrogens to fold),
 * then makes graph atoms, then graph bonds, and last the ligand and ring tables. Atoms and bonds
 * can be skipped on the way, so graph indices may differ from molecule indices; graphAtomOf and
 * graphBondOf translate, with -1 for whatever was left out. Stereo ligands are held as molecule
 * bond numbers until all graph bonds exist. Aromaticity and stereo come through hooks that are
 * tested before they are called.
 */
#include <array>
#include <map>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/linear/LinearGraph.h"
#include "hvutil/Elements.h"

namespace {

constexpr int kTextAnnotation = 232;
constexpr int kLabelAtom = 229;
constexpr int kAnyAtom = 220;

bool In(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

// The element and valence states whose hydrogen count the text need not state.
bool NormalState(int element, int valence, int hydrogens) {
    const bool halogen = In(element, {9, 17, 35, 53});
    if (halogen && valence == 1) return true;
    if (In(element, {8, 16}) && valence == 2) return true;
    if (In(element, {5, 7, 15}) && valence == 3) return true;
    if (element == 6 && valence == 4) return true;
    // The higher valences count as normal only below two hydrogens: sulfur of valence 6 passes
    // with 0 or 1, but with 2 it fails and the caller stores the count.
    if (halogen && In(valence, {3, 5, 7}) && hydrogens < 2) return true;
    if (element == 16 && In(valence, {4, 6}) && hydrogens < 2) return true;
    if (element == 15 && valence == 5 && hydrogens < 2) return true;
    return false;
}

// The atom a hydrogen atom can be written into as a count: a plain hydrogen (no isotope, charge, radical or
// map number) bonded to one atom other than hydrogen; -1 for any other atom.
int FoldedInto(mkMolecule& mol, mkAdj& adj, int atom, const std::vector<std::int32_t>* mapNumbers) {
    const mkAtom* a = mol.GetAtom(atom);
    // Folding discards the atom itself, so any property that a bare count cannot express rules it
    // out. The low 16 bits of m_mass are the same bits that FromMolecule stores as the isotope.
    if (!a || a->IsQuery() || a->m_type != 1 || (a->m_mass & 0xFFFF) != 0 || a->m_charge != 0 ||
        a->m_radical != 0 || adj.GetNumNeighbors(atom) != 1)
        return -1;
    if (mapNumbers && std::size_t(atom) < mapNumbers->size() && (*mapNumbers)[std::size_t(atom)] > 0)
        return -1;
    const int heavy = adj.GetNeighbor(atom, 0);
    const mkAtom* h = mol.GetAtom(heavy);
    // In a hydrogen molecule each atom's sole neighbour is a hydrogen, so both return -1 and both
    // stay as atoms.
    return h && h->m_type != 1 ? heavy : -1;
}

} // namespace

void LinearGraph::FromMolecule(mkMolecule* molecule, bool aromatic, bool atomStereo, bool bondStereo,
                               bool keepSmallRings, const std::vector<std::int32_t>* mapNumbers,
                               bool foldHydrogens) {
    *this = LinearGraph{};
    m_firstAgentAtom = m_firstAgentBond = m_firstProductAtom = m_firstProductBond = 0;
    if (!molecule) return;
    mkMolecule& mol = *molecule;
    const LinearCoreHooks& hooks = LinearGetCoreHooks();
    const int na = mol.GetNA();
    const int nb = mol.GetNB();
    mkAdj* adj = mol.GetAdj();
    mkVal* val = mol.GetVal();

    // aromaticRingBonds is wanted even when aromatic is false: the bond loop uses it to keep
    // double-bond stereo off such rings when they are written with alternating bonds.
    mkSet aromaticBonds(nb), delocalized(nb), aromaticRingBonds(nb);
    const bool perceived =
        hooks.delocalizedBonds && hooks.delocalizedBonds(mol, delocalized, aromaticRingBonds);
    if (aromatic) {
        if (perceived) aromaticBonds.UniteWith(delocalized);
        // Bonds stored with the delocalized order join the set whether or not the hook perceived
        // anything.
        for (int b = 0; b < nb; ++b)
            if (mol.GetBond(b) && mol.GetBond(b)->m_order == kmkOrderDeloc) aromaticBonds.SetMember(b);
    }
    mkSet aromaticAtoms(na);
    for (int b = aromaticBonds.Next(); b >= 0; b = aromaticBonds.Next(b)) {
        aromaticAtoms.SetMember(mol.GetBond(b)->m_iatm1);
        aromaticAtoms.SetMember(mol.GetBond(b)->m_iatm2);
    }

    mkSet stereoAtoms(na), stereoBonds(nb);
    const bool stereo = hooks.stereoSets && hooks.stereoSets(mol, stereoAtoms, stereoBonds);

    // Hydrogen atoms written as counts: each adds one to the count of the atom it is bonded to.
    std::vector<int> folded(static_cast<std::size_t>(na), 0);
    mkSet foldedAtoms(na);
    if (foldHydrogens && adj)
        for (int i = 0; i < na; ++i)
            if (const int into = FoldedInto(mol, *adj, i, mapNumbers); into >= 0) {
                foldedAtoms.SetMember(i);
                ++folded[static_cast<std::size_t>(into)];
            }

    // Entries stay -1 for atoms that are skipped below, which is how the bond loop knows to drop
    // their bonds.
    std::vector<int> graphAtomOf(static_cast<std::size_t>(na), -1);
    // Both maps are keyed by graph index but hold molecule bond numbers, since no graph bond
    // exists while atoms are being made. They are translated after the bond loop.
    std::map<int, std::array<int, 4>> heldAtomLigands, heldBondLigands;
    m_atoms.reserve(static_cast<std::size_t>(na));
    m_bonds.reserve(static_cast<std::size_t>(nb));
    for (int i = 0; i < na; ++i) {
        const mkAtom* atom = mol.GetAtom(i);
        if (!atom || foldedAtoms.IsMember(i)) continue;
        int e = atom->m_type;
        const int neighbours = adj ? adj->GetNumNeighbors(i) : 0;
        // An unbonded text annotation is dropped; a bonded one must stay to keep its bonds, so it
        // becomes a label atom and, being above 110, takes its label as symbol.
        if (e == kTextAnnotation) {
            if (neighbours == 0) continue;
            e = kLabelAtom;
        }
        LinearGraphAtom g;
        if (atom->IsQuery()) {
            const mkQueryAtom& q = static_cast<const mkQueryAtom&>(*atom);
            // Only the upper end of the range is carried over. Kinds 1 and 3 copy it; kind 2 is
            // worked out from the neighbours present, so an upper end of 0 on an atom with 2
            // neighbours gives degree 2.
            if (q.m_qSubCountRange.IsDefined()) {
                const int high = q.m_qSubCountRange.high;
                if (q.m_subCountKind == 1 || q.m_subCountKind == 3)
                    g.m_queryDegree = high;
                else if (q.m_subCountKind == 2)
                    g.m_queryDegree = high == 0 ? neighbours : high - neighbours;
            }
            if (q.m_qNumRingBonds.IsDefined()) g.m_queryRingBonds = q.m_qNumRingBonds.high;
        }
        g.m_element = e;
        // An attachment placeholder is an open end of its fragment: "*", the dummy atom that readers take.
        if (e == kAnyAtom || e == kmkElemConnectionPoint)
            g.m_symbol = "*";
        else if (e > 110)
            g.m_symbol = atom->m_label;
        g.m_charge = atom->m_charge;
        g.m_isotope = atom->m_mass & 0xFFFF;
        g.m_valence = val ? static_cast<int>(val->m_valenceCode[static_cast<std::size_t>(i)] & 0xFF) : 0;
        if (atomStereo && stereo && stereoAtoms.IsMember(i) && hooks.tetModelLigands &&
            (!hooks.graphicalKind || hooks.graphicalKind(mol, i) != 7)) {
            const int d = hooks.atomDescriptor ? hooks.atomDescriptor(mol, i) : 4;
            std::array<int, 4> ligands{};
            // Only a specified centre has an order worth writing.
            if ((d == 1 || d == 2) && hooks.tetModelLigands(mol, i, d, ligands)) {
                // Exchanging two ligands inverts the handedness, so both descriptors end up in one
                // convention and the writer needs only the parity of the ligand order.
                if (d == 2) std::swap(ligands[0], ligands[1]);
                g.m_stereoKind = 7;
                // The current size is the index this atom receives when it is pushed at the end of
                // the pass, so nothing may be pushed in between.
                heldAtomLigands[static_cast<int>(m_atoms.size())] = ligands;
            }
        }
        // The count sits in the bits above the low four of m_hCounts; hydrogens folded into this
        // atom are added to it.
        int h = (val ? (val->m_hCounts[static_cast<std::size_t>(i)] >> 4) : 0) + folded[std::size_t(i)];
        bool stated = false;
        // A hydrogen count the atom states, which its valence would not give (a radical, an odd valence), is
        // written as stated: the text would otherwise add hydrogens the molecule does not have.
        if (val && atom->m_labelHCount >= 0) {
            // For example, a carbon with three single bonds and a stated count of 0 uses 3. If its
            // valence is 4 the two disagree, so valence 3 and count 0 are kept and the count is
            // marked as stated.
            const int used = val->m_bondOrderSum[static_cast<std::size_t>(i)] + atom->m_labelHCount;
            if (used != g.m_valence || atom->m_labelHCount != h) {
                h = atom->m_labelHCount;
                g.m_valence = used;
                stated = true;
            }
        }
        // A mapped atom is written in brackets, which must state its hydrogens.
        if (mapNumbers && std::size_t(i) < mapNumbers->size() && (*mapNumbers)[std::size_t(i)] > 0)
            g.m_mapNumber = (*mapNumbers)[std::size_t(i)];
        // Anything here either forces brackets, inside which an unwritten count means zero, or
        // leaves the count impossible to infer. Otherwise m_hCount keeps its default and the
        // reader derives the hydrogens.
        const bool store = g.m_mapNumber > 0 || g.m_charge != 0 || g.m_isotope != 0 || g.m_stereoKind == 7 ||
                           g.m_queryDegree != -1 || g.m_queryRingBonds != -1 || stated ||
                           !NormalState(e, g.m_valence, h);
        // An aromatic atom other than carbon must state its hydrogens even in a normal state: the
        // nitrogen of pyrrole is written [nH], because a bare n implies none.
        if ((aromaticAtoms.IsMember(i) && h >= 1 && e != 6) || store) g.m_hCount = h;
        g.m_index = static_cast<int>(m_atoms.size());
        graphAtomOf[static_cast<std::size_t>(i)] = g.m_index;
        m_atoms.push_back(std::move(g));
    }

    std::vector<LinearRing> rings;
    const mkSet ringBonds = LinearRingBonds(mol, &rings);
    // Rings of up to seven atoms lose their stereo candidates unless the caller keeps them; a ring
    // of eight is the smallest that retains them by default.
    mkSet candidates = stereoBonds;
    if (!keepSmallRings)
        for (const LinearRing& ring : rings)
            if (ring.atoms.Count() < 8) candidates.RemoveAll(ring.bonds);

    std::vector<int> graphBondOf(static_cast<std::size_t>(nb), -1);
    for (int b = 0; b < nb; ++b) {
        const mkBond* bond = mol.GetBond(b);
        if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0 || bond->m_iatm1 >= na || bond->m_iatm2 >= na)
            continue;
        const int g1 = graphAtomOf[static_cast<std::size_t>(bond->m_iatm1)];
        const int g2 = graphAtomOf[static_cast<std::size_t>(bond->m_iatm2)];
        // This also removes the bonds of folded hydrogens, which now exist only as a count on
        // their neighbour.
        if (g1 < 0 || g2 < 0) continue;
        LinearGraphBond g;
        const bool coded = aromatic && aromaticBonds.IsMember(b);
        if (coded) {
            g.m_code = kLinearAromatic;
        } else {
            switch (bond->m_order) {
            case kmkOrderAny:
                g.m_code = ringBonds.IsMember(b) ? kLinearAnyRing : kLinearAny;
                break;
            case kmkOrderDouble:
                g.m_code = kLinearDouble;
                break;
            case kmkOrderTriple:
                g.m_code = kLinearTriple;
                break;
            // Reached when aromatic output is off: a bond stored as delocalized has no single or
            // double form to fall back on, so it keeps the aromatic code.
            case kmkOrderDeloc:
                g.m_code = kLinearAromatic;
                break;
            // The notation used here has no dative code, so the bond is recast. From elements 16,
            // 34, 52 and 84 it becomes double and both valences rise by one; from a metal to
            // carbon it becomes single and the carbon's valence is set to -1; otherwise it becomes
            // single with separated charges, so nitrogen to oxygen gives N+ and O-.
            case kmkOrderDative: {
                LinearGraphAtom& first = m_atoms[static_cast<std::size_t>(g1)];
                LinearGraphAtom& second = m_atoms[static_cast<std::size_t>(g2)];
                if (In(first.m_element, {16, 34, 52, 84})) {
                    g.m_code = kLinearDouble;
                    ++first.m_valence;
                    ++second.m_valence;
                } else {
                    g.m_code = kLinearSingle;
                    if (second.m_element == 6 && IsMetalElement(first.m_element)) {
                        second.m_valence = -1;
                    } else {
                        ++first.m_charge;
                        --second.m_charge;
                    }
                }
                break;
            }
            default:
                g.m_code = kLinearSingle;
            }
        }
        if (bond->m_order == kmkOrderDouble && !coded && !aromaticRingBonds.IsMember(b) &&
            candidates.IsMember(b) && bondStereo && hooks.doubleBondModel && adj) {
            const int d = hooks.bondDescriptor ? hooks.bondDescriptor(mol, b) : 4;
            std::array<int, 2> ends{};
            std::array<int, 4> ligandAtoms{};
            int configuration = 0;
            if (hooks.doubleBondModel(mol, b, d, ends, ligandAtoms, configuration) &&
                (configuration == 1 || configuration == 2)) {
                std::array<int, 4> ligands{};
                // Slots 0 and 1 belong to the first end and slots 2 and 3 to the second; a ligand
                // with no atom stays -1.
                for (std::size_t k = 0; k < 4; ++k)
                    ligands[k] = ligandAtoms[k] < 0 ? -1 : adj->FindBond(ends[k < 2 ? 0 : 1], ligandAtoms[k]);
                // After this exchange the writer can treat ligands 0 and 2 as lying on opposite
                // sides of the double bond, whichever configuration the model reported.
                if (configuration == 1) std::swap(ligands[2], ligands[3]);
                // The middle bond of a cumulated chain: its ligands stand at the chain's ends.
                if (ends[0] != bond->m_iatm1 || ends[1] != bond->m_iatm2) {
                    g.m_end1 = graphAtomOf[static_cast<std::size_t>(ends[0])];
                    g.m_end2 = graphAtomOf[static_cast<std::size_t>(ends[1])];
                }
                if (g.m_end1 >= 0 || ends[0] == bond->m_iatm1)
                    heldBondLigands[static_cast<int>(m_bonds.size())] = ligands;
            }
        }
        g.m_index = static_cast<int>(m_bonds.size());
        g.m_atom1 = g1;
        g.m_atom2 = g2;
        // The order of these lists matters: the writer scans an atom's bonds in it when choosing
        // where to go next and when emitting ring closures.
        m_atoms[static_cast<std::size_t>(g1)].m_bonds.push_back(g.m_index);
        m_atoms[static_cast<std::size_t>(g2)].m_bonds.push_back(g.m_index);
        graphBondOf[static_cast<std::size_t>(b)] = g.m_index;
        m_bonds.push_back(std::move(g));
    }

    auto toGraph = [&graphBondOf, nb](int core) {
        return core < 0 || core >= nb ? -1 : graphBondOf[static_cast<std::size_t>(core)];
    };
    // A ligand whose bond was left out, such as that of a folded hydrogen, becomes -1. The writer
    // then places it at the centre itself, as it does for an implied hydrogen.
    for (const auto& [atom, ligands] : heldAtomLigands)
        for (int l : ligands)
            m_atoms[static_cast<std::size_t>(atom)].m_stereoLigands.push_back(toGraph(l));
    for (const auto& [bond, ligands] : heldBondLigands)
        for (int l : ligands)
            m_bonds[static_cast<std::size_t>(bond)].m_ligands.push_back(toGraph(l));

    // A bond shared by several rings ends up with the number of the last one. Both end atoms
    // record it, so the writer can look up a bond's ring from either side.
    for (std::size_t r = 0; r < rings.size(); ++r)
        for (int b = rings[r].bonds.Next(); b >= 0; b = rings[r].bonds.Next(b)) {
            const int g = toGraph(b);
            if (g < 0) continue;
            const LinearGraphBond& bond = m_bonds[static_cast<std::size_t>(g)];
            m_atoms[static_cast<std::size_t>(bond.m_atom1)].m_ringOfBond[g] = static_cast<int>(r);
            m_atoms[static_cast<std::size_t>(bond.m_atom2)].m_ringOfBond[g] = static_cast<int>(r);
        }
}
