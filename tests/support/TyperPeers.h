// The rule-based typer beside its peers: molecules of tools/forcefield/typer_peers.py built as models
// (Kekule orders, delocalised marks, shared charges and ring sizes as perception leaves them), typed through
// the model's atom-type assignment, and their types compared, through the mapping tables of tests/data,
// with RDKit's MMFF94 types and Open Babel's Sybyl types. Shared by the test and the benchmark.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/MoleculeTable.h"

namespace typerpeers {

// The model's perception bridge for models that already hold what perception gives (orders, delocalised
// marks, shared charges, ring sizes): the model's atom-type assignment types them as they are. Installed for
// the object's lifetime.
class KeptPerception : public ModelPerceptionBridge {
public:
    KeptPerception() : earlier_(&GetModelPerceptionBridge()) { SetModelPerceptionBridge(this); }
    ~KeptPerception() override { SetModelPerceptionBridge(earlier_); }
    KeptPerception(const KeptPerception&) = delete;
    KeptPerception& operator=(const KeptPerception&) = delete;
    void PerceiveForTyping(ModelObjectSet&) override {}

private:
    ModelPerceptionBridge* earlier_;
};

// The molecule as a model: symbols, explicit formal charges, shared charges, ring sizes, orders and marks.
inline std::unique_ptr<ViewableModel> BuildModel(const moltable::Molecule& table) {
    auto model = std::make_unique<ViewableModel>();
    const moltable::Table& atoms = table.atoms;
    for (std::size_t i = 0; i < atoms.Size(); ++i) {
        Atom* atom = model->CreateAtom();
        atom->SetSymbol(atoms.Text(i, "symbol"));
        atom->SetFormalCharge(atoms.Int(i, "charge"));
        atom->SetPartialCharge(atoms.Real(i, "pcharge"));
        atom->SetRingSize(atoms.Int(i, "ring"));
    }
    const moltable::Table& bonds = table.bonds;
    for (std::size_t k = 0; k < bonds.Size(); ++k) {
        const std::vector<Atom*>& list = model->GetAtoms();
        Bond* bond = model->CreateBond(list.at(static_cast<std::size_t>(bonds.Int(k, "a"))),
                                       list.at(static_cast<std::size_t>(bonds.Int(k, "b"))));
        if (!bond) throw std::runtime_error(table.name + ": bad bond");
        bond->SetOrder(bonds.Int(k, "order"));
        bond->SetDelocalized(bonds.Int(k, "arom") != 0);
    }
    return model;
}

// A mapping table: lines "<building type name><tab><peer type>"; '#' starts a comment line.
inline std::map<std::string, std::string> LoadMap(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<std::string, std::string> map;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error(path + ": no tab in \"" + line + "\"");
        map[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return map;
}

struct Tally {
    int molecules = 0;
    int atoms = 0;
    int untyped = 0;      // atoms of elements with a building type that got none
    int untypedOther = 0; // atoms of elements the building table does not list
    std::set<std::string> otherElements;
    int mmffAtoms = 0, mmffEqual = 0;
    int heavyAtoms = 0, sybylEqual = 0;
    std::map<std::string, int> mmffMismatches;  // "<building type> -> <MMFF type>"
    std::map<std::string, int> sybylMismatches; // "<building type> -> <Sybyl type>"
    std::vector<std::string> untypedAtoms;      // "<molecule> atom <i> <symbol>"

    double MmffShare() const { return mmffAtoms ? static_cast<double>(mmffEqual) / mmffAtoms : 0.0; }
    double SybylShare() const { return heavyAtoms ? static_cast<double>(sybylEqual) / heavyAtoms : 0.0; }
};

// Adds the model's types to the tally. RDKit's MMFF type 0 means it has none for the molecule.
inline void Compare(const moltable::Molecule& table, const ViewableModel& model,
                    const std::map<std::string, std::string>& mmff,
                    const std::map<std::string, std::string>& sybyl, Tally& tally) {
    ++tally.molecules;
    const moltable::Table& atoms = table.atoms;
    for (std::size_t i = 0; i < atoms.Size(); ++i) {
        ++tally.atoms;
        const std::string& symbol = atoms.Text(i, "symbol");
        const AtomTypeEntry* type = model.GetAtoms()[i]->GetAtomType();
        std::vector<const AtomTypeEntry*> listed;
        if (!type) {
            if (gBuildingAtomTypeTable->FindAllBySymbol(symbol, listed) == 0) {
                ++tally.untypedOther;
                tally.otherElements.insert(symbol);
            } else {
                ++tally.untyped;
                tally.untypedAtoms.push_back(table.name + " atom " + std::to_string(i) + " " + symbol);
            }
        }
        const std::string name = type ? type->Name : "(none)";
        const std::string peerMmff = atoms.Text(i, "mmff");
        if (peerMmff != "0") {
            ++tally.mmffAtoms;
            const auto it = mmff.find(name);
            if (it != mmff.end() && it->second == peerMmff)
                ++tally.mmffEqual;
            else
                ++tally.mmffMismatches[name + " -> " + peerMmff];
        }
        if (symbol != "H" && symbol != "D") {
            ++tally.heavyAtoms;
            const std::string& peerSybyl = atoms.Text(i, "sybyl");
            const auto it = sybyl.find(name);
            if (it != sybyl.end() && it->second == peerSybyl)
                ++tally.sybylEqual;
            else
                ++tally.sybylMismatches[name + " -> " + peerSybyl];
        }
    }
}

// The mismatches, most frequent first, as "<count> x <building type> -> <peer type>" lines.
inline std::string ListMismatches(const std::map<std::string, int>& mismatches) {
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [what, count] : mismatches)
        sorted.emplace_back(-count, what);
    std::sort(sorted.begin(), sorted.end());
    std::ostringstream out;
    for (const auto& [count, what] : sorted)
        out << "  " << -count << " x " << what << "\n";
    return out.str();
}

inline std::string Report(const Tally& tally) {
    std::ostringstream out;
    out << tally.molecules << " molecules, " << tally.atoms << " atoms; untyped: " << tally.untyped
        << " of listed elements, " << tally.untypedOther << " of elements without a building type (";
    for (const std::string& e : tally.otherElements)
        out << " " << e;
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  " )\nMMFF94: %d of %d atoms (%.2f %%); Sybyl: %d of %d heavy atoms (%.2f %%)\n",
                  tally.mmffEqual, tally.mmffAtoms, 100.0 * tally.MmffShare(), tally.sybylEqual,
                  tally.heavyAtoms, 100.0 * tally.SybylShare());
    out << figures << "MMFF94 mismatches:\n"
        << ListMismatches(tally.mmffMismatches) << "Sybyl mismatches:\n"
        << ListMismatches(tally.sybylMismatches);
    for (const std::string& atom : tally.untypedAtoms)
        out << "untyped: " << atom << "\n";
    return out.str();
}

} // namespace typerpeers
