// A small structure made into converter atoms and bonds of one block of a converter, from which a
// ring-block optimiser copies its atoms: the fixture of the ordering, z-matrix and ring-closure tests.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"

namespace ringblock {

struct AtomSpec {
    std::string symbol;
    double x = 0.0, y = 0.0;
    std::string type; // building atom type name; empty for none
    int block = 0;    // the converter block; the optimiser copies block 0
};

struct BondSpec {
    int a = 0, b = 0, order = 1;
};

inline int ElementOf(const std::string& symbol) {
    static const std::map<std::string, int> elements{{"H", 1},  {"C", 6},   {"N", 7},  {"O", 8},
                                                     {"S", 16}, {"Cl", 17}, {"Pt", 78}};
    auto it = elements.find(symbol);
    return it == elements.end() ? 6 : it->second;
}

// Points of a regular n-gon of side `bond` in the x-y plane, first at the top.
inline std::vector<AtomSpec> Polygon(int n, const std::string& symbol, const std::string& type,
                                     double bond = 1.5) {
    std::vector<AtomSpec> out;
    const double r = bond / (2.0 * std::sin(M_PI / n));
    for (int i = 0; i < n; ++i)
        out.push_back({symbol, r * std::sin(2.0 * M_PI * i / n), r * std::cos(2.0 * M_PI * i / n), type});
    return out;
}

inline std::vector<BondSpec> RingBonds(int n, int first = 0) {
    std::vector<BondSpec> out;
    for (int i = 0; i < n; ++i)
        out.push_back({first + i, first + (i + 1) % n, 1});
    return out;
}

// The structure as blocks of a converter; ring states from the cycles of the bond graph (2 for an atom
// with more than two ring bonds), bonds between atoms of one block marked as inside it. The optimiser
// copies block 0.
class Block {
public:
    Block(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
        for (const AtomSpec& spec : atoms)
            molecule.AppendAtom(new mkAtom(ElementOf(spec.symbol), spec.x, spec.y, 0.0));
        for (const BondSpec& spec : bonds)
            molecule.AppendBond(new mkBond(spec.a, spec.b, spec.order));
        converter.molecule = &molecule;
        converter.blocks.resize(2);
        for (int i = 0; i < static_cast<int>(atoms.size()); ++i) {
            auto* atom = new vrtAtom(&molecule, i);
            atom->symbol = atoms[static_cast<std::size_t>(i)].symbol;
            atom->block = atoms[static_cast<std::size_t>(i)].block;
            const std::string& type = atoms[static_cast<std::size_t>(i)].type;
            if (!type.empty() && gBuildingAtomTypeTable) {
                atom->atomType = gBuildingAtomTypeTable->FindByName(type);
                if (atom->atomType) atom->typeNumber = atom->atomType->TypeNumber;
            }
            converter.atoms.push_back(atom);
            converter.blocks[static_cast<std::size_t>(atom->block)].atoms.push_back(atom);
        }
        for (int i = 0; i < static_cast<int>(bonds.size()); ++i) {
            const BondSpec& spec = bonds[static_cast<std::size_t>(i)];
            vrtAtom* a = converter.atoms[static_cast<std::size_t>(spec.a)];
            vrtAtom* b = converter.atoms[static_cast<std::size_t>(spec.b)];
            auto* bond = new vrtBond(a, b, molecule.GetBond(i), i);
            bond->order = spec.order;
            bond->inBlock = a->block == b->block ? 1 : 0;
            converter.bonds.push_back(bond);
            a->AddBond(bond);
            b->AddBond(bond);
        }
        for (vrtAtom* atom : converter.atoms) {
            int ringBonds = 0;
            for (vrtBond* bond : atom->bonds)
                if (InRing(bond)) ++ringBonds;
            atom->ringState = ringBonds == 0 ? 0 : ringBonds > 2 ? 2 : 1;
        }
        opter = std::make_unique<RingBlockOpter>(&converter, 0);
    }

    // The optimiser's copy of atom i of the structure (an atom of block 0).
    vrtAtom* operator[](int i) {
        return opter->sourceToCopy.at(converter.atoms[static_cast<std::size_t>(i)]);
    }
    // The number of atoms the optimiser copied.
    int size() const { return static_cast<int>(converter.blocks[0].atoms.size()); }

    mkMolecule molecule;
    Vrt2DStructureConverter converter;
    std::unique_ptr<RingBlockOpter> opter;

private:
    // Whether the bond's ends stay connected without it.
    bool InRing(const vrtBond* cut) const {
        std::set<const vrtAtom*> seen{cut->atom1};
        std::vector<const vrtAtom*> stack{cut->atom1};
        while (!stack.empty()) {
            const vrtAtom* atom = stack.back();
            stack.pop_back();
            for (const vrtBond* bond : atom->bonds) {
                if (bond == cut) continue;
                const vrtAtom* other = bond->Other(atom);
                if (other == cut->atom2) return true;
                if (seen.insert(other).second) stack.push_back(other);
            }
        }
        return false;
    }
};

} // namespace ringblock
