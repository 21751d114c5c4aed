/*
 * Builds a core molecule from a connection table and keeps the links between the two in both
 * directions. Hash maps lead from table pointers to core numbers, and vectors indexed by core
 * number lead back, so each append to the molecule must be matched by an entry in both. Atoms are
 * converted before bonds, because a bond finds its ends through the atom map. The maps hold the
 * table's own pointers and describe it as it was at the last Convert.
 */
#include "forcefield/perception/VrtMKMolConverter.h"

#include <algorithm>
#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "forcefield/interfaces/VrtConnectionTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

constexpr int kCoreDelocalizedOrder = 6;

// Only a bond that is both marked delocalized and has a negative order becomes order 6; a marked
// bond of order 2 stays 2. Whatever is left, such as 0 or 4, becomes a single bond.
int CoreOrderOf(const VrtBond& bond) {
    const int order = bond.GetOrder();
    if (bond.IsDelocalized() && order < 0) return kCoreDelocalizedOrder;
    if (order == 2 || order == 3) return order;
    return 1;
}

} // namespace

int CoreElementOfTableSymbol(const std::string& symbol) {
    // The conditional yields a temporary string, whose life the const reference extends to the end
    // of the function.
    const std::string& looked = symbol == "D" ? std::string("H") : symbol == "Du" ? std::string("A") : symbol;
    return mkPseudoElements().GetNumber(looked);
}

VrtMKMolConverter::VrtMKMolConverter(VrtConnectionTable* table) : connectionTable(table) {
    // A virtual call in a constructor runs this class's Convert, even when a derived class
    // overrides it.
    Convert();
}

VrtMKMolConverter::~VrtMKMolConverter() = default;

int VrtMKMolConverter::Convert() {
    // Everything is emptied before the null check, so a converter without a table holds an empty
    // molecule and empty maps.
    molecule.Clear();
    atomNumbers.clear();
    ctAtoms.clear();
    bondNumbers.clear();
    ctBonds.clear();
    if (!connectionTable) return 0;

    const int atomCount = connectionTable->GetNumAtoms();
    atomNumbers.reserve(static_cast<std::size_t>(std::max(atomCount, 0)));
    // A table names few elements: each symbol is looked up once.
    std::unordered_map<std::string, int> elementOf;
    for (int i = 0; i < atomCount; ++i) {
        VrtAtom* atom = connectionTable->GetAtom(i);
        const std::string& symbol = atom->GetSymbol();
        // Core numbers fall behind table indices from here on: atoms C, Lp, O get the core numbers
        // C 0 and O 1. Use the maps, not the table index, to go across.
        if (symbol == "Lp") continue;
        auto element = elementOf.find(symbol);
        if (element == elementOf.end())
            element = elementOf.emplace(symbol, CoreElementOfTableSymbol(symbol)).first;
        const int k = molecule.AppendAtom(mkNewAtom(element->second, 0.0, 0.0, 0.0));
        atomNumbers.emplace(atom, k);
        ctAtoms.push_back(atom);
        mkAtom& core = *molecule.GetAtom(k);
        core.XYZ() = atom->GetXYZ();
        core.m_charge = atom->GetFormalCharge();
        // The element lookup turned "D" into hydrogen, so the mass is what still tells it apart.
        if (symbol == "D") core.m_mass = 2;
    }

    const int bondCount = connectionTable->GetNumBonds();
    bondNumbers.reserve(static_cast<std::size_t>(std::max(bondCount, 0)));
    for (int i = 0; i < bondCount; ++i) {
        VrtBond* bond = connectionTable->GetBond(i);
        const auto first = atomNumbers.find(bond->GetAtom1());
        const auto second = atomNumbers.find(bond->GetAtom2());
        // An end without a core atom, such as a lone pair, leaves the bond out of the molecule and
        // of both maps.
        if (first == atomNumbers.end() || second == atomNumbers.end()) continue;
        const int k = molecule.AppendBond(mkNewBond(first->second, second->second, CoreOrderOf(*bond)));
        bondNumbers.emplace(bond, k);
        ctBonds.push_back(bond);
    }
    // This counts the skipped bonds too, so it can be larger than the number of core bonds.
    return bondCount;
}

VrtAtom* VrtMKMolConverter::GetCTAtom(int atom) {
    return atom >= 0 && atom < static_cast<int>(ctAtoms.size()) ? ctAtoms[static_cast<std::size_t>(atom)]
                                                                : nullptr;
}

int VrtMKMolConverter::GetMolAtomIndex(VrtAtom* atom) {
    const auto found = atomNumbers.find(atom);
    return found == atomNumbers.end() ? -1 : found->second;
}

mkAtom* VrtMKMolConverter::GetMolAtom(VrtAtom* atom) {
    const int k = GetMolAtomIndex(atom);
    return k < 0 ? nullptr : molecule.GetAtom(k);
}

VrtBond* VrtMKMolConverter::GetCTBond(int bond) {
    return bond >= 0 && bond < static_cast<int>(ctBonds.size()) ? ctBonds[static_cast<std::size_t>(bond)]
                                                                : nullptr;
}

int VrtMKMolConverter::GetMolBondIndex(VrtBond* bond) {
    const auto found = bondNumbers.find(bond);
    return found == bondNumbers.end() ? -1 : found->second;
}

mkBond* VrtMKMolConverter::GetMolBond(VrtBond* bond) {
    const int k = GetMolBondIndex(bond);
    return k < 0 ? nullptr : molecule.GetBond(k);
}
