// The cost of the bond-order solver on large frameworks: fullerenes up to C540 and benzenoid sheets solve
// within a generous processor-time budget, each atom with one double bond, and the search takes a number of
// steps in proportion to its actions (it once walked every Kekulé structure of a fullerene, whose rings
// never all score well, and backtracked through dead branches on sheets).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkDekek.h"
#include "hvutil/mkPerfectMatching.h"
#include "tests/support/Budget.h"
#include "tests/support/KekuleSamples.h"

namespace {

// Whether the graph has a perfect matching that holds every forced edge and no excluded one, by trying
// every partner of the lowest vertex left.
bool BruteForcePerfect(int n, const std::vector<std::pair<int, int>>& edges,
                       const std::vector<int>& decided) {
    std::vector<char> covered(static_cast<std::size_t>(n), 0);
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (decided[e] == 2) {
            for (int v : {edges[e].first, edges[e].second}) {
                if (covered[static_cast<std::size_t>(v)]) return false;
                covered[static_cast<std::size_t>(v)] = 1;
            }
        }
    auto search = [&](auto&& self) -> bool {
        int v = 0;
        while (v < n && covered[static_cast<std::size_t>(v)])
            ++v;
        if (v == n) return true;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (decided[e] != 0) continue;
            const auto [a, b] = edges[e];
            const int w = a == v ? b : b == v ? a : -1;
            if (w < 0 || covered[static_cast<std::size_t>(w)]) continue;
            covered[static_cast<std::size_t>(v)] = covered[static_cast<std::size_t>(w)] = 1;
            const bool found = self(self);
            covered[static_cast<std::size_t>(v)] = covered[static_cast<std::size_t>(w)] = 0;
            if (found) return true;
        }
        return false;
    };
    return search(search);
}

// Random graphs with odd cycles, decided edge by edge in a random order, each decision asked of the
// matching and of a brute-force search, with undos between: both always agree.
TEST(mkDekekBoundsTest, MatchingAnswersAsABruteForceSearch) {
    std::mt19937 random(11);
    int refused = 0, taken = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 * static_cast<int>(2 + random() % 5);
        std::vector<std::pair<int, int>> edges;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (random() % 100 < 45) edges.emplace_back(a, b);
        mkPerfectMatching matching;
        matching.Reset(n);
        for (std::size_t e = 0; e < edges.size(); ++e)
            matching.AddEdge(static_cast<int>(e), edges[e].first, edges[e].second);
        std::vector<int> decided(edges.size(), 0); // 0 open, 1 excluded, 2 forced
        ASSERT_EQ(matching.Complete(), BruteForcePerfect(n, edges, decided)) << "trial " << trial;
        if (!BruteForcePerfect(n, edges, decided)) continue;
        std::vector<std::size_t> order(edges.size());
        for (std::size_t e = 0; e < order.size(); ++e)
            order[e] = e;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::size_t> made;
        for (std::size_t e : order) {
            const int kind = random() % 2 ? 2 : 1;
            decided[e] = kind;
            const bool possible = BruteForcePerfect(n, edges, decided);
            const bool answer =
                kind == 2 ? matching.Force(static_cast<int>(e)) : matching.Exclude(static_cast<int>(e));
            ASSERT_EQ(answer, possible) << "trial " << trial << " edge " << e;
            (answer ? taken : refused) += 1;
            if (!answer) {
                // The other order, which must then be possible.
                decided[e] = 3 - kind;
                ASSERT_TRUE(kind == 2 ? matching.Exclude(static_cast<int>(e))
                                      : matching.Force(static_cast<int>(e)));
            }
            made.push_back(e);
            if (random() % 4 == 0) {
                matching.Undo();
                decided[made.back()] = 0;
                made.pop_back();
            }
        }
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(taken, 1000);
}

TEST(mkDekekBoundsTest, SampleFrameworksHaveTheirShapes) {
    struct Case {
        kekulesample::Framework framework;
        std::size_t atoms, bonds, pentagons, hexagons;
    };
    const Case cases[] = {
        {kekulesample::Fullerene(0), 20, 30, 12, 0},
        {kekulesample::Fullerene(1), 60, 90, 12, 20},
        {kekulesample::Fullerene(2), 180, 270, 12, 80},
        {kekulesample::Fullerene(3), 540, 810, 12, 260},
        {kekulesample::BenzenoidSheet(2, 1), 10, 11, 0, 0},
        {kekulesample::BenzenoidSheet(20, 20), 880, 1279, 0, 0},
    };
    for (const Case& c : cases) {
        const auto& f = c.framework;
        EXPECT_EQ(f.xyz.size(), c.atoms);
        EXPECT_EQ(f.bonds.size(), c.bonds);
        std::vector<int> degree(f.xyz.size(), 0);
        for (auto [a, b] : f.bonds) {
            EXPECT_LT(a, b);
            ++degree[static_cast<std::size_t>(a)];
            ++degree[static_cast<std::size_t>(b)];
        }
        const bool closed = c.pentagons > 0;
        for (int d : degree)
            EXPECT_TRUE(closed ? d == 3 : d == 2 || d == 3) << c.atoms << " atoms";
        if (!closed) continue;
        std::size_t five = 0, six = 0;
        for (const auto& face : kekulesample::detail::Faces(f)) {
            five += face.size() == 5 ? 1 : 0;
            six += face.size() == 6 ? 1 : 0;
        }
        EXPECT_EQ(five, c.pentagons) << c.atoms << " atoms";
        EXPECT_EQ(six, c.hexagons) << c.atoms << " atoms";
    }
}

// Solves the framework in place with the default mode and no time limit: "ok" when it is solved with one
// double bond at every atom and no charge or radical, and the search took at most twice as many steps as
// there are actions in its walk.
std::string SolveFramework(const kekulesample::Framework& f) {
    mkMolecule mol;
    kekulesample::Build(f, mol);
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
    mkDekekSolver solver(request);
    if (!solver.Solve() || !request.solved) return "not solved";
    const int steps = solver.GetPassCount(), actions = static_cast<int>(solver.GetActions().size());
    if (steps > 2 * actions)
        return std::to_string(steps) + " steps for " + std::to_string(actions) + " actions";
    std::vector<int> doubles(static_cast<std::size_t>(mol.GetNA()), 0);
    for (int b = 0; b < mol.GetNB(); ++b) {
        const mkBond& bond = *mol.GetBond(b);
        if (bond.m_order == kmkOrderDouble) {
            ++doubles[static_cast<std::size_t>(bond.m_iatm1)];
            ++doubles[static_cast<std::size_t>(bond.m_iatm2)];
        } else if (bond.m_order != kmkOrderSingle) {
            return "bond " + std::to_string(b) + " has order " + std::to_string(bond.m_order);
        }
    }
    for (int a = 0; a < mol.GetNA(); ++a)
        if (doubles[static_cast<std::size_t>(a)] != 1 || mol.GetAtom(a)->m_charge ||
            mol.GetAtom(a)->m_radical)
            return "atom " + std::to_string(a) + " is not an alternating carbon";
    return "ok";
}

TEST(mkDekekBoundsTest, FullerenesAndSheetsWithinBudget) {
    testsupport::Budget budget;
    budget.cpuSeconds = testsupport::UnderAddressSanitizer() ? 80 : 20;
    struct Case {
        const char* name;
        kekulesample::Framework framework;
    };
    const Case cases[] = {
        {"C60", kekulesample::Fullerene(1)},
        {"C180", kekulesample::Fullerene(2)},
        {"C540", kekulesample::Fullerene(3)},
        {"sheet 20x20", kekulesample::BenzenoidSheet(20, 20)},
        {"sheet 40x10", kekulesample::BenzenoidSheet(40, 10)},
    };
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(testsupport::RunWithin(budget,
                                         [&] {
                                             said = SolveFramework(c.framework);
                                             if (said != "ok")
                                                 std::fprintf(stderr, "%s: %s\n", c.name, said.c_str());
                                             return said == "ok";
                                         }),
                  "ok")
            << c.name;
    }
}

// A nitrogen cation in C60, C180 and C540, wherever its state choice comes in the walk: the carbons have one
// state each, so only the nitrogen's choice (and, in the pass that lets carbons take the charge, where the
// charge goes) changes the score; the search ends at the first assignment that scores as well as any
// choice of states can, and the pass that cannot beat it is not searched. Each takes a step per action (the
// full search took some 13 million steps on C60 and ran out of the callers' 5 s on C180).
TEST(mkDekekBoundsTest, AzafullereneCationsWithinAStepBound) {
    testsupport::Budget budget;
    budget.cpuSeconds = testsupport::UnderAddressSanitizer() ? 80 : 20;
    EXPECT_EQ(
        testsupport::RunWithin(budget,
                               [] {
                                   for (int level : {1, 2, 3})
                                       for (int nitrogen : {0, 1, 5, 33, 59}) {
                                           mkMolecule mol;
                                           kekulesample::Build(kekulesample::Fullerene(level), mol);
                                           mol.GetAtom(nitrogen)->m_type = 7;
                                           mol.GetAtom(nitrogen)->m_charge = 1;
                                           hvTimeout limit(5000, false, hvTimer::kProcessTime);
                                           mkDekekRequest request(mol, kmkDekek_Default, &limit, false);
                                           mkDekekSolver solver(request);
                                           const bool solved = solver.Solve() && !request.timedOut;
                                           const int steps = solver.GetPassCount();
                                           const int actions = static_cast<int>(solver.GetActions().size());
                                           int doubles = 0;
                                           for (int b = 0; b < mol.GetNB(); ++b)
                                               doubles += mol.GetBond(b)->m_order == kmkOrderDouble ? 1 : 0;
                                           if (!solved || steps > 2 * actions || 2 * doubles != mol.GetNA() ||
                                               mol.GetAtom(nitrogen)->m_charge != 1) {
                                               std::fprintf(stderr,
                                                            "level %d, nitrogen %d: solved %d, %d steps "
                                                            "for %d actions, %d double bonds\n",
                                                            level, nitrogen, solved, steps, actions, doubles);
                                               return false;
                                           }
                                       }
                                   return true;
                               }),
        "ok");
}

// Systems without any complete assignment. When every atom's double bonds are bounded the matching shows it
// before a step is taken (a nitrogen with three ring bonds in a sheet leaves an odd number of carbons);
// where charges are to be placed the search stays open and the time limit the callers give ends it, and
// the request says so.
TEST(mkDekekBoundsTest, UnsolvableSystemsFailAtOnceOrReportTheirTimeLimit) {
    testsupport::Budget budget;
    budget.cpuSeconds = testsupport::UnderAddressSanitizer() ? 80 : 20;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         mkMolecule mol;
                                         kekulesample::Build(kekulesample::BenzenoidSheet(20, 20), mol);
                                         mol.GetAtom(0)->m_type = 7;
                                         if (mol.GetAlf()->GetNeighborAtomSet(0).Count() != 3) return false;
                                         mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
                                         mkDekekSolver solver(request);
                                         return !solver.Solve() && request.failed && !request.timedOut &&
                                                solver.GetPassCount() == 0;
                                     }),
              "ok");
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         mkMolecule mol;
                                         kekulesample::Build(kekulesample::BenzenoidSheet(10, 10), mol);
                                         mol.GetAtom(0)->m_charge = 1;
                                         hvTimeout limit(1000, false, hvTimer::kProcessTime);
                                         mkDekekRequest request(mol, kmkDekek_Default, &limit, false);
                                         return !mkDekekulize(request) && request.failed &&
                                                request.timedOut && mol.GetBond(0)->m_order == kmkOrderDeloc;
                                     }),
              "ok");
}

} // namespace
