// Bonds and bond orders of the ligands read from PDB text. A hetero group that no residue template covers
// gets its bonds by distance when no CONECT record bonds it; when all its bonds are single (CONECT records
// that list each bond once, or bonds by distance), its orders and charges come from its geometry, through
// the typing road of structures read from coordinates alone: bond lengths and angles, then a Kekule
// structure for its delocalised bonds. Repeated CONECT entries (a double bond) keep the orders they give.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/AtomTyping.h"
#include "fileio/macromol/PDBReader.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"

namespace {

bool IsWaterName(const std::string& name) {
    for (const char* water : {"HOH", "WAT", "H2O", "DOD", "D2O"})
        if (name == water) return true;
    return false;
}

// The atoms that are direct children of the group.
std::vector<ExAtom*> OwnAtoms(const ExGroup& group) {
    std::vector<ExAtom*> atoms;
    for (ExObject* child : group.Children())
        if (child->GetKind() == kExAtom) atoms.push_back(static_cast<ExAtom*>(child));
    return atoms;
}

void CollectBonds(const ExGroup& group, std::vector<ExBond*>& bonds) {
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExBond)
            bonds.push_back(static_cast<ExBond*>(child));
        else if (child->GetKind() >= kExGroup)
            CollectBonds(*static_cast<ExGroup*>(child), bonds);
    }
}

// Whether the orders are a structure the ligand can have: no atom past the largest valence of its element
// (an N+ or O+ one more), and no ring atom between two double bonds. Geometry
// alone can mislead where hydrogens are missing: a crystal sulphate's sulphur takes three S=O, a ring
// carbon of 1.39 A bonds two.
bool PlausibleOrders(const ViewableModel& scratch) {
    for (const Atom* atom : scratch.GetAtoms()) {
        int sum = 0, doubles = 0;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            const int order = atom->GetBond(b)->GetOrder();
            sum += std::max(order, 1);
            doubles += order == 2;
        }
        if (doubles >= 2 && atom->GetRingSize() > 0) return false;
        const std::string& symbol = atom->GetSymbol();
        const int charge = atom->IsFormalChargeSet() && (symbol == "N" || symbol == "O")
                               ? std::max(atom->GetFormalCharge(), 0)
                               : 0;
        int most = 8;
        if (symbol == "H" || symbol == "F" || symbol == "Cl" || symbol == "Br" || symbol == "I") most = 1;
        if (symbol == "O") most = 2;
        if (symbol == "N" || symbol == "B") most = 3;
        if (symbol == "C" || symbol == "Si") most = 4;
        if (symbol == "P") most = 5;
        if (symbol == "S" || symbol == "Se") most = 6;
        if (sum > most + charge) return false;
    }
    return true;
}

struct Ligand {
    ExGroup* group;
    std::vector<ExAtom*> atoms;
    std::vector<ExBond*> bonds;                             // between two of its atoms
    std::vector<std::pair<ExAtom*, const ExAtom*>> outside; // its atom, the atom outside it bonded to it
};

// The ligand's orders and charges from a scratch model of it, in which each atom outside that is bonded
// to it stands as a hydrogen at that atom's place (it takes a neighbour's place and a single bond). False
// when the typing road refused it or gave orders the ligand cannot have; the ligand is left as read.
bool PerceiveLigandOrders(const Ligand& ligand) {
    ViewableModel scratch;
    std::unordered_map<const ExAtom*, Atom*> made;
    for (ExAtom* atom : ligand.atoms) {
        Atom* a = scratch.CreateAtom();
        a->SetSymbol(hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(atom->Element())));
        a->SetXYZ(atom->XYZ());
        made.emplace(atom, a);
    }
    for (const auto& [atom, other] : ligand.outside) {
        Atom* stand = scratch.CreateAtom();
        stand->SetSymbol("H");
        stand->SetXYZ(other->XYZ());
        scratch.CreateBond(made[atom], stand);
    }
    std::vector<Bond*> bonds;
    for (const ExBond* bond : ligand.bonds)
        bonds.push_back(scratch.CreateBond(made[bond->first], made[bond->second]));
    ModelFileRecord record;
    record.atomCount = scratch.GetNumAtoms();
    record.bondCount = scratch.GetNumBonds();
    record.computeAtomTypes = 1;
    if (TypeRecordAtoms(scratch, record, false, 0, 0) != 0 || !PlausibleOrders(scratch)) return false;
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const int order = bonds[k] ? bonds[k]->GetOrder() : 1;
        if (order >= 1 && order <= 3) ligand.bonds[k]->core.m_order = order;
    }
    // The charges follow the perceived orders, as the bonds do: a charge the file gives beside them (an
    // amidinium's on the N the orders leave single) would count twice. Without hydrogens in the file an
    // atom short of its valence holds hydrogens the file leaves out, not a charge (a pyridine's ring carbon
    // is no carbanion): only the charges no hydrogen explains stay, an atom past its neutral valence (a
    // nitro N+) and a negative partner bonded to it (its O-).
    const bool withHydrogens = std::any_of(ligand.atoms.begin(), ligand.atoms.end(),
                                           [](const ExAtom* atom) { return atom->Element() == 1; });
    auto charge = [](const Atom* a) { return a->IsFormalChargeSet() ? a->GetFormalCharge() : 0; };
    for (ExAtom* atom : ligand.atoms) {
        const Atom* a = made[atom];
        bool kept = withHydrogens || charge(a) > 0;
        for (int b = 0; !kept && charge(a) < 0 && b < a->GetNumBonds(); ++b)
            kept = charge(a->GetBond(b)->GetOtherAtom(a)) > 0;
        atom->core.m_charge = kept ? charge(a) : 0;
    }
    return true;
}

} // namespace

void PDBReader::OrderLigandBonds(ExGroup& root) {
    std::vector<Ligand> ligands;
    std::unordered_map<const ExAtom*, std::size_t> ligandOf;
    auto collect = [&](auto& self, ExGroup& group) -> void {
        for (ExObject* child : group.Children()) {
            if (child->GetKind() < kExGroup) continue;
            auto* g = static_cast<ExGroup*>(child);
            if (g->hetero && !IsWaterName(g->name) && !ResidueTemplateOf(g->name)) {
                std::vector<ExAtom*> atoms = OwnAtoms(*g);
                if (atoms.size() >= 2) {
                    for (ExAtom* atom : atoms)
                        ligandOf.emplace(atom, ligands.size());
                    ligands.push_back({g, std::move(atoms), {}, {}});
                }
            }
            self(self, *g);
        }
    };
    collect(collect, root);
    if (ligands.empty()) return;
    if (!hv::gPeriodicTable) return;
    hv::gPeriodicTable->EnsureLoaded();

    auto sortBonds = [&] {
        for (Ligand& ligand : ligands)
            ligand.bonds.clear(), ligand.outside.clear();
        std::vector<ExBond*> bonds;
        CollectBonds(root, bonds);
        for (ExBond* bond : bonds) {
            const auto first = ligandOf.find(bond->first), second = ligandOf.find(bond->second);
            if (first != ligandOf.end() && second != ligandOf.end() && first->second == second->second) {
                ligands[first->second].bonds.push_back(bond);
                continue;
            }
            if (first != ligandOf.end())
                ligands[first->second].outside.emplace_back(bond->first, bond->second);
            if (second != ligandOf.end())
                ligands[second->second].outside.emplace_back(bond->second, bond->first);
        }
    };
    sortBonds();
    bool bonded = false;
    for (Ligand& ligand : ligands)
        if (ligand.bonds.empty()) {
            ligand.group->BondProximatePass(1.1);
            bonded = true;
        }
    if (bonded) sortBonds();
    // Without the atom-type tables of the start-up the typing road has nothing to go by.
    if (!gBuildingAtomTypeTable) return;
    for (const Ligand& ligand : ligands) {
        if (ligand.bonds.empty()) continue;
        const bool allSingle = std::all_of(ligand.bonds.begin(), ligand.bonds.end(),
                                           [](const ExBond* bond) { return bond->Order() == 1; });
        const bool knownElements = std::all_of(ligand.atoms.begin(), ligand.atoms.end(),
                                               [](const ExAtom* atom) { return atom->Element() > 0; });
        if (!allSingle || !knownElements) continue;
        if (!PerceiveLigandOrders(ligand))
            AddMessage("The bond orders of group " + ligand.group->name + " could not be perceived");
    }
}
