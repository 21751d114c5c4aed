// Models for the force-field tests: built atom by atom, or from core molecules read from molfiles and SD
// files (the peers' sample files), so that perception and the writers' conversion run on real molecules.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/BuildParentHelper.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"

namespace samples {

inline constexpr char kCdk2[] = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf";

inline Atom* AddAtom(ViewableModel& model, const std::string& symbol, double x = 0, double y = 0,
                     double z = 0) {
    Atom* atom = model.CreateAtom();
    atom->SetSymbol(symbol);
    atom->SetXYZ(x, y, z);
    atom->SetSerialNumber(model.GetNumAtoms());
    return atom;
}

// A bond of order 1 to 3 with its kind, or with `delocalised` the delocalised kind over that stored order
// (-1: none).
inline Bond* AddBond(ViewableModel& model, Atom* a, Atom* b, int order = 1, bool delocalised = false) {
    Bond* bond = model.CreateBond(a, b);
    if (delocalised) {
        bond->SetStoredOrder(order);
        bond->SetBondType(kBondDelocalized);
    } else {
        bond->SetStoredOrder(order);
        bond->SetBondType(order == 2 ? kBondDouble : order == 3 ? kBondTriple : kBondSingle);
    }
    return bond;
}

// Files the atoms and bonds under the model's groups, as a reader does at its end.
inline void FinishModel(ViewableModel& model) {
    ModelGroupHierarchy& tree = *model.GetGroupHierarchy();
    tree.MarkFragmentsDirty();
    tree.UpdateFragments();
    tree.UpdateBondParents();
}

// The molecule's atoms (isotope 2 of hydrogen as "D"), charges (explicit where not 0), coordinates and bond
// orders (with `singleBonds` every bond single, as a file without orders gives them) into the model.
inline void AddMolecule(ViewableModel& model, const mkMolecule& molecule, bool singleBonds = false) {
    // In an append batch (a reader of many records), a model whose fragments are up to date gets the new
    // atoms' own fragments and parents, as the model's own import does, instead of every fragment again.
    std::optional<BuildParentHelper> parents;
    ModelGroupHierarchy& tree = *model.GetGroupHierarchy();
    const bool extend = model.InAppendBatch() && !tree.AreFragmentsDirty();
    if (extend) parents.emplace(&model);
    std::vector<Atom*> atoms;
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom& core = *molecule.GetAtom(i);
        const std::string symbol =
            core.m_type == 1 && core.m_mass == 2
                ? "D"
                : hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(core.m_type));
        const Point3D& p = core.GetXYZ();
        Atom* atom = AddAtom(model, symbol, p.x, p.y, p.z);
        if (core.m_charge != 0) atom->SetFormalCharge(core.m_charge);
        atoms.push_back(atom);
    }
    for (int i = 0; i < molecule.GetNB(); ++i) {
        const mkBond& core = *molecule.GetBond(i);
        AddBond(model, atoms[static_cast<std::size_t>(core.m_iatm1)],
                atoms[static_cast<std::size_t>(core.m_iatm2)], singleBonds ? 1 : core.m_order);
    }
    if (!(extend && tree.AddFragmentsOfAppendedAtoms(atoms))) FinishModel(model);
    if (parents) parents->AssignParents();
}

// A table in the form of tests/data/caffeine_rdkit.tsv ("atoms N", N rows "index symbol charge x y z",
// "bonds M", M rows "a b order"; "#" starts a comment line) into the model; false on anything else.
inline bool ReadTable(std::istream& in, ViewableModel& model) {
    std::vector<Atom*> atoms;
    std::string line, section;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "atoms" || first == "bonds") {
            section = first;
            continue;
        }
        if (section == "atoms") {
            std::string symbol;
            int charge = 0;
            double x = 0, y = 0, z = 0;
            if (!(words >> symbol >> charge >> x >> y >> z)) return false;
            atoms.push_back(AddAtom(model, symbol, x, y, z));
            if (charge != 0) atoms.back()->SetFormalCharge(charge);
        } else {
            std::size_t a = std::stoul(first), b = 0;
            int order = 1;
            if (!(words >> b >> order) || a < 1 || b < 1 || a > atoms.size() || b > atoms.size())
                return false;
            AddBond(model, atoms[a - 1], atoms[b - 1], order);
        }
    }
    FinishModel(model);
    return !atoms.empty();
}

// The core molecules of an SD file's records, in file order.
inline std::vector<std::unique_ptr<mkMolecule>> ReadSDFile(const std::string& path) {
    std::vector<std::unique_ptr<mkMolecule>> out;
    std::ifstream in(path, std::ios::binary);
    SDFileScanner scanner(in, false);
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next())
        if (kind == SDFileScanner::kMolfile && scanner.GetMolFile())
            out.emplace_back(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
    return out;
}

// The model's core molecule (hydrogens included, every atom) as molfile text.
inline std::string CoreMolfileOf(ViewableModel& model) {
    std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(nullptr, true, false));
    return MDLMolFile::FromMolecule(*core).WriteText(kMDLExportOptions);
}

// The record a reader of a format without bond orders makes of a core molecule: symbols, positions, bonded
// pairs, every bond single.
inline ModelFileRecord RecordWithoutOrders(const mkMolecule& molecule) {
    ModelFileRecord record;
    record.perceiveTypes = 1;
    record.atomCount = molecule.GetNA();
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom& atom = *molecule.GetAtom(i);
        record.symbols.push_back(hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(atom.m_type)));
        record.positions.push_back(atom.GetXYZ());
    }
    record.bondCount = molecule.GetNB();
    for (int j = 0; j < molecule.GetNB(); ++j) {
        record.bondAtoms1.push_back(molecule.GetBond(j)->m_iatm1);
        record.bondAtoms2.push_back(molecule.GetBond(j)->m_iatm2);
    }
    return record;
}

// Every atom's sum of bond orders, in the core molecule and in the model.
inline std::vector<int> OrderSums(const mkMolecule& molecule) {
    std::vector<int> sums(static_cast<std::size_t>(molecule.GetNA()), 0);
    for (int j = 0; j < molecule.GetNB(); ++j) {
        const mkBond& bond = *molecule.GetBond(j);
        sums[static_cast<std::size_t>(bond.m_iatm1)] += bond.m_order;
        sums[static_cast<std::size_t>(bond.m_iatm2)] += bond.m_order;
    }
    return sums;
}

inline std::vector<int> OrderSums(const ViewableModel& model) {
    std::vector<int> sums(static_cast<std::size_t>(model.GetNumAtoms()), 0);
    for (const Bond* bond : model.GetBonds()) {
        sums[static_cast<std::size_t>(bond->GetAtom1()->GetIndex())] += bond->GetOrder();
        sums[static_cast<std::size_t>(bond->GetAtom2()->GetIndex())] += bond->GetOrder();
    }
    return sums;
}

inline bool Charged(const mkMolecule& molecule) {
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (molecule.GetAtom(i)->m_charge != 0) return true;
    return false;
}

} // namespace samples
