/*
 * Carries bond orders, delocalized marks, charges and ring data from a core molecule onto the
 * table it is mapped to. Perceive settles the bond orders first, because the charge sharing that
 * follows recognises its groups by single and double bonds, and then adds the core's own
 * delocalized bonds to the marks. ApplyRingResults is independent of those steps and writes only
 * ring state and ring size. Core numbers without a table atom or bond are passed over.
 */
#include "forcefield/perception/VrtPerception.h"

#include <exception>
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkDekek.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "forcefield/interfaces/VrtConnectionTable.h"
#include "forcefield/perception/VrtMKMolCTMap.h"

namespace {

constexpr int kCoreDelocalizedOrder = 6;
// The processor time the bond-order solver may take, as the core's other callers allow it.
constexpr std::uint32_t kSolverLimitMs = 5000;

bool IsAtom(const VrtAtom* atom, const char* symbol, int charge) {
    return atom->GetSymbol() == symbol && atom->GetFormalCharge() == charge;
}

VrtBond* BondAt(VrtAtom* atom, int i) {
    return atom->GetBond(static_cast<std::size_t>(i));
}

// O- single-bonded to a neutral C or an N+ that carries a neutral =O: both oxygens share the charge. Only the
// first single bond to such a C or N is looked at.
void ShareOxyanionCharge(VrtAtom* oxygen) {
    // The caller has already checked for an O with charge -1. The search stops at the first
    // fitting centre, even if that one turns out to have no double-bonded oxygen.
    VrtBond* toCentre = nullptr;
    VrtAtom* centre = nullptr;
    for (int i = 0; i < oxygen->GetNumBonds() && !centre; ++i) {
        VrtBond* bond = BondAt(oxygen, i);
        VrtAtom* other = bond->GetOtherAtom(oxygen);
        if (bond->GetOrder() == 1 && (IsAtom(other, "C", 0) || IsAtom(other, "N", 1))) {
            toCentre = bond;
            centre = other;
        }
    }
    if (!centre) return;
    for (int i = 0; i < centre->GetNumBonds(); ++i) {
        VrtBond* bond = BondAt(centre, i);
        VrtAtom* other = bond->GetOtherAtom(centre);
        if (bond->GetOrder() == 2 && IsAtom(other, "O", 0)) {
            // The formal -1 and 0 become -0.5 each, so the sum stays -1. A nitrogen centre keeps
            // the +1 it was given before, which leaves a nitro group at 0 in total.
            oxygen->SetPartialCharge(-0.5);
            other->SetPartialCharge(-0.5);
            toCentre->SetDelocalized(true);
            bond->SetDelocalized(true);
            return;
        }
    }
}

// C- between two carbons that each carry a C=C whose ends are bonded: cyclopentadienide, whose five carbons
// share the charge.
void ShareCyclopentadienideCharge(VrtAtom* anion) {
    // For a ring numbered from the anion C1, first collects C2 and C5, second their double-bond
    // partners C3 and C4, and closing is the bond C3-C4.
    std::vector<VrtAtom*> first, second;
    std::vector<VrtBond*> firstBonds, secondBonds;
    for (int i = 0; i < anion->GetNumBonds(); ++i) {
        VrtBond* bond = BondAt(anion, i);
        VrtAtom* other = bond->GetOtherAtom(anion);
        if (bond->GetOrder() == 1 && other->GetSymbol() == "C") {
            first.push_back(other);
            firstBonds.push_back(bond);
        }
    }
    // Exactly two are required: an anion with a third single-bonded carbon is left with its formal
    // charge.
    if (first.size() != 2) return;
    for (VrtAtom* atom : first)
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            VrtBond* bond = BondAt(atom, i);
            VrtAtom* other = bond->GetOtherAtom(atom);
            if (bond->GetOrder() == 2 && other->GetSymbol() == "C") {
                second.push_back(other);
                secondBonds.push_back(bond);
            }
        }
    if (second.size() != 2) return;
    VrtBond* closing = nullptr;
    for (int i = 0; i < second[0]->GetNumBonds() && !closing; ++i)
        if (BondAt(second[0], i)->GetOtherAtom(second[0]) == second[1]) closing = BondAt(second[0], i);
    if (!closing) return;
    // Five times -0.2 keeps the total at -1.
    for (VrtAtom* atom : {anion, first[0], first[1], second[0], second[1]})
        atom->SetPartialCharge(-0.2);
    for (VrtBond* bond : {closing, firstBonds[0], firstBonds[1], secondBonds[0], secondBonds[1]})
        bond->SetDelocalized(true);
}

} // namespace

void VrtPerception::Run() {
    try {
        // If this throws, the ring results are not applied either.
        Perceive();
        ApplyRingResults();
    } catch (const std::exception&) {
    }
}

int VrtPerception::Perceive() {
    mkMolecule& molecule = *ctMap->GetMolecule();
    VrtConnectionTable& table = *ctMap->GetConnectionTable();

    // One bond of order 6 is enough to call the solver. Without any, the table's bond orders are
    // left as they are.
    bool delocalised = false;
    for (int j = 0; j < molecule.GetNB() && !delocalised; ++j)
        delocalised = molecule.GetBond(j)->m_order == kCoreDelocalizedOrder;
    if (delocalised) {
        hvTimeout limit(kSolverLimitMs, false, hvTimer::kProcessTime);
        mkDekekRequest request(molecule, kmkDekek_Default, &limit, false);
        mkDekekulize(request);
        for (int j = 0; j < molecule.GetNB(); ++j) {
            const int order = molecule.GetBond(j)->m_order;
            // The solved orders are read back for all mapped bonds, not just the delocalized ones.
            // An order outside 2 to 4, including a 6 that is still there after solving, is written
            // as a single bond.
            if (VrtBond* bond = ctMap->GetCTBond(j)) bond->SetOrder(order >= 2 && order <= 4 ? order : 1);
        }
    }

    // Old marks are cleared here, after the orders are settled and before the steps below set new
    // ones. The loop runs over the table, so bonds without a core counterpart are cleared too.
    for (int i = 0; i < table.GetNumBonds(); ++i)
        table.GetBond(i)->SetDelocalized(false);
    for (int i = 0; i < table.GetNumAtoms(); ++i) {
        VrtAtom* atom = table.GetAtom(i);
        atom->SetPartialCharge(static_cast<double>(atom->GetFormalCharge()));
    }
    // Sharing needs a pass of its own, since it also writes to neighbours. In a single pass, a
    // carboxylate with O- at index 0 and =O at index 1 would have the -0.5 on atom 1 set back to 0
    // when the loop reached it.
    for (int i = 0; i < table.GetNumAtoms(); ++i) {
        VrtAtom* atom = table.GetAtom(i);
        if (atom->GetFormalCharge() != -1) continue;
        if (atom->GetSymbol() == "O")
            ShareOxyanionCharge(atom);
        else if (atom->GetSymbol() == "C")
            ShareCyclopentadienideCharge(atom);
    }

    // The core's delocalized bonds come on top of the marks set by charge sharing; none is removed
    // here. The set holds core bond numbers, hence the way through the map.
    if (mkPercep* percep = molecule.GetPercep()) {
        const mkSet& bonds = percep->m_bsDelocalized;
        for (int j = bonds.Next(-1); j >= 0; j = bonds.Next(j))
            if (VrtBond* bond = ctMap->GetCTBond(j)) bond->SetDelocalized(true);
    }
    return molecule.GetNB();
}

void VrtPerception::ApplyRingResults() {
    try {
        mkRingInfo* rings = ctMap->GetMolecule()->GetRingInfo();
        if (!rings) return;
        const mkSet ringSet = rings->GetRingSet(kmkRingsPerceived);
        // The ring set gives the rings to visit, and the count check keeps its members within the
        // rings that exist.
        for (int r = ringSet.Next(-1); r >= 0 && r < rings->GetRingCount(); r = ringSet.Next(r)) {
            const mkSet& atoms = rings->GetRingAtoms(r);
            const int size = rings->GetRingSize(r);
            for (int k = atoms.Next(-1); k >= 0; k = atoms.Next(k)) {
                VrtAtom* atom = ctMap->GetCTAtom(k);
                if (!atom) continue;
                atom->SetRingState(1);
                // The smallest ring wins in whatever order the rings come: an atom shared by a
                // five- and a six-membered ring ends with 5. Zero or less counts as not yet set,
                // and a smaller positive size already on the atom stays.
                if (atom->GetRingSize() <= 0 || atom->GetRingSize() > size) atom->SetRingSize(size);
            }
        }
        // Fusion, bridgehead and spiro atoms are gathered in a copy. They must be marked after the
        // loop above, which writes state 1 to ring atoms and would overwrite the 2.
        mkSet junctions = rings->GetFusionAtoms();
        junctions.UniteWith(rings->m_bridgeheadAtoms);
        junctions.UniteWith(rings->m_spiroAtoms);
        for (int k = junctions.Next(-1); k >= 0; k = junctions.Next(k))
            if (VrtAtom* atom = ctMap->GetCTAtom(k)) atom->SetRingState(2);
    } catch (...) {
    }
}
