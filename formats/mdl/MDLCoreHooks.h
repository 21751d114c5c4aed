// What the molfile conversions need of chemistry-core services that are not part of the core objects
// (stereo and ring perception results, superatom contraction, formulas, reactions). Each is empty until
// the part of the core that provides it is wired in; an empty entry gives the neutral result named beside
// it, so molfiles still read and write: parity 0, ring-bond count 0, S-group superatoms left expanded, no
// label check, reactions read and written as plain molecules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class mkMolecule;
class mkSet;

struct MDLCoreHooks {
    // The molfile parity (0 none, 1 odd, 2 even, 3 either) of an atom from the core's stereo perception;
    // 0 for an axial centre. Empty: 0.
    std::int32_t (*atomParity)(mkMolecule& molecule, std::int32_t atom) = nullptr;
    // The number of the atom's bonds that lie in rings. Empty: 0.
    std::int32_t (*ringBondCount)(mkMolecule& molecule, std::int32_t atom) = nullptr;

    // Appends a superatom holding a copy of the atoms of the set and returns its index, or -1 when an outer
    // atom is bonded to more than one member. Empty: the group stays expanded.
    std::int32_t (*contractToSuperatom)(mkMolecule& molecule, const mkSet& atoms) = nullptr;
    // Whether the superatom at the index links soundly to the molecule around it. Empty: true.
    bool (*superatomIsConsistent)(const mkMolecule& molecule, std::int32_t index) = nullptr;
    // The formula mass (average masses) and the formula text of a superatom's inner molecule; false when
    // unknown. Empty: the contracted-group label is not checked.
    bool (*superatomFormula)(const mkMolecule& molecule, std::int32_t index, double& mass,
                             std::string& text) = nullptr;

    // Builds a reaction that takes the molecule over, from the component atom sets, one role byte per
    // component (1 reactant side, 2 product side, 4 a further component of its side) and per-atom map
    // numbers; null when it cannot. Empty: a reaction molfile reads as a plain molecule with a warning.
    mkMolecule* (*buildReaction)(mkMolecule* molecule, const std::vector<mkSet>& components,
                                 const std::vector<std::uint8_t>& roles,
                                 const std::vector<std::int32_t>& mapNumbers) = nullptr;
    // For a reaction: per atom its 0-based component, per component its role byte, per atom its map
    // number (atoms mapped to each other share one, 0 unmapped); false when the molecule is no reaction.
    // Empty: reactions are written as plain molecules.
    bool (*reactionAtoms)(const mkMolecule& molecule, std::vector<std::int32_t>& componentOfAtom,
                          std::vector<std::uint8_t>& roles, std::vector<std::int32_t>& mapNumbers) = nullptr;
};

// The process-wide hooks; tests install fakes and reset them.
MDLCoreHooks& MDLGetCoreHooks();
