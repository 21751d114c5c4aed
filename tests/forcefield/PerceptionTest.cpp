// The chemistry core's perception carried back onto connection tables and into the model: Kekule orders,
// delocalised marks, shared charges, rings and junctions as RDKit finds them, and the model's perceive
// operation with its flag, its bond preparation and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "forcefield/perception/ModelListTable.h"
#include "forcefield/perception/ModelPerceptionService.h"
#include "forcefield/perception/VrtMKMolConverter.h"
#include "forcefield/perception/VrtPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/LCETestModel.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/support/MoleculeTable.h"

namespace {

using samples::AddAtom;
using samples::AddBond;

class PerceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv::gPeriodicTable->EnsureLoaded();
        InstallCorePerceptionBridge();
    }
    void TearDown() override { SetModelPerceptionBridge(nullptr); }
};

// A ring of carbons; `delocalised` draws its bonds delocalised without an order, else alternating from a
// double bond.
std::vector<Atom*> CarbonRing(ViewableModel& model, int size, bool delocalised,
                              std::vector<Bond*>* bonds = nullptr) {
    std::vector<Atom*> ring;
    for (int i = 0; i < size; ++i) {
        const double a = 2 * M_PI * i / size;
        ring.push_back(AddAtom(model, "C", 1.4 * std::cos(a), 1.4 * std::sin(a), 0));
    }
    for (int i = 0; i < size; ++i) {
        Bond* b = AddBond(model, ring[i], ring[(i + 1) % size], delocalised ? -1 : (i % 2 == 0 ? 2 : 1),
                          delocalised);
        if (bonds) bonds->push_back(b);
    }
    return ring;
}

int DoubleBonds(const Atom* atom) {
    int n = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i)
        n += atom->GetBond(i)->GetOrder() == 2;
    return n;
}

void RunPerceive(ViewableModel& model) {
    ModelListTable table(model);
    VrtMKMolConverter converter(&table);
    VrtPerception(&converter).Perceive();
}

TEST_F(PerceptionTest, RingsJunctionsBridgeheadsAndSpiroAtomsAsRdkitFindsThem) {
    // naphthalene, decalin, spiro[4.5]decane, norbornane, adamantane, indole
    const auto tables = moltable::LoadFile(moltable::DataFile("perception_rings.tsv"));
    ASSERT_EQ(tables.size(), 6u);
    for (const moltable::Molecule& t : tables) {
        mkMolecule core;
        moltable::Build(t, core);
        ViewableModel model;
        samples::AddMolecule(model, core);
        const std::vector<int> sizes = t.Ints("ring_size"), junctions = t.Ints("junctions");
        ASSERT_EQ(sizes.size(), static_cast<std::size_t>(model.GetNumAtoms())) << t.name;
        GetModelPerceptionBridge().PerceiveForTyping(model);
        for (int i = 0; i < model.GetNumAtoms(); ++i) {
            const Atom* atom = model.GetAtom(i);
            const bool junction = std::count(junctions.begin(), junctions.end(), i) != 0;
            EXPECT_EQ(atom->GetRingSize(), sizes[i]) << t.name << " atom " << i;
            EXPECT_EQ(atom->GetRingState(), junction ? 2 : sizes[i] ? 1 : 0) << t.name << " atom " << i;
        }
        // The ring pass alone (the XML model reader's) gives the same marks on a fresh copy.
        ViewableModel again;
        samples::AddMolecule(again, core);
        GetModelPerceptionBridge().ApplyPerception(again);
        for (int i = 0; i < again.GetNumAtoms(); ++i)
            EXPECT_EQ(again.GetAtom(i)->GetRingState(), model.GetAtom(i)->GetRingState())
                << t.name << " " << i;
    }
}

TEST_F(PerceptionTest, KekuleOrdersAndDelocalisedMarksComeFromTheCore) {
    // Benzene drawn delocalised: orders alternate, every bond ends delocalised.
    ViewableModel benzene;
    std::vector<Bond*> ring;
    const std::vector<Atom*> atoms = CarbonRing(benzene, 6, true, &ring);
    RunPerceive(benzene);
    for (const Atom* a : atoms)
        EXPECT_EQ(DoubleBonds(a), 1);
    for (Bond* b : ring)
        EXPECT_TRUE(b->IsDelocalized());

    // Without delocalised core bonds nothing is solved, but every mark is rebuilt: the Kekule ring becomes
    // delocalised, a wrongly marked chain bond loses its mark, and the orders stay.
    ViewableModel drawn;
    std::vector<Bond*> kekule;
    const std::vector<Atom*> r = CarbonRing(drawn, 6, false, &kekule);
    Atom* methyl = AddAtom(drawn, "C", 3, 0, 0);
    Bond* chain = AddBond(drawn, r[0], methyl, 1);
    chain->SetDelocalized(true);
    RunPerceive(drawn);
    for (std::size_t i = 0; i < kekule.size(); ++i) {
        EXPECT_TRUE(kekule[i]->IsDelocalized()) << i;
        EXPECT_EQ(kekule[i]->GetOrder(), i % 2 == 0 ? 2 : 1) << i;
    }
    EXPECT_FALSE(chain->IsDelocalized());
    EXPECT_EQ(chain->GetOrder(), 1);
}

// A model of many ring shapes with chains, side chains and lone pairs around them: a chain of 70 atoms
// carrying eleven phenyl rings and a 14-ring on tails and a proline-like ring through the chain (one piece
// with more rings than a small system, so the exhaustive search runs), an indole on a tail, spiro[4.5]decane
// and norbornane with branches, a 20-ring with a tail, two rings joined by a long path, a lone pair on a ring
// atom and one on a chain end, biphenyl, a 30-ring with a fused five-ring, a ring-free chain and loose atoms.
void BuildRingShapes(ViewableModel& model) {
    auto ring = [&](Atom* from, int size) {
        std::vector<Atom*> atoms;
        for (int i = 0; i < size; ++i)
            atoms.push_back(AddAtom(model, "C", i, size, 0));
        for (int i = 0; i < size; ++i)
            AddBond(model, atoms[i], atoms[(i + 1) % size]);
        if (from) AddBond(model, from, atoms[0]);
        return atoms;
    };
    auto chain = [&](Atom* from, int length, const char* symbol = "C") {
        std::vector<Atom*> atoms;
        for (int i = 0; i < length; ++i) {
            atoms.push_back(AddAtom(model, symbol, i, 0, 1));
            if (i > 0) AddBond(model, atoms[i - 1], atoms[i]);
        }
        if (from && !atoms.empty()) AddBond(model, from, atoms[0]);
        return atoms;
    };
    const std::vector<Atom*> backbone = chain(nullptr, 70, "N");
    for (int i = 3; i < 66; i += 6)
        ring(chain(backbone[static_cast<std::size_t>(i)], 2).back(), 6);
    AddBond(model, backbone[40], chain(backbone[43], 1).back()); // a five-ring through the chain
    ring(chain(backbone[50], 2).back(), 14);                     // a macrocycle among the small rings
    chain(backbone[20], 4);
    // indole: a six-ring fused to a five-ring, on a tail
    const std::vector<Atom*> six = ring(chain(backbone[68], 1).back(), 6);
    const std::vector<Atom*> five = chain(six[2], 3);
    AddBond(model, five.back(), six[3]);
    // spiro[4.5]decane with a methyl on each ring
    const std::vector<Atom*> spiro = ring(nullptr, 6);
    const std::vector<Atom*> other = chain(spiro[0], 4);
    AddBond(model, other.back(), spiro[0]);
    chain(spiro[3], 1);
    chain(other[1], 2);
    // norbornane with a tail
    const std::vector<Atom*> nor = ring(nullptr, 6);
    AddBond(model, chain(nor[0], 1).back(), nor[3]);
    chain(nor[4], 3);
    ring(chain(ring(nullptr, 20)[5], 1).back(), 5);
    const std::vector<Atom*> left = ring(nullptr, 5);
    const std::vector<Atom*> path = chain(left[2], 12);
    ring(path.back(), 7);
    chain(path[6], 3);
    // two six-rings joined by one bond, and a 30-ring with a five-ring fused on one of its bonds
    const std::vector<Atom*> biphenyl = ring(nullptr, 6);
    ring(biphenyl[0], 6);
    const std::vector<Atom*> macrocycle = ring(nullptr, 30);
    AddBond(model, chain(macrocycle[10], 3).back(), macrocycle[11]);
    AddBond(model, left[0], AddAtom(model, "Lp", 0, 0, 2));
    AddBond(model, backbone.back(), AddAtom(model, "Lp", 0, 0, 3));
    chain(nullptr, 8);
    AddAtom(model, "O");
    AddAtom(model, "Na");
}

// The ring pass the XML model reader runs leaves out the chains and side chains and splits the rest at the
// bonds on no ring before the ring search, marks plain rings itself, and marks every atom as the same pass
// over the whole set does (the indole here is searched alone, not with the eleven rings around it).
TEST_F(PerceptionTest, TheRingPassMarksAtomsAsOverTheWholeSet) {
    ViewableModel whole, pass;
    BuildRingShapes(whole);
    BuildRingShapes(pass);
    ModelListTable table(whole);
    GetModelPerceptionBridge().PerceiveTable(table, false);
    GetModelPerceptionBridge().ApplyPerception(pass);
    ASSERT_EQ(pass.GetNumAtoms(), whole.GetNumAtoms());
    int inRings = 0, junctions = 0;
    for (int i = 0; i < whole.GetNumAtoms(); ++i) {
        EXPECT_EQ(pass.GetAtom(i)->GetRingState(), whole.GetAtom(i)->GetRingState()) << "atom " << i;
        EXPECT_EQ(pass.GetAtom(i)->GetRingSize(), whole.GetAtom(i)->GetRingSize()) << "atom " << i;
        inRings += whole.GetAtom(i)->GetRingState() != 0;
        junctions += whole.GetAtom(i)->GetRingState() == 2;
    }
    // 11 x 6 + 14 + 5 + 9 + 10 + 7 + 25 + 12 + 12 + 33 ring atoms; junctions: the indole's two, the spiro
    // atom, norbornane's bridgeheads and the two atoms the macrocycle shares with its five-ring.
    EXPECT_EQ(inRings, 66 + 14 + 5 + 9 + 10 + 7 + 25 + 12 + 12 + 33);
    EXPECT_EQ(junctions, 7);
}

// A free-standing table (an environment pattern of the typer by local environments) gets its ring marks from
// the installed bridge, and with `perceive` its delocalised bonds solved as well.
TEST_F(PerceptionTest, AFreeStandingTableGetsRingMarksAndOnRequestOrders) {
    LCETestModel pattern; // cyclopentane with a methyl
    for (int i = 0; i < 6; ++i)
        pattern.Add("C");
    for (int i = 0; i < 5; ++i)
        pattern.Join(i, (i + 1) % 5);
    pattern.Join(0, 5);
    GetModelPerceptionBridge().PerceiveTable(pattern, false);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pattern.GetAtom(i)->GetRingSize(), 5) << i;
        EXPECT_EQ(pattern.GetAtom(i)->GetRingState(), 1) << i;
    }
    EXPECT_EQ(pattern.GetAtom(5)->GetRingState(), 0);

    LCETestModel ring; // a benzene ring drawn delocalised, without orders
    for (int i = 0; i < 6; ++i)
        ring.Add("C");
    for (int i = 0; i < 6; ++i)
        ring.Join(i, (i + 1) % 6, -1, true);
    GetModelPerceptionBridge().PerceiveTable(ring, true);
    int doubles = 0;
    for (int i = 0; i < 6; ++i) {
        doubles += ring.GetBond(i)->GetOrder() == 2;
        EXPECT_TRUE(ring.GetBond(i)->IsDelocalized()) << i;
        EXPECT_EQ(ring.GetAtom(i)->GetRingSize(), 6) << i;
    }
    EXPECT_EQ(doubles, 3);
}

TEST_F(PerceptionTest, AnionChargesAreSharedOverCarboxylateNitroAndCyclopentadienide) {
    // The partial charges of the atoms and the delocalised marks of the bonds, in model order.
    auto charges = [](const ViewableModel& m) {
        std::vector<double> out;
        for (const Atom* a : m.GetAtoms())
            out.push_back(a->GetPartialCharge());
        return out;
    };
    auto marks = [](const ViewableModel& m) {
        std::vector<bool> out;
        for (const Bond* b : m.GetBonds())
            out.push_back(b->IsDelocalized());
        return out;
    };
    { // acetate: CH3-C(=O)-O-
        ViewableModel m;
        Atom *c = AddAtom(m, "C"), *co = AddAtom(m, "C", 1.5), *o1 = AddAtom(m, "O", 2, 1),
             *o2 = AddAtom(m, "O", 2, -1);
        o2->SetFormalCharge(-1);
        AddBond(m, c, co);
        AddBond(m, co, o1, 2);
        AddBond(m, co, o2);
        RunPerceive(m);
        EXPECT_EQ(charges(m), (std::vector<double>{0, 0, -0.5, -0.5}));
        EXPECT_EQ(marks(m), (std::vector<bool>{false, true, true}));
    }
    { // nitromethane drawn O-, N+, =O
        ViewableModel m;
        Atom *c = AddAtom(m, "C"), *n = AddAtom(m, "N", 1.5), *o1 = AddAtom(m, "O", 2, 1),
             *o2 = AddAtom(m, "O", 2, -1);
        n->SetFormalCharge(1);
        o1->SetFormalCharge(-1);
        AddBond(m, c, n);
        AddBond(m, n, o1);
        AddBond(m, n, o2, 2);
        RunPerceive(m);
        EXPECT_EQ(charges(m), (std::vector<double>{0, 1, -0.5, -0.5}));
        EXPECT_EQ(marks(m), (std::vector<bool>{false, true, true}));
    }
    { // methoxide keeps its charge; so does an O- whose first single-bonded carbon has no =O even when a
        // second neighbour would qualify
        ViewableModel m;
        Atom *c = AddAtom(m, "C"), *o = AddAtom(m, "O", 1.4);
        o->SetFormalCharge(-1);
        AddBond(m, c, o);
        RunPerceive(m);
        EXPECT_EQ(charges(m), (std::vector<double>{0, -1}));
        ViewableModel two;
        Atom *ox = AddAtom(two, "O"), *plain = AddAtom(two, "C", -1.4), *acyl = AddAtom(two, "C", 1.4),
             *keto = AddAtom(two, "O", 2, 1);
        ox->SetFormalCharge(-1);
        AddBond(two, ox, plain);
        AddBond(two, ox, acyl);
        AddBond(two, acyl, keto, 2);
        RunPerceive(two);
        EXPECT_EQ(charges(two), (std::vector<double>{-1, 0, 0, 0}));
    }
    { // cyclopentadienide: five carbons at -0.2, five ring bonds delocalised
        ViewableModel m;
        std::vector<Bond*> bonds;
        std::vector<Atom*> ring;
        for (int i = 0; i < 5; ++i)
            ring.push_back(AddAtom(m, "C", std::cos(2 * M_PI * i / 5), std::sin(2 * M_PI * i / 5)));
        ring[0]->SetFormalCharge(-1);
        const int orders[] = {1, 2, 1, 2, 1};
        for (int i = 0; i < 5; ++i)
            bonds.push_back(AddBond(m, ring[i], ring[(i + 1) % 5], orders[i]));
        RunPerceive(m);
        for (const Atom* a : ring)
            EXPECT_DOUBLE_EQ(a->GetPartialCharge(), -0.2);
        for (const Bond* b : bonds)
            EXPECT_TRUE(b->IsDelocalized());
    }
}

TEST_F(PerceptionTest, TheModelIsPerceivedOnlyWhenMarkedAndPreparesItsBondsFirst) {
    ViewableModel model;
    const std::vector<Atom*> ring = CarbonRing(model, 6, true);
    Atom* c = AddAtom(model, "C", 3, 0, 0);
    Atom* dummy = AddAtom(model, "Du", 4, 0, 0);
    Bond* zero = model.CreateBond(ring[0], c);
    zero->SetStoredOrder(0);
    zero->SetBondType(kBondZeroOrder);
    Bond* toDummy = AddBond(model, c, dummy, 1);
    samples::FinishModel(model);

    bool changed = true;
    model.m_perceptionNeeded = false;
    EXPECT_EQ(model.Perceive(&changed), nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(zero->GetBondType(), kBondZeroOrder) << "nothing happens while the model is not marked";

    model.m_perceptionNeeded = true;
    EXPECT_EQ(model.Perceive(&changed), nullptr);
    EXPECT_FALSE(model.m_perceptionNeeded);
    EXPECT_TRUE(changed) << "the delocalised ring bonds got Kekule orders";
    EXPECT_EQ(zero->GetStoredOrder(), 1);
    EXPECT_EQ(zero->GetBondType(), kBondSingle);
    EXPECT_EQ(toDummy->GetStoredOrder(), 0);
    EXPECT_EQ(toDummy->GetBondType(), kBondZeroOrder);
    for (const Atom* a : ring)
        EXPECT_EQ(DoubleBonds(a), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(model.GetBond(i)->IsDelocalized()) << i;

    model.m_perceptionNeeded = true;
    model.Perceive(&changed);
    EXPECT_FALSE(changed) << "a second perception changes no order";
}

// A perception whose step fails, as one does when a table it needs cannot be read.
class FailingBridge : public CorePerceptionBridge {
public:
    Atom* Perceive(ConnectionTable& model, bool* changed) override {
        model.m_perceptionNeeded = false;
        ++calls;
        (void)changed;
        throw std::runtime_error("Cannot open data file: /nowhere/MM2 Atom Types.xml");
    }
    int calls = 0;
};

TEST_F(PerceptionTest, AFailedPerceptionIsReportedOnceAndAskedForAgain) {
    static std::vector<std::string> reports;
    reports.clear();
    SetTableFailureReporter([](const std::string& message) { reports.push_back(message); });
    ForgetReportedTableFailures();
    FailingBridge failing;
    SetModelPerceptionBridge(&failing);
    ViewableModel model;
    CarbonRing(model, 6, true);
    model.m_perceptionNeeded = true;
    EXPECT_THROW(model.Perceive(nullptr), std::runtime_error) << "a bare Perceive lets the error pass";
    EXPECT_TRUE(model.m_perceptionNeeded) << "the mark is set again";
    EXPECT_EQ(model.PerceiveModel(), 0);
    EXPECT_EQ(model.PerceiveModel(), 0);
    EXPECT_EQ(failing.calls, 3);
    EXPECT_TRUE(model.m_perceptionNeeded);
    ASSERT_EQ(reports.size(), 1u) << "reported once";
    EXPECT_EQ(reports[0], "Cannot open data file: /nowhere/MM2 Atom Types.xml");
    SetTableFailureReporter(nullptr);
    ForgetReportedTableFailures();
}

} // namespace
