// The bond-order solver: delocalised-order bonds become single and double bonds with the charges and
// radicals the valence states allow; systems that cannot be handled keep order 6; failing systems; the
// valence-state table; on the molecules of rdkit-data drawn with RDKit's aromatic bonds as order 6, every
// system is solved with its charge kept.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkDekek.h"
#include "chemcore/perception/mkPercep.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/TickingClock.h"
#include <sstream>

namespace {

std::string Orders(const mkMolecule& mol) {
    std::string text;
    for (int b = 0; b < mol.GetNB(); ++b)
        text += static_cast<char>('0' + mol.GetBond(b)->m_order);
    return text;
}

// Each atom's double bonds, in atom order.
std::vector<int> DoubleBondsPerAtom(const mkMolecule& mol) {
    std::vector<int> counts(static_cast<std::size_t>(mol.GetNA()), 0);
    for (int b = 0; b < mol.GetNB(); ++b)
        if (mol.GetBond(b)->m_order == 2) {
            ++counts[static_cast<std::size_t>(mol.GetBond(b)->m_iatm1)];
            ++counts[static_cast<std::size_t>(mol.GetBond(b)->m_iatm2)];
        }
    return counts;
}

// Solves one system of the molecule and returns the solver's score.
int ScoreOf(mkMolecule& mol) {
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, true);
    mkDekekSolver solver(request);
    mkErr* errors = nullptr;
    EXPECT_TRUE(solver.SetupSystem(solver.GetBondsToSolve(), errors));
    EXPECT_TRUE(solver.Search());
    return solver.GetScore();
}

} // namespace

TEST(mkDekekTest, ValenceStateTable) {
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    // Carbon's five rows, phosphorus the nitrogen rows and row 9, selenium oxygen's.
    auto rows = [&](int element) {
        std::vector<std::vector<int>> out;
        for (int i = mkDekekStateRange(element).first; i >= 0 && i < mkDekekStateRange(element).second; ++i) {
            const mkDekekState& s = table[static_cast<std::size_t>(i)];
            out.push_back({s.charge, s.radical, s.first, s.second, s.external, s.electrons});
        }
        return out;
    };
    using R = std::vector<std::vector<int>>;
    EXPECT_EQ(rows(6), (R{{0, 0, 1, 1, 2, 0},
                          {0, 0, 1, 2, 1, 1},
                          {0, 1, 1, 1, 1, 1},
                          {-1, 0, 1, 1, 1, 1},
                          {1, 0, 1, 1, 1, 0}}));
    EXPECT_EQ(rows(15), (R{{0, 0, 1, 1, 1, 2},
                           {0, 0, 1, 2, 0, 1},
                           {0, 0, 1, 2, 2, 1},
                           {-1, 0, 1, 1, 0, 2},
                           {1, 0, 1, 2, 1, 1},
                           {1, 1, 1, 1, 1, 1}}));
    EXPECT_EQ(rows(34), rows(8));
    EXPECT_EQ(rows(53), rows(17));
    EXPECT_EQ(rows(83), rows(5));
    EXPECT_EQ(mkDekekStateRange(26), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(mkDekekStateRange(1), (std::pair<int, int>{-1, -1}));
    // Flags follow the fields: nitrogen's first row has two singles, an external bond and is neutral.
    EXPECT_EQ(table[static_cast<std::size_t>(mkDekekStateRange(7).first)].flags,
              0x1u | 0x2u | 0x10u | 0x100u | 0x800u | 0x1000u | 0x4000u);
}

TEST(mkDekekTest, NamedSystems) {
    // Scores worked out by hand (0 is best); kUnchecked for systems only checked for being solved.
    constexpr int kUnchecked = 1;
    struct Case {
        const char* name;
        int score;
    };
    for (const Case& c :
         std::vector<Case>{{"benzene", 0},
                           {"pyridine", 0},
                           {"pyrrole", 0},
                           {"cyclobutadiene", -4},
                           // One charged carbon and no uncharged heteroatom: the charge term's excess.
                           {"tropylium", -1},
                           {"imidazole", kUnchecked},
                           {"pyridinium", kUnchecked},
                           {"tetrazole", kUnchecked},
                           {"porphine", kUnchecked},
                           {"indole", kUnchecked},
                           {"azulene", kUnchecked},
                           {"cyclopentadienide", kUnchecked},
                           {"caffeine", kUnchecked},
                           {"nitrobenzene", kUnchecked}}) {
        const moltable::Molecule& table = perceptiontest::Named(c.name);
        mkMolecule mol;
        perceptiontest::Build(table, mol, true);
        if (std::string(c.name) == "cyclobutadiene")
            for (int b = 0; b < mol.GetNB(); ++b)
                mol.GetBond(b)->m_order = kmkOrderDeloc;
        if (c.score != kUnchecked) {
            mkMolecule scored(mol);
            EXPECT_EQ(ScoreOf(scored), c.score) << c.name;
        }
        mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
        const mkSet before = request.bonds;
        EXPECT_TRUE(mkDekekulize(request)) << c.name;
        EXPECT_TRUE(request.solved) << c.name;
        EXPECT_TRUE(request.bonds.IsEqual(before)) << c.name;
        EXPECT_EQ(Orders(mol).find('6'), std::string::npos) << c.name;
        int chargeIn = 0, chargeOut = 0, hIn = 0, hOut = 0;
        for (int a = 0; a < mol.GetNA(); ++a) {
            chargeIn += table.atoms.Int(static_cast<std::size_t>(a), "charge");
            chargeOut += mol.GetAtom(a)->m_charge;
            hIn += table.atoms.Int(static_cast<std::size_t>(a), "hcount");
            hOut += mol.GetVal()->GetImplicitHCount(a);
            EXPECT_EQ(mol.GetAtom(a)->m_radical, 0) << c.name;
            EXPECT_EQ(mol.GetAtom(a)->m_labelHCount, -1) << c.name;
        }
        EXPECT_EQ(chargeOut, chargeIn) << c.name;
        EXPECT_EQ(hOut, hIn) << c.name;
    }
    // Benzene alternates: every carbon one double bond.
    mkMolecule benzene = minismiles::Molecule("c1ccccc1");
    mkDekekRequest request(benzene, kmkDekek_Default, nullptr, false);
    EXPECT_TRUE(mkDekekulize(request));
    EXPECT_EQ(DoubleBondsPerAtom(benzene), std::vector<int>(6, 1));
}

TEST(mkDekekTest, NothingToSolve) {
    mkMolecule mol = minismiles::Molecule("C1=CC=CC=C1");
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
    EXPECT_TRUE(mkDekekulize(request));
    EXPECT_FALSE(request.solved);
    EXPECT_EQ(Orders(mol), "212121");
    EXPECT_EQ(request.bonds.Count(), 6);
}

TEST(mkDekekTest, UnsupportedAtomsKeepTheirBonds) {
    // The iron ring cannot be handled: the iron's bonds and the ring bonds chained to them through the
    // first atoms of the bonds (when those have two ring bonds) are taken out; the bond left over touches
    // them and fails with its illegal external order; the separate benzene ring is solved.
    mkMolecule mol = minismiles::Molecule("c1cc:[Fe]:cc1.c1ccccc1");
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
    {
        mkDekekSolver solver(request);
        EXPECT_EQ(SetMembers(solver.GetCantHandle()), (std::vector<int>{0, 1, 2, 3, 5}));
    }
    EXPECT_FALSE(mkDekekulize(request));
    EXPECT_TRUE(request.solved);
    EXPECT_EQ(Orders(mol).substr(0, 6), "666666");
    EXPECT_EQ(Orders(mol).substr(6).find('6'), std::string::npos);

    // A dummy atom bonded to a metal: its system is left alone unless the mode says otherwise.
    for (bool remove : {false, true}) {
        mkMolecule m = minismiles::Molecule("c1ccccc1.[Fe]");
        const int d = m.AddDelocSystem(SetOf({0, 1, 2, 3, 4, 5}, 6), 0, kmkErrDest_Throw);
        m.AppendBond(mkNewBond(d, 6, 1));
        mkDekekRequest r(m, kmkDekek_Default | (remove ? kmkDekek_RemoveMuBondingDelreps : 0), nullptr,
                         false);
        mkDekekulize(r);
        EXPECT_EQ(Orders(m).substr(0, 6) == "666666", !remove) << remove;
    }
}

TEST(mkDekekTest, FailingSystems) {
    // A system with a dative external bond fails; the other system is still solved, unless one failure
    // fails all, which puts the molecule back as it was.
    for (bool all : {false, true}) {
        mkMolecule mol = minismiles::Molecule("c1ccccc1.c1ccccc1N");
        mol.GetBond(mol.GetNB() - 1)->m_order = kmkOrderDative;
        const std::string before = Orders(mol);
        mkDekekRequest request(mol, kmkDekek_Default | (all ? kmkDekek_FailWithOne_FailWithAll : 0), nullptr,
                               false);
        EXPECT_FALSE(mkDekekulize(request));
        EXPECT_TRUE(request.failed);
        if (all) {
            EXPECT_EQ(Orders(mol), before);
            EXPECT_FALSE(request.solved);
            EXPECT_TRUE(request.bonds.IsEmpty());
        } else {
            EXPECT_EQ(Orders(mol).substr(0, 6).find('6'), std::string::npos);
            EXPECT_EQ(Orders(mol).substr(6, 6), "666666");
        }
    }
    // The setup names the illegal bond.
    mkMolecule mol = minismiles::Molecule("c1ccccc1N");
    mol.GetBond(6)->m_order = kmkOrderDative;
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, true);
    mkDekekSolver solver(request);
    mkErr* errors = nullptr;
    EXPECT_FALSE(solver.SetupSystem(solver.GetBondsToSolve(), errors));
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->m_message, "System has illegal external bond type (bond 6 has type \"Dative>\")");
    mkDeleteError(&errors);
}

TEST(mkDekekTest, TimeLimitAndTrace) {
    // Every reading of the fake clock moves it past the limit: the search stops at its first step, the
    // system fails with nothing found and the request says that the time ran out.
    TickingCpuSource ticking(10);
    compat::clock::ScopedSource scope(ticking);
    mkMolecule mol = minismiles::Molecule("c1ccc2ccccc2c1");
    hvTimeout limit(5, false, hvTimer::kProcessTime);
    mkDekekRequest request(mol, kmkDekek_Default, &limit, false);
    EXPECT_FALSE(mkDekekulize(request));
    EXPECT_TRUE(request.timedOut);
    EXPECT_TRUE(request.failed);
    EXPECT_EQ(Orders(mol), std::string(11, '6'));

    // The trace goes to the core output.
    std::stringstream text;
    mkCoreOutput().Attach(text.rdbuf());
    mkMolecule benzene = minismiles::Molecule("c1ccccc1");
    mkDekekRequest traced(benzene, kmkDekek_Default, nullptr, false);
    traced.trace = 1;
    EXPECT_TRUE(mkDekekulize(traced));
    mkCoreOutput().Attach(std::cerr.rdbuf());
    EXPECT_NE(text.str().find("Mode = kmkDekek_DoNotCreateCharges"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Timeout = <none>"), std::string::npos);
    EXPECT_NE(text.str().find("Found solution to current system (score = 0; #passes = "), std::string::npos);
    EXPECT_NE(text.str().find("Complete"), std::string::npos);
}

// RDKit's aromatic bonds drawn as order 6: every molecule RDKit kekulised is solved, no order 6 is left,
// the charges stay (only the listed molecule moves one within its system) and the hydrogens add up to
// RDKit's counts.
TEST(mkDekekTest, KekulisesWhereRdkitDoes) {
    const std::map<std::string, std::string> moved = {
        {"Projects/DbCLI/testData/pubchem.200.sdf:152",
         "furoxan: the positive charge goes to the ring oxygen, a resonance form of equal score"}};
    int solved = 0;
    for (const moltable::Molecule& table : perceptiontest::RingData()) {
        mkMolecule mol;
        perceptiontest::Build(table, mol, true);
        mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
        ASSERT_TRUE(mkDekekulize(request)) << table.name;
        EXPECT_EQ(Orders(mol).find('6'), std::string::npos) << table.name;
        int chargeIn = 0, chargeOut = 0, hIn = 0, hOut = 0;
        bool same = true;
        for (int a = 0; a < mol.GetNA(); ++a) {
            const auto ia = static_cast<std::size_t>(a);
            chargeIn += table.atoms.Int(ia, "charge");
            chargeOut += mol.GetAtom(a)->m_charge;
            hIn += table.atoms.Int(ia, "hcount");
            hOut += mol.GetVal()->GetImplicitHCount(a);
            same = same && mol.GetAtom(a)->m_charge == table.atoms.Int(ia, "charge");
        }
        EXPECT_EQ(chargeOut, chargeIn) << table.name;
        EXPECT_EQ(hOut, hIn) << table.name;
        EXPECT_EQ(same, moved.count(table.source) == 0) << table.name << " " << table.source;
        ++solved;
    }
    EXPECT_EQ(solved, 2092);
}
