#include "forcefield/perception/ModelCoreMolecule.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "forcefield/perception/PseudoAtomText.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/CoreMoleculeBuilder.h"

namespace {

template <class T> std::vector<T*> Collect(ModelGroup& group, const FilterTemplate<ModelObject>& kind) {
    std::vector<ModelObject*> found;
    group.CollectMatching(found, kind, true, false);
    std::vector<T*> out;
    out.reserve(found.size());
    for (ModelObject* object : found)
        out.push_back(static_cast<T*>(object));
    return out;
}

// The serial-number order of the atoms; equal serial numbers keep the model's order.
bool SerialBefore(const Atom* a, const Atom* b) {
    if (a->GetSerialNumber() != b->GetSerialNumber()) return a->GetSerialNumber() < b->GetSerialNumber();
    return a->GetIndex() < b->GetIndex();
}

// A bond's atoms, the one earlier in serial order first.
std::pair<const Atom*, const Atom*> OrderedEnds(const Bond* bond) {
    const Atom* a = bond->GetAtom1();
    const Atom* b = bond->GetAtom2();
    return SerialBefore(b, a) ? std::make_pair(b, a) : std::make_pair(a, b);
}

int CoreOrderOf(const Bond& bond) {
    if (bond.IsDative()) return kmkOrderDative;
    const int order = bond.GetOrder();
    if (order == 2 || order == 3 || order == 4) return order;
    if (order == 0) return bond.GetBondType() == kBondNotReal ? 5 : 1;
    return 1;
}

// Hydrogens written as atoms are not counted again; a neutral carbon with a heavy neighbour is left to the
// core's implicit hydrogens. -1: no count.
int LabelHydrogenCount(const Atom& atom, int charge, const std::set<const Atom*>& accepted) {
    int hydrogens = 0, written = 0, heavy = 0;
    for (int i = 0; i < atom.GetNumBonds(); ++i) {
        const Atom* other = atom.GetBond(i)->GetOtherAtom(&atom);
        if (other->IsHydrogen()) {
            ++hydrogens;
            if (accepted.count(other)) ++written;
        } else if (other->IsHeavyAtom()) {
            ++heavy;
        }
    }
    if (written == 0 && (!atom.IsCarbon() || heavy == 0 || charge != 0)) return hydrogens;
    return -1;
}

// Whether the atom is bonded to hydrogens only, all of them atoms of the core molecule (a carbene or methyl
// radical, a hydroxyl). Such an atom holds what the model gives it; an atom with heavy neighbours may stand
// for implicit hydrogens the model was not filled with, beside a hydrogen the source wrote (a tritium).
bool BondedToWrittenHydrogensOnly(const Atom& atom, const std::set<const Atom*>& accepted) {
    for (int i = 0; i < atom.GetNumBonds(); ++i) {
        const Atom* other = atom.GetBond(i)->GetOtherAtom(&atom);
        if (!other->IsHydrogen() || !accepted.count(other)) return false;
    }
    return atom.GetNumBonds() > 0;
}

// The model's hydrogen atoms bonded to the atom that the core molecule leaves out (the write takes only some
// atoms): the hydrogens the atom is written with beside those it has as atoms.
int HydrogensLeftOut(const Atom& atom, const std::set<const Atom*>& accepted) {
    int left = 0;
    for (int i = 0; i < atom.GetNumBonds(); ++i) {
        const Atom* other = atom.GetBond(i)->GetOtherAtom(&atom);
        if (other->IsHydrogen() && !accepted.count(other)) ++left;
    }
    return left;
}

// The model holds every hydrogen of an atom whose count the core molecule is given, of an atom bonded to
// hydrogen atoms only and of an atom read with all its hydrogens (`held`: core atom, the hydrogens it has
// beside its hydrogen atoms); where the core's rules would add more (a sulphur radical of three bonds would
// get one, a carbene of two hydrogen atoms two, the carbon of carbon monoxide two), the atom's valence is
// pinned at what the model holds, so that neither the core nor a reader of what is written from it invents
// a hydrogen.
void PinModelValences(mkMolecule& molecule, const std::map<int, int>& held) {
    std::vector<std::pair<int, int>> pins; // atom, valence
    try {
        mkVal* valence = molecule.GetVal();
        if (!valence) return;
        for (int k = 0; k < molecule.GetNA(); ++k) {
            const auto given = held.find(k);
            const int hydrogens = given != held.end() ? given->second : molecule.GetAtom(k)->m_labelHCount;
            if (hydrogens >= 0 && (valence->m_hCounts[static_cast<std::size_t>(k)] >> 4) > hydrogens)
                pins.emplace_back(k, valence->m_bondOrderSum[static_cast<std::size_t>(k)] + hydrogens);
        }
    } catch (const std::exception&) {
        return; // a connection table the core cannot read: left as it is
    }
    if (pins.empty()) return;
    for (const auto& [k, total] : pins)
        molecule.GetAtom(k)->m_valenceOverride = total + 1;
    molecule.InvalidatePerception();
}

// A radical the model's source gave an atom holds only while the atom's bonds leave room for it: an atom
// bonded or given hydrogens since (an edit) is written as what it holds now.
void DropRadicalsPastValence(mkMolecule& molecule) {
    std::vector<int> past;
    try {
        mkVal* valence = molecule.GetVal();
        if (!valence) return;
        for (int k = 0; k < molecule.GetNA(); ++k)
            if (molecule.GetAtom(k)->m_radical != 0 && valence->m_badValence.IsMember(k)) past.push_back(k);
    } catch (const std::exception&) {
        return;
    }
    if (past.empty()) return;
    for (int k : past)
        molecule.GetAtom(k)->m_radical = 0;
    molecule.InvalidatePerception();
}

} // namespace

mkMolecule* BuildGroupCoreMolecule(ViewableModel& model, ModelGroup& group, std::vector<Atom*>& atoms,
                                   std::map<Atom*, int>& numbers, const FilterTemplate<Atom>* predicate) {
    auto molecule = std::make_unique<mkMolecule>();

    std::vector<Atom*> collected = Collect<Atom>(group, IsAtomF(false));
    std::sort(collected.begin(), collected.end(), SerialBefore);
    std::set<const Atom*> accepted;
    for (Atom* atom : collected)
        if (!predicate || predicate->Test(atom)) accepted.insert(atom);
    // Core atoms whose hydrogens the model holds: those bonded to hydrogen atoms only and those read with
    // all their hydrogens, each with the hydrogens it has beside its hydrogen atoms.
    std::map<int, int> held;

    for (Atom* atom : collected) {
        if (!accepted.count(atom)) continue;
        const std::string& symbol = atom->GetSymbol();
        const bool deuterium = symbol == "D";
        const Point3D& p = atom->GetXYZ();
        // A dummy atom that names what a file's atom was (an R-group or list atom, say) is written as that.
        mkAtom* made =
            atom->IsDummy() ? CoreAtomOfPseudoText(atom->GetPseudoAtomText(), p.x, p.y, p.z) : nullptr;
        if (!made)
            made = mkNewAtom(hv::gPeriodicTable->GetAtomicNumber(deuterium ? std::string("H") : symbol), p.x,
                             p.y, p.z);
        const int k = molecule->AppendAtom(made);
        mkAtom& core = *molecule->GetAtom(k);
        if (model.IsAtomSelected(atom, true)) core.AtomFlags |= kmkAtomHighlighted;
        core.m_charge = atom->GetCharge();
        if (!atom->IsHydrogen()) {
            core.m_labelHCount = LabelHydrogenCount(*atom, core.m_charge, accepted);
            if (atom->hydrogensComplete)
                held.emplace(k, HydrogensLeftOut(*atom, accepted));
            else if (BondedToWrittenHydrogensOnly(*atom, accepted))
                held.emplace(k, 0);
        }
        core.m_mass = deuterium ? 2 : atom->GetMassNumber();
        core.m_radical = atom->radical;
        // A configuration the model's source left open stays open: the 3D coordinates do not decide it.
        if (atom->stereoLeftOpen) core.SetNonGSter(kmkSterUnspecified);
        atoms.push_back(atom);
        numbers.emplace(atom, k);
    }

    std::vector<Bond*> bonds = Collect<Bond>(group, IsBondF());
    std::sort(bonds.begin(), bonds.end(), [](const Bond* a, const Bond* b) {
        const auto [a1, a2] = OrderedEnds(a);
        const auto [b1, b2] = OrderedEnds(b);
        if (a1 != b1) return SerialBefore(a1, b1);
        if (a2 != b2) return SerialBefore(a2, b2);
        return a->GetIndex() < b->GetIndex();
    });
    for (Bond* bond : bonds) {
        Atom* first = bond->GetAtom1();
        Atom* second = bond->GetAtom2();
        if (predicate && (!predicate->Test(first) || !predicate->Test(second))) continue;
        const auto one = numbers.find(first), two = numbers.find(second);
        if (one == numbers.end() || two == numbers.end()) continue;
        const int k = molecule->AppendBond(mkNewBond(one->second, two->second, CoreOrderOf(*bond)));
        if (bond->stereoLeftOpen && molecule->GetBond(k))
            molecule->GetBond(k)->SetNonGSter(kmkSterUnspecified);
    }
    DropRadicalsPastValence(*molecule);
    PinModelValences(*molecule, held);
    return molecule.release();
}

void InstallModelCoreMoleculeBuilder() {
    SetCoreMoleculeBuilder(&BuildGroupCoreMolecule);
}
