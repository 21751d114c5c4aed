// The intermediate graph of the linear notations: filled by the SMILES parser (and its stereo step) or
// from a core molecule for the writer; turned into exchange documents, core molecules or text. Atoms and
// bonds are numbered by their position in the vectors, from 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class mkMolecule;

// Bond codes.
inline constexpr int kLinearSingle = 1;
inline constexpr int kLinearDouble = 2;
inline constexpr int kLinearTriple = 3;
inline constexpr int kLinearUp = 4;            // "/"
inline constexpr int kLinearDown = 5;          // "\"
inline constexpr int kLinearUpOrUnknown = 6;   // "/?"
inline constexpr int kLinearDownOrUnknown = 7; // "\?"
inline constexpr int kLinearSingleOrDouble = 8;
inline constexpr int kLinearSingleOrAromatic = 9;
inline constexpr int kLinearDoubleOrAromatic = 10;
inline constexpr int kLinearAromatic = 11;
inline constexpr int kLinearAny = 12;
inline constexpr int kLinearAnyRing = 13;
inline constexpr int kLinearWriterDouble = 14;

struct LinearGraphAtom {
    int m_index = -1;
    int m_isotope = 0;
    int m_element = -1; // -1 nothing read yet; 0 no element (wildcard, list or label atom)
    std::string m_symbol;
    int m_hCount = -1; // -1 not stated
    int m_charge = 0;
    int m_valence = 0; // set by the writer's graph builder
    int m_mapNumber = -1;
    int m_stereoKind = 0;
    std::vector<int> m_stereoLigands; // bond indices, -1 for an implicit hydrogen or lone pair
    int m_queryDegree = -1;
    int m_queryRingBonds = -1;
    std::vector<std::uint16_t> m_elementList;
    bool m_notList = false;
    std::vector<int> m_bonds; // in the order the text names them
    std::map<int, int> m_ringOfBond;
    int m_textPosition = -1;
};

struct LinearGraphBond {
    int m_index = -1;
    int m_code = kLinearSingle;
    int m_atom1 = -1;
    int m_atom2 = -1;
    std::vector<int> m_ligands; // two ligand bonds at End1(), then two at End2(); 0 and 2 trans
    int m_topology = 0;         // 0 none, 1 ring, 2 chain
    bool m_ringClosure = false;
    // The middle bond of a chain of an odd number of cumulated double bonds takes its configuration from
    // the atoms at the chain's ends (m_end1 on m_atom1's side); -1: the bond's own atoms.
    int m_end1 = -1;
    int m_end2 = -1;
    int End1() const { return m_end1 >= 0 ? m_end1 : m_atom1; }
    int End2() const { return m_end2 >= 0 ? m_end2 : m_atom2; }
};

struct LinearGraph {
    std::vector<LinearGraphAtom> m_atoms;
    std::vector<LinearGraphBond> m_bonds;
    int m_firstAgentAtom = -1;
    int m_firstAgentBond = -1;
    int m_firstProductAtom = -1;
    int m_firstProductBond = -1;
    std::vector<int> m_fragmentAtomStarts;
    std::vector<int> m_fragmentBondStarts;

    bool HasReactionParts() const { return m_firstAgentAtom >= 0 || m_firstProductAtom >= 0; }
    int FragmentCount() const {
        return m_fragmentAtomStarts.empty() ? 0 : static_cast<int>(m_fragmentAtomStarts.size()) - 1;
    }
    // Throws ffSMILESError when a bond of a reaction text joins atoms of two fragments: a ring closure
    // written across a dot or a reaction separator has no place in one component.
    void CheckFragmentBonds() const;

    // Fills the graph from a core molecule for the writer; a null molecule gives an empty graph. Map
    // numbers (one per core atom, 0 none), when given, go to the atoms with their hydrogen counts. With
    // foldHydrogens a plain hydrogen atom on one other atom is written in that atom's hydrogen count; the
    // configurations are still read with it present, where its position decides a flat centre.
    void FromMolecule(mkMolecule* molecule, bool aromatic, bool atomStereo, bool bondStereo,
                      bool keepSmallRings, const std::vector<std::int32_t>* mapNumbers = nullptr,
                      bool foldHydrogens = false);
};
