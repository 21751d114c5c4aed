#include "model/records/ModelFileRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/AtomTyping.h"
#include "fileio/FilterReadWrite.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Superposition.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/Budget.h"

using namespace fileiotest;

namespace {

// A record of atoms and bonds given as (atom1, atom2, code) with 0-based atoms.
ModelFileRecord Record(const std::vector<std::string>& symbols, const std::vector<std::vector<int>>& bonds) {
    ModelFileRecord r;
    r.atomCount = static_cast<int>(symbols.size());
    r.symbols = symbols;
    r.bondCount = static_cast<int>(bonds.size());
    for (const auto& b : bonds) {
        r.bondAtoms1.push_back(b[0]);
        r.bondAtoms2.push_back(b[1]);
        r.bondOrders.push_back(static_cast<std::uint8_t>(b[2]));
    }
    return r;
}

TEST(FileRecordTest, SymbolsFromTypeTextsTakeTheLeadingLetters) {
    ModelFileRecord r;
    r.atomCount = 5;
    r.typeTexts = {"CAR", "C.3", "LP", "12", "N.am"};
    r.symbols = {"", "", "", "", "Cl"};
    r.SymbolsFromTypeTexts(0, -1);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"Du", "C", "Lp", "Du", "Cl"}));
}

TEST(FileRecordTest, FormalChargesFollowTheBondOrders) {
    // A carbon with four single bonds, an ammonium nitrogen, a carboxylate oxygen and a bond to a dummy.
    ModelFileRecord r = Record({"C", "H", "H", "H", "N", "O", "Du"},
                               {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {4, 6, 1}, {4, 5, 1}});
    r.FormalChargesFromBonds();
    ASSERT_EQ(r.charges.size(), 7u);
    EXPECT_EQ(r.charges[0], 0);
    EXPECT_EQ(r.charges[4], -1); // two real bonds count: the dummy bond is left out
    EXPECT_EQ(r.charges[5], -1);
}

TEST(FileRecordTest, BondOrdersFromAtomTypesDecideAnIsolatedDoubleBond) {
    ModelFileRecord r = Record({"C", "C", "H", "H"}, {{0, 1, 0}, {0, 2, 0}, {1, 3, 0}});
    r.bondOrders.clear();
    r.doubleCounts = {1, 1, 0, 0};
    r.tripleCounts = {0, 0, 0, 0};
    r.delocalizedCounts = {0, 0, 0, 0};
    r.BondOrdersFromAtomTypes();
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
}

// Kekulé forms of aromatic records, checked by RDKit: the form must sanitise to the aromatic molecule.
TEST(FileRecordTest, KekuleFormsAreTheMoleculesRDKitKnows) {
    struct Case {
        const char* name;
        const char* smiles;
        std::vector<std::string> atoms;
        std::vector<std::vector<int>> bonds;
    };
    auto ring = [](int first, int n) {
        std::vector<std::vector<int>> b;
        for (int k = 0; k < n; ++k)
            b.push_back({first + k, first + (k + 1) % n, 4});
        return b;
    };
    std::vector<Case> cases;
    {
        Case c{"benzene", "c1ccccc1", {"C", "C", "C", "C", "C", "C"}, ring(0, 6)};
        cases.push_back(c);
    }
    {
        Case c{"pyridine", "c1ccncc1", {"C", "C", "C", "N", "C", "C"}, ring(0, 6)};
        cases.push_back(c);
    }
    {
        // naphthalene: two fused rings sharing atoms 0 and 5
        Case c{"naphthalene",
               "c1ccc2ccccc2c1",
               std::vector<std::string>(10, "C"),
               {{0, 1, 4},
                {1, 2, 4},
                {2, 3, 4},
                {3, 4, 4},
                {4, 5, 4},
                {5, 0, 4},
                {5, 6, 4},
                {6, 7, 4},
                {7, 8, 4},
                {8, 9, 4},
                {9, 0, 4}}};
        cases.push_back(c);
    }
    {
        Case c{"biphenyl", "c1ccc(-c2ccccc2)cc1", std::vector<std::string>(12, "C"), ring(0, 6)};
        for (auto& b : ring(6, 6))
            c.bonds.push_back(b);
        c.bonds.push_back({0, 6, 1});
        cases.push_back(c);
    }
    const std::string script = R"(
import sys
from rdkit import Chem
for line in sys.stdin:
    words = line.split()
    name, expected, n = words[0], words[1], int(words[2])
    symbols = words[3:3 + n]
    rest = words[3 + n:]
    m = Chem.RWMol()
    for s in symbols:
        m.AddAtom(Chem.Atom(s))
    for k in range(0, len(rest), 3):
        a, b, code = int(rest[k]), int(rest[k + 1]), int(rest[k + 2])
        m.AddBond(a, b, Chem.BondType.DOUBLE if code == 2 else Chem.BondType.SINGLE)
    try:
        Chem.SanitizeMol(m)
        got = Chem.MolToSmiles(m)
    except Exception:
        got = "invalid"
    print(name, got == Chem.MolToSmiles(Chem.MolFromSmiles(expected)))
)";
    std::string input;
    for (Case& c : cases) {
        ModelFileRecord r = Record(c.atoms, c.bonds);
        r.KekulizeBonds();
        int doubles = 0;
        for (std::uint8_t code : r.bondOrders) {
            EXPECT_TRUE(code == 1 || code == 2) << c.name;
            doubles += code == 2;
        }
        EXPECT_EQ(doubles, c.atoms.size() == 12 ? 6 : static_cast<int>(c.atoms.size()) / 2) << c.name;
        std::ostringstream line;
        line << c.name << " " << c.smiles << " " << c.atoms.size();
        for (const auto& s : c.atoms)
            line << " " << s;
        for (int k = 0; k < r.bondCount; ++k)
            line << " " << r.bondAtoms1[static_cast<std::size_t>(k)] << " "
                 << r.bondAtoms2[static_cast<std::size_t>(k)] << " "
                 << int(r.bondOrders[static_cast<std::size_t>(k)]);
        input += line.str() + "\n";
    }
    std::string output;
    if (!RunPython(script, input, output)) GTEST_SKIP() << "RDKit (python3-rdkit) is not available";
    for (const Case& c : cases)
        EXPECT_NE(output.find(std::string(c.name) + " True"), std::string::npos) << output;
}

TEST(FileRecordTest, KekuleFormsKeepTheirLimits) {
    // A five-membered ring started at its first bond: two doubles, three singles, no atom with two doubles.
    ModelFileRecord five =
        Record({"C", "C", "C", "C", "N"}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}});
    five.KekulizeBonds();
    EXPECT_EQ(five.bondOrders, (std::vector<std::uint8_t>{2, 1, 1, 2, 1}));
    std::vector<int> doublesAt(5, 0);
    for (int k = 0; k < 5; ++k)
        if (five.bondOrders[static_cast<std::size_t>(k)] == 2) {
            ++doublesAt[static_cast<std::size_t>(five.bondAtoms1[static_cast<std::size_t>(k)])];
            ++doublesAt[static_cast<std::size_t>(five.bondAtoms2[static_cast<std::size_t>(k)])];
        }
    for (int d : doublesAt)
        EXPECT_LE(d, 1);
    // An aromatic bond next to a double bond becomes single.
    ModelFileRecord next = Record({"C", "C", "C"}, {{0, 1, 2}, {1, 2, 4}});
    next.KekulizeBonds();
    EXPECT_EQ(next.bondOrders[1], 1);
    // Bond atoms outside the record are left alone instead of read.
    ModelFileRecord bad = Record({"C", "C"}, {{0, 7, 4}, {-1, 1, 4}});
    bad.KekulizeBonds();
    EXPECT_EQ(bad.bondOrders, (std::vector<std::uint8_t>{4, 4}));
}

// Aromatic rings whose N-H, O or S (or a carbon with its C=O) has no valence left take their double bonds
// elsewhere: every atom comes out neutral rather than as a pyrrolium beside a carbanion.
TEST(FileRecordTest, KekuleFormsOfOddRingsInventNoCharges) {
    // The carbons' hydrogens are left out (their charges are not judged); the heteroatoms' are given.
    const struct {
        const char* name;
        std::vector<std::string> atoms;
        std::vector<std::vector<int>> bonds;
        int doubles;
    } cases[] = {
        {"pyrrole",
         {"C", "C", "C", "C", "N", "H"},
         {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}, {4, 5, 1}},
         2},
        {"imidazole",
         {"C", "C", "N", "C", "N", "H"},
         {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}, {4, 5, 1}},
         2},
        {"furan", {"O", "C", "C", "C", "C"}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}}, 2},
        {"pyridone",
         {"N", "C", "C", "C", "C", "C", "O", "H"},
         {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}, {3, 6, 2}, {0, 7, 1}},
         3},
    };
    for (const auto& c : cases) {
        ModelFileRecord r = Record(c.atoms, c.bonds);
        r.KekulizeBonds();
        r.FormalChargesFromBonds();
        std::vector<int> doublesAt(c.atoms.size(), 0);
        int doubles = 0;
        for (int k = 0; k < r.bondCount; ++k) {
            const auto b = static_cast<std::size_t>(k);
            EXPECT_TRUE(r.bondOrders[b] == 1 || r.bondOrders[b] == 2) << c.name;
            if (r.bondOrders[b] != 2) continue;
            ++doubles;
            ++doublesAt[static_cast<std::size_t>(r.bondAtoms1[b])];
            ++doublesAt[static_cast<std::size_t>(r.bondAtoms2[b])];
        }
        EXPECT_EQ(doubles, c.doubles) << c.name;
        for (std::size_t i = 0; i < c.atoms.size(); ++i) {
            EXPECT_LE(doublesAt[i], 1) << c.name << " atom " << i;
            if (c.atoms[i] != "C") EXPECT_EQ(r.charges[i], 0) << c.name << " atom " << i;
        }
    }
}

// Benzene rings in a chain, each joined to the next by an aromatic bond. With `trap` the chain ends in an
// aromatic bond no order suits (one end has two single bonds, the other a double bond), so a search that
// decides the chain first tries every form of it before it gives up.
ModelFileRecord RingChain(int rings, bool trap) {
    std::vector<std::vector<int>> bonds;
    int n = 0, previous = -1;
    for (int i = 0; i < rings; ++i, n += 6) {
        for (int k = 0; k < 6; ++k)
            bonds.push_back({n + k, n + (k + 1) % 6, 4});
        if (previous >= 0) bonds.push_back({previous, n, 4});
        previous = n + 3;
    }
    if (trap) {
        const int v = n, u = n + 1;
        bonds.insert(bonds.end(), {{previous, v, 4}, {v, n + 2, 2}, {u, n + 3, 1}, {u, n + 4, 1}, {u, v, 4}});
        n += 5;
    }
    return Record(std::vector<std::string>(static_cast<std::size_t>(n), "C"), bonds);
}

TEST(FileRecordTest, KekuleSearchIsBoundedAndKeepsNoCallStack) {
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    // A chain of 30,000 rings is one system of 210,000 bonds decided one after another: three double bonds a
    // ring, none on the joins.
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         ModelFileRecord chain = RingChain(30000, false);
                                         if (!chain.KekulizeBonds()) return false;
                                         std::vector<int> doublesAt(static_cast<std::size_t>(chain.atomCount),
                                                                    0);
                                         for (int k = 0; k < chain.bondCount; ++k) {
                                             const auto b = static_cast<std::size_t>(k);
                                             if (chain.bondOrders[b] != 2) continue;
                                             ++doublesAt[static_cast<std::size_t>(chain.bondAtoms1[b])];
                                             ++doublesAt[static_cast<std::size_t>(chain.bondAtoms2[b])];
                                         }
                                         for (int d : doublesAt)
                                             if (d != 1) return false;
                                         return true;
                                     }),
              "ok");
    // A trapped chain of eight rings has no form and too many tries: the search stops at its limit, leaves
    // the bonds as they were and says why; with the default limit it stops too.
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         ModelFileRecord trapped = RingChain(8, true);
                                         const std::vector<std::uint8_t> before = trapped.bondOrders;
                                         std::string error;
                                         if (trapped.KekulizeBonds(500, &error) ||
                                             trapped.bondOrders != before)
                                             return false;
                                         if (error.find("500 ms") == std::string::npos) return false;
                                         ModelFileRecord again = RingChain(8, true);
                                         return !again.KekulizeBonds() && again.bondOrders == before;
                                     }),
              "ok");
}

TEST(FileRecordTest, SimpleInternalCoordinateEntries) {
    ModelFileRecord r;
    r.positions = {Point3D(1, 2, 3)};
    ZMatrixEntry along;
    along.distanceAtom = 0;
    along.distance = 1.5;
    const Point3D p = PositionFromZMatrixEntry(r, along);
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 3.5);
    along.distance = 0.003;
    EXPECT_DOUBLE_EQ(PositionFromZMatrixEntry(r, along).y, 2);
    EXPECT_DOUBLE_EQ(PositionFromZMatrixEntry(r, ZMatrixEntry()).x, 0);
}

// Water and methane from internal coordinates, against Open Babel's reading of the same z-matrices.
TEST(FileRecordTest, ZMatrixPlacementMatchesOpenBabel) {
    struct Line {
        const char* symbol;
        int d, a, t;
        double distance, angle, dihedral;
    };
    const std::vector<std::pair<std::string, std::vector<Line>>> molecules = {
        {"water",
         {{"O", -2, -2, -2, 0, 0, 0}, {"H", 0, -2, -2, 0.96, 0, 0}, {"H", 0, 1, -2, 0.96, 104.5, 0}}},
        {"methane",
         {{"C", -2, -2, -2, 0, 0, 0},
          {"H", 0, -2, -2, 1.09, 0, 0},
          {"H", 0, 1, -2, 1.09, 109.4712, 0},
          {"H", 0, 1, 2, 1.09, 109.4712, 120},
          {"H", 0, 1, 2, 1.09, 109.4712, -120}}}};
    for (const auto& [name, lines] : molecules) {
        ModelFileRecord r;
        std::ostringstream gz;
        gz << "#\n\n " << name << "\n\n0  1\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            ZMatrixEntry z;
            z.distanceAtom = l.d;
            z.angleAtom = l.a;
            z.thirdAtom = l.t;
            z.distance = l.distance;
            z.angle = l.angle;
            z.third = l.dihedral;
            r.positions.push_back(PositionFromZMatrixEntry(r, z));
            gz << l.symbol;
            if (l.d >= 0) gz << "  " << l.d + 1 << "  r" << i;
            if (l.a >= 0) gz << "  " << l.a + 1 << "  a" << i;
            if (l.t >= 0) gz << "  " << l.t + 1 << "  d" << i;
            gz << "\n";
        }
        gz << "\nVariables:\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].d >= 0) gz << "r" << i << "= " << lines[i].distance << "\n";
            if (lines[i].a >= 0) gz << "a" << i << "= " << lines[i].angle << "\n";
            if (lines[i].t >= 0) gz << "d" << i << "= " << lines[i].dihedral << "\n";
        }
        gz << "\n";
        std::string xyz;
        if (!RunPeer("obabel -igzmat -oxyz", gz.str(), xyz))
            GTEST_SKIP() << "Open Babel (obabel) is not available";
        std::istringstream in(xyz);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        std::vector<Point3D> peer;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string symbol;
            double x, y, z;
            in >> symbol >> x >> y >> z;
            peer.emplace_back(x, y, z);
        }
        ASSERT_EQ(peer.size(), r.positions.size());
        // Rotation-free comparison: every interatomic distance, and the handedness of the first four atoms.
        double sum = 0;
        int n = 0;
        for (std::size_t i = 0; i < peer.size(); ++i)
            for (std::size_t j = i + 1; j < peer.size(); ++j) {
                const double d1 = (r.positions[i] - r.positions[j]).Length();
                const double d2 = (peer[i] - peer[j]).Length();
                sum += (d1 - d2) * (d1 - d2);
                ++n;
            }
        EXPECT_LT(std::sqrt(sum / n), 1e-4) << name;
        if (peer.size() >= 4) {
            auto volume = [](const std::vector<Point3D>& p) {
                const Point3D a = p[1] - p[0], b = p[2] - p[0], c = p[3] - p[0];
                return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                       a.z * (b.x * c.y - b.y * c.x);
            };
            EXPECT_GT(volume(r.positions) * volume(peer), 0) << name;
        }
    }
}

} // namespace
