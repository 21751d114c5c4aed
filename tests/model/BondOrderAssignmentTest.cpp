// Bond orders from atom types and the Kekule structure of delocalised bonds, on typed molecules written by
// tools/samples/bond_order_fixtures.py (RDKit molecules, explicit hydrogens, every bond drawn single) and on
// small hand-built cases, with the installed building atom-type table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ModelSetTestModel.h"
#include "parameters/ParameterSet.h"
#include "tests/support/Budget.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/KekuleSamples.h"

namespace {

struct FixtureAtom {
    std::string symbol;
    std::string type;
};
struct FixtureBond {
    int a, b, order;
};
struct FixtureMolecule {
    std::vector<FixtureAtom> atoms;
    std::vector<FixtureBond> bonds;
};

std::map<std::string, FixtureMolecule> ReadFixtures() {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/bond_orders.tsv");
    std::map<std::string, FixtureMolecule> molecules;
    std::string line, word, name;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields >> word;
        if (word == "molecule") {
            fields >> name;
        } else if (word == "atoms" || word == "bonds") {
            int n = 0;
            fields >> n;
            for (int k = 0; k < n && std::getline(in, line); ++k) {
                std::istringstream row(line);
                int index = 0, charge = 0, arom = 0;
                if (word == "atoms") {
                    FixtureAtom atom;
                    row >> index >> atom.symbol >> charge >> atom.type;
                    for (char& c : atom.type)
                        if (c == '_') c = ' ';
                    molecules[name].atoms.push_back(atom);
                } else {
                    FixtureBond bond{};
                    row >> bond.a >> bond.b >> bond.order >> arom;
                    molecules[name].bonds.push_back(bond);
                }
            }
        }
    }
    return molecules;
}

const std::map<std::string, FixtureMolecule>& Fixtures() {
    static const std::map<std::string, FixtureMolecule> fixtures = ReadFixtures();
    return fixtures;
}

class BondOrders : public ::testing::Test {
protected:
    void SetUp() override { CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr); }
    void TearDown() override { DestroyParameterSet(); }

    const AtomTypeEntry* Type(const std::string& name) {
        const AtomTypeEntry* entry = gBuildingAtomTypeTable->FindByName(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    // Atoms typed by name ("" leaves the atom untyped), numbered from 1, every bond drawn single.
    Atom* AddTyped(TestTable& model, const std::string& symbol, const std::string& type) {
        Atom* atom = model.Add(symbol.c_str(), model.GetNumAtoms() + 1);
        if (!type.empty()) atom->SetAtomType(Type(type));
        return atom;
    }
    // The fixture molecule appended to the model; the index of its first atom.
    int AddFixture(TestTable& model, const std::string& name) {
        const auto it = Fixtures().find(name);
        EXPECT_NE(it, Fixtures().end()) << name;
        const int first = model.GetNumAtoms();
        for (const FixtureAtom& atom : it->second.atoms)
            AddTyped(model, atom.symbol, atom.type);
        for (const FixtureBond& bond : it->second.bonds)
            model.CreateBond(model.GetAtom(first + bond.a), model.GetAtom(first + bond.b));
        return first;
    }
    static void Perceive(TestTable& model) {
        model.AssignBondOrders(false);
        KekulizeDelocalizedBonds(&model);
    }
    static int DoubleBonds(const Atom* atom) {
        int n = 0;
        for (Bond* bond : atom->GetBondList())
            n += bond->GetOrder() == 2 ? 1 : 0;
        return n;
    }
    // Each atom's count of double bonds in RDKit's Kekule form of the fixture.
    static std::vector<int> ExpectedDoubleBonds(const FixtureMolecule& molecule) {
        std::vector<int> counts(molecule.atoms.size(), 0);
        for (const FixtureBond& bond : molecule.bonds)
            if (bond.order == 2) ++counts[bond.a], ++counts[bond.b];
        return counts;
    }
};

// Every atom of the typed molecule ends with as many double bonds as in RDKit's Kekule form: one on each
// atom of a ring system that has a Kekule structure, none on pyrrole-like nitrogens (a ring fusion's too), a
// thiophene's sulphur and saturated atoms. The chain bond between two aromatic rings stays single.
TEST_F(BondOrders, TypedMoleculesGetAKekuleStructureWithOneDoubleBondPerAtom) {
    for (const char* name :
         {"benzene", "naphthalene", "pyrene", "azulene", "pyridine", "indole", "caffeine", "hexatriene",
          "phenylthiophene", "thienylpyrazole", "imidazopyridine", "porphine", "pyrrolopyrrole"}) {
        TestTable model;
        AddFixture(model, name);
        Perceive(model);
        const FixtureMolecule& molecule = Fixtures().at(name);
        const std::vector<int> expected = ExpectedDoubleBonds(molecule);
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(DoubleBonds(model.GetAtom(static_cast<int>(k))), expected[k])
                << name << " atom " << k << " " << molecule.atoms[k].type;
        for (std::size_t k = 0; k < molecule.bonds.size(); ++k) {
            const Bond* bond = model.GetBond(static_cast<int>(k));
            EXPECT_TRUE(bond->GetOrder() == 1 || bond->GetOrder() == 2) << name << " bond " << k;
        }
        for (const Atom* atom : model.GetAtoms())
            EXPECT_EQ(atom->GetFormalCharge(), 0) << name << " atom " << atom->GetIndex();
    }
}

// The charge a delocalised group carries comes back on its atoms from their Kekule bond orders; shared
// evenly it is -0.5 on each oxygen of acetate and nitromethane and -0.2 on each carbon of cyclopentadienide.
TEST_F(BondOrders, ChargesOfDelocalisedGroupsAreRecomputedFromTheKekuleOrders) {
    struct Case {
        const char* name;
        std::vector<int> sharing; // atoms that share the group's charge
        double share;
        std::map<int, int> fixedCharges;
    };
    const Case cases[] = {
        {"acetate", {2, 3}, -0.5, {{1, 0}}},
        {"nitromethane", {2, 3}, -0.5, {{1, 1}}},
        {"cyclopentadienide", {0, 1, 2, 3, 4}, -0.2, {}},
    };
    for (const Case& c : cases) {
        TestTable model;
        AddFixture(model, c.name);
        Perceive(model);
        int total = 0;
        for (int k : c.sharing) {
            const Atom* atom = model.GetAtom(k);
            EXPECT_TRUE(atom->IsFormalChargeSet()) << c.name << " " << k;
            EXPECT_TRUE(atom->GetFormalCharge() == 0 || atom->GetFormalCharge() == -1) << c.name << " " << k;
            total += atom->GetFormalCharge();
        }
        EXPECT_DOUBLE_EQ(static_cast<double>(total) / static_cast<double>(c.sharing.size()), c.share)
            << c.name;
        for (auto [k, charge] : c.fixedCharges)
            EXPECT_EQ(model.GetAtom(k)->GetFormalCharge(), charge) << c.name;
    }
}

struct SmallCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> atoms; // symbol, type ("" untyped)
    std::vector<std::pair<int, int>> bonds;
    std::vector<int> storedOrders; // per bond after the bond-order pass
    std::vector<int> bondTypes;
    std::vector<int> leftOver; // typePiWeight per atom afterwards (empty: not checked)
};

// The pass on its own, bond by bond (stored orders and type codes before any Kekule step).
TEST_F(BondOrders, PiWeightsBecomeDoubleTripleDelocalisedAndSingleBonds) {
    const std::string c2 = "C Alkene", c4 = "C Alkyne", ar = "C Benzene";
    const SmallCase cases[] = {
        {"ethene", {{"C", c2}, {"C", c2}}, {{0, 1}}, {2}, {kBondDouble}, {0, 0}},
        {"ethyne", {{"C", c4}, {"C", c4}}, {{0, 1}}, {3}, {kBondTriple}, {0, 0}},
        {"propene",
         {{"C", "C Alkane"}, {"C", c2}, {"C", c2}},
         {{0, 1}, {1, 2}},
         {1, 2},
         {kBondSingle, kBondDouble},
         {}},
        {"benzene ring",
         {{"C", ar}, {"C", ar}, {"C", ar}, {"C", ar}, {"C", ar}, {"C", ar}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}},
         {2, 2, 2, 2, 2, 2},
         {kBondDelocalized, kBondDelocalized, kBondDelocalized, kBondDelocalized, kBondDelocalized,
          kBondDelocalized},
         {0, 0, 0, 0, 0, 0}},
        {"cyclobutadiene",
         {{"C", c2}, {"C", c2}, {"C", c2}, {"C", c2}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
         {-1, -1, -1, -1},
         {},
         {0, 0, 0, 0}},
        {"weight without typed neighbours", {{"C", c2}, {"C", ""}}, {{0, 1}}, {1}, {kBondSingle}, {2, 0}},
        {"untyped", {{"C", ""}, {"C", ""}}, {{0, 1}}, {1}, {kBondSingle}, {0, 0}},
    };
    for (const SmallCase& c : cases) {
        TestTable model;
        for (const auto& [symbol, type] : c.atoms)
            AddTyped(model, symbol, type);
        for (auto [a, b] : c.bonds)
            model.CreateBond(model.GetAtom(a), model.GetAtom(b));
        EXPECT_EQ(model.AssignBondOrders(false), nullptr);
        if (std::string(c.name) == "cyclobutadiene") {
            // One bond is fixed double, the opposite one follows; the other two end single.
            int doubles = 0;
            for (int k = 0; k < 4; ++k)
                doubles += model.GetBond(k)->GetBondType() == kBondDouble ? 1 : 0;
            EXPECT_EQ(doubles, 2);
            EXPECT_EQ(model.GetBond(0)->GetBondType(), model.GetBond(2)->GetBondType());
            EXPECT_NE(model.GetBond(0)->GetBondType(), model.GetBond(1)->GetBondType());
        } else {
            for (std::size_t k = 0; k < c.storedOrders.size(); ++k) {
                EXPECT_EQ(model.GetBond(static_cast<int>(k))->GetStoredOrder(), c.storedOrders[k])
                    << c.name << " " << k;
                EXPECT_EQ(model.GetBond(static_cast<int>(k))->GetBondType(), c.bondTypes[k])
                    << c.name << " " << k;
            }
        }
        for (std::size_t k = 0; k < c.leftOver.size(); ++k)
            EXPECT_EQ(model.GetAtom(static_cast<int>(k))->typePiWeight, c.leftOver[k]) << c.name << " " << k;
    }
}

// Stored scores: the weights the building code wrote into typePiWeight, not the types', are placed.
TEST_F(BondOrders, StoredScoresOverrideTheTypesWeights) {
    TestTable model;
    Atom* a = AddTyped(model, "C", "C Alkyne");
    Atom* b = AddTyped(model, "C", "C Alkyne");
    model.CreateBond(a, b);
    a->typePiWeight = b->typePiWeight = 2;
    model.AssignBondOrders(true);
    EXPECT_EQ(model.GetBond(0)->GetBondType(), kBondDouble);
}

// A drawn double bond between untyped atoms is not a bond the pass decides: the fallback that marks a
// typed ring delocalised leaves it double.
TEST_F(BondOrders, BondsOfUntypedAtomsKeepTheirDrawnOrder) {
    TestTable model;
    AddFixture(model, "benzene");
    Atom* c1 = AddTyped(model, "C", "");
    Atom* c2 = AddTyped(model, "C", "");
    Bond* drawn = model.CreateBond(c1, c2);
    drawn->SetOrderAndType(2, false, false);
    Bond* triple = model.CreateBond(AddTyped(model, "C", ""), AddTyped(model, "C", ""));
    triple->SetOrderAndType(3, false, false);
    model.CreateBond(model.GetAtom(0), c1);
    Perceive(model);
    EXPECT_EQ(drawn->GetOrder(), 2);
    EXPECT_EQ(drawn->GetBondType(), kBondDouble);
    EXPECT_EQ(triple->GetOrder(), 3);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(DoubleBonds(model.GetAtom(k)), 1) << k;
}

// Benzene's Kekule structure starts at the bond between its first two atoms and alternates around the ring.
TEST_F(BondOrders, BenzeneAlternatesFromItsFirstBond) {
    TestTable model;
    for (int k = 0; k < 6; ++k)
        AddTyped(model, "C", "");
    for (int k = 0; k < 6; ++k) {
        Bond* bond = model.CreateBond(model.GetAtom(k), model.GetAtom((k + 1) % 6));
        bond->SetBondType(kBondDelocalized);
        bond->SetStoredOrder(-1);
    }
    KekulizeDelocalizedBonds(&model);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(model.GetBond(k)->GetStoredOrder(), k % 2 == 0 ? 2 : 1) << k;
        EXPECT_EQ(model.GetBond(k)->GetBondType(), kBondDelocalized);
    }
}

// Drawn delocalised bonds: an exocyclic one (fulvene's) ends double as the system allows; bonds of other
// kinds are left as drawn.
TEST_F(BondOrders, KekuleOrdersOfDrawnDelocalisedBonds) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> delocalised;
        std::vector<std::pair<int, int>> drawnDouble;
        std::vector<int> orders; // of the delocalised bonds, then the drawn ones
    };
    const Case cases[] = {
        {"fulvene", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}}, {}, {1, 2, 1, 2, 1, 2}},
        {"no delocalised bonds", {}, {{0, 1}, {2, 3}}, {2, 2}},
    };
    for (const Case& c : cases) {
        TestTable model;
        for (int k = 0; k < 6; ++k)
            AddTyped(model, "C", "");
        std::vector<Bond*> bonds;
        for (auto [a, b] : c.delocalised) {
            bonds.push_back(model.CreateBond(model.GetAtom(a), model.GetAtom(b)));
            bonds.back()->SetBondType(kBondDelocalized);
            bonds.back()->SetStoredOrder(-1);
        }
        for (auto [a, b] : c.drawnDouble) {
            bonds.push_back(model.CreateBond(model.GetAtom(a), model.GetAtom(b)));
            bonds.back()->SetOrderAndType(2, false, false);
        }
        KekulizeDelocalizedBonds(&model);
        for (std::size_t k = 0; k < bonds.size(); ++k)
            EXPECT_EQ(bonds[k]->GetOrder(), c.orders[k]) << c.name << " " << k;
        if (c.delocalised.empty())
            for (const Atom* atom : model.GetAtoms())
                EXPECT_FALSE(atom->IsFormalChargeSet()) << c.name;
    }
}

// Systems are solved one by one: a cyclopentadienyl radical, which has no Kekule structure, does not
// spoil a pyrene drawn after it (pyrene's inner atoms are the kind of centre the search fixes single when
// its own system is stuck).
TEST_F(BondOrders, ASystemWithoutKekuleStructureLeavesTheOthersAlone) {
    TestTable model;
    for (int k = 0; k < 5; ++k)
        AddTyped(model, "C", "C Benzene");
    for (int k = 0; k < 5; ++k)
        model.CreateBond(model.GetAtom(k), model.GetAtom((k + 1) % 5));
    for (int k = 0; k < 5; ++k)
        model.CreateBond(model.GetAtom(k), AddTyped(model, "H", "H"));
    const int first = AddFixture(model, "pyrene");
    const int second = AddFixture(model, "naphthalene");
    Perceive(model);
    const std::vector<int> pyrene = ExpectedDoubleBonds(Fixtures().at("pyrene"));
    for (std::size_t k = 0; k < pyrene.size(); ++k)
        EXPECT_EQ(DoubleBonds(model.GetAtom(first + static_cast<int>(k))), pyrene[k]) << "pyrene " << k;
    const std::vector<int> naphthalene = ExpectedDoubleBonds(Fixtures().at("naphthalene"));
    for (std::size_t k = 0; k < naphthalene.size(); ++k)
        EXPECT_EQ(DoubleBonds(model.GetAtom(second + static_cast<int>(k))), naphthalene[k])
            << "naphthalene " << k;
}

// A long polyene and a wide fused sheet (a ribbon of 1,000 fused benzene rings, 4,002 carbons with their
// hydrogens) are typed, ordered and given a Kekule structure in one pass each.
TEST_F(BondOrders, LargeConjugatedSystemsGetOneDoubleBondPerCarbon) {
    {
        TestTable model;
        const int n = 4000;
        for (int k = 0; k < n; ++k)
            AddTyped(model, "C", "C Alkene");
        for (int k = 0; k + 1 < n; ++k)
            model.CreateBond(model.GetAtom(k), model.GetAtom(k + 1));
        Perceive(model);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(DoubleBonds(model.GetAtom(k)), 1) << "polyene atom " << k;
        for (int k = 0; k + 1 < n; ++k)
            ASSERT_EQ(model.GetBond(k)->GetOrder(), k % 2 == 0 ? 2 : 1) << k;
    }
    {
        // Polyacene: top row t0..tn, bottom row b0..bn, rungs t_i-b_i.
        TestTable model;
        const int rings = 1000;
        std::vector<Atom*> top, bottom;
        for (int k = 0; k <= rings; ++k)
            top.push_back(AddTyped(model, "C", "C Benzene"));
        for (int k = 0; k <= rings; ++k)
            bottom.push_back(AddTyped(model, "C", "C Benzene"));
        std::vector<Atom*> mid;
        for (int k = 0; k < rings; ++k) {
            Atom* u = AddTyped(model, "C", "C Benzene");
            Atom* d = AddTyped(model, "C", "C Benzene");
            model.CreateBond(top[static_cast<std::size_t>(k)], u);
            model.CreateBond(u, top[static_cast<std::size_t>(k) + 1]);
            model.CreateBond(bottom[static_cast<std::size_t>(k)], d);
            model.CreateBond(d, bottom[static_cast<std::size_t>(k) + 1]);
            mid.push_back(u);
            mid.push_back(d);
        }
        for (int k = 0; k <= rings; ++k)
            model.CreateBond(top[static_cast<std::size_t>(k)], bottom[static_cast<std::size_t>(k)]);
        const int carbons = model.GetNumAtoms();
        for (Atom* atom : mid)
            model.CreateBond(atom, AddTyped(model, "H", "H"));
        for (Atom* end : {top.front(), top.back(), bottom.front(), bottom.back()})
            model.CreateBond(end, AddTyped(model, "H", "H"));
        Perceive(model);
        for (int k = 0; k < carbons; ++k)
            ASSERT_EQ(DoubleBonds(model.GetAtom(k)), 1) << "sheet atom " << k;
    }
}

// Fullerenes and sheets large enough that the backtracking once ran out of steps (C1620 stopped after
// 2,486,000), and a ladder of rings closed by an odd ring (no Kekule structure: every arrangement failed
// only at its far end), are typed, ordered and given their structure in a child under a processor limit:
// one double bond per carbon, or on the ladder per carbon but the centre fixed single.
TEST_F(BondOrders, LargeFrameworksAndAnOddLadderFinishWithinABudget) {
    auto build = [this](TestTable& model, const kekulesample::Framework& f) {
        for (std::size_t k = 0; k < f.xyz.size(); ++k)
            AddTyped(model, "C", "C Benzene");
        for (auto [a, b] : f.bonds)
            model.CreateBond(model.GetAtom(a), model.GetAtom(b));
    };
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    for (const auto& sample : std::vector<std::pair<std::string, kekulesample::Framework>>{
             {"C1620", kekulesample::Fullerene(4)},
             {"C4860", kekulesample::Fullerene(5)},
             {"sheet 40x40", kekulesample::BenzenoidSheet(40, 40)}})
        EXPECT_EQ(testsupport::RunWithin(budget,
                                         [&] {
                                             TestTable model;
                                             build(model, sample.second);
                                             Perceive(model);
                                             for (const Atom* atom : model.GetAtoms())
                                                 if (DoubleBonds(atom) != 1) return false;
                                             return true;
                                         }),
                  "ok")
            << sample.first;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         TestTable model;
                                         const int rungs = 400;
                                         std::vector<Atom*> top, bottom;
                                         for (int k = 0; k < rungs; ++k) {
                                             top.push_back(AddTyped(model, "C", ""));
                                             bottom.push_back(AddTyped(model, "C", ""));
                                         }
                                         auto delocalised = [&](Atom* a, Atom* b) {
                                             Bond* bond = model.CreateBond(a, b);
                                             bond->SetBondType(kBondDelocalized);
                                             bond->SetStoredOrder(-1);
                                         };
                                         for (int k = 0; k < rungs; ++k) {
                                             delocalised(top[static_cast<std::size_t>(k)],
                                                         bottom[static_cast<std::size_t>(k)]);
                                             if (k + 1 < rungs) {
                                                 delocalised(top[static_cast<std::size_t>(k)],
                                                             top[static_cast<std::size_t>(k) + 1]);
                                                 delocalised(bottom[static_cast<std::size_t>(k)],
                                                             bottom[static_cast<std::size_t>(k) + 1]);
                                             }
                                         }
                                         Atom* extra = AddTyped(model, "C", "");
                                         delocalised(top.back(), extra);
                                         delocalised(extra, bottom.back());
                                         KekulizeDelocalizedBonds(&model);
                                         int without = 0;
                                         for (const Atom* atom : model.GetAtoms())
                                             without += DoubleBonds(atom) == 1 ? 0 : 1;
                                         return without == 1;
                                     }),
              "ok");
}

// A system without Kekule structure in which no centre or lone-pair atom can be fixed single is left to
// the backtracking search; one built so that it explodes (a chain of benzene rings joined by delocalised
// bonds and closed by a five-ring: every ring can be arranged two ways, and each arrangement fails only at
// the five-ring) stops with a clear error instead of running on.
TEST_F(BondOrders, AnExplodingKekuleSearchStopsWithAnError) {
    TestTable model;
    auto delocalised = [&](Atom* a, Atom* b) {
        Bond* bond = model.CreateBond(a, b);
        bond->SetBondType(kBondDelocalized);
        bond->SetStoredOrder(-1);
    };
    Atom* previous = nullptr;
    for (int ring = 0; ring <= 60; ++ring) {
        const int size = ring == 60 ? 5 : 6;
        std::vector<Atom*> atoms;
        for (int k = 0; k < size; ++k)
            atoms.push_back(AddTyped(model, "C", ""));
        for (std::size_t k = 0; k < atoms.size(); ++k)
            delocalised(atoms[k], atoms[(k + 1) % atoms.size()]);
        if (previous) delocalised(previous, atoms[0]);
        previous = atoms[3];
    }
    try {
        KekulizeDelocalizedBonds(&model);
        ADD_FAILURE() << "the search should have stopped at its step limit";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Kekule structure search"), std::string::npos)
            << error.what();
    }
}

} // namespace
