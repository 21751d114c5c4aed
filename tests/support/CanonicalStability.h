// The canonical codes of a molecule read from SMILES, in its own atom order and in random renumberings of
// its atoms and bonds (stereo carried along): one code in the set means the code does not follow the order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "formats/linear/SMILESToMolecule.h"

namespace canonicaltest {

inline std::vector<std::uint8_t> CodeOf(mkMolecule& mol) {
    mol.InvalidatePerception();
    mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
    return code.m_serCt;
}

// Empty when the SMILES cannot be read or holds no atom.
inline std::set<std::vector<std::uint8_t>> CodesUnderRenumbering(const std::string& smiles, int orderings,
                                                                 std::mt19937& rng) {
    std::unique_ptr<mkMolecule> mol(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Discard));
    if (!mol || mol->GetNA() == 0) return {};
    std::set<std::vector<std::uint8_t>> codes{CodeOf(*mol)};
    for (int k = 0; k < orderings; ++k) {
        mkNumberTable atoms(static_cast<std::size_t>(mol->GetNA())),
            bonds(static_cast<std::size_t>(mol->GetNB()));
        std::iota(atoms.begin(), atoms.end(), 0);
        std::iota(bonds.begin(), bonds.end(), 0);
        std::shuffle(atoms.begin(), atoms.end(), rng);
        std::shuffle(bonds.begin(), bonds.end(), rng);
        mol->Reorder(atoms, &bonds, true);
        codes.insert(CodeOf(*mol));
    }
    return codes;
}

} // namespace canonicaltest
