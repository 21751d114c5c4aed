// The bond orders, charges, radicals and hydrogen counts the bond-order solver gives a sample set (the
// perception tables and the NCI set drawn with aromatic bonds, small fullerenes and benzenoid sheets),
// under the callers' modes and a mode that lets it make charges, against digests stored from an earlier
// build: a faster search must give every molecule exactly the assignment it gave before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkDekek.h"
#include "tests/support/Budget.h"
#include "tests/support/KekuleSamples.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/StoredDigests.h"

namespace {

class Digest {
public:
    void Add(std::int64_t value) {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
            m_hash *= 1099511628211ull;
        }
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

// The callers' modes (the tautomer analysis's, the InChI writer's) and one that may make charges: its first
// passes are those of the default mode, its last one places charges and radicals.
constexpr std::int32_t kTautomerMode = kmkDekek_Default;
constexpr std::int32_t kInChIMode = kmkDekek_Default | kmkDekek_UseIncomingLabelH;
constexpr std::int32_t kChargingMode = 0;

// Every mode solves a fresh copy; the request's outcome and every atom and bond afterwards go in.
std::uint64_t AssignmentDigest(const mkMolecule& original, std::initializer_list<std::int32_t> modes) {
    Digest d;
    for (std::int32_t mode : modes) {
        mkMolecule mol(original);
        mkDekekRequest request(mol, mode, nullptr, false);
        d.Add(mkDekekulize(request) ? 1 : 0);
        d.Add(request.solved);
        d.Add(request.failed);
        d.Add(request.bonds.Count());
        for (int a = 0; a < mol.GetNA(); ++a) {
            const mkAtom& atom = *mol.GetAtom(a);
            d.Add(atom.m_charge);
            d.Add(atom.m_radical);
            d.Add(atom.m_labelHCount);
        }
        for (int b = 0; b < mol.GetNB(); ++b)
            d.Add(mol.GetBond(b)->m_order);
    }
    return d.Value();
}

std::uint64_t EveryMode(const mkMolecule& mol) {
    return AssignmentDigest(mol, {kTautomerMode, kInChIMode, kChargingMode});
}

// Under the address sanitizer, which runs the passes several times slower, every second molecule of the large
// sets is checked, so the test stays within a minute on a small machine.
const int kStride = testsupport::UnderAddressSanitizer() ? 2 : 1;

std::vector<std::pair<std::string, std::uint64_t>> SampleDigests() {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    // The large sets under one mode each (the charging mode runs the default mode's passes first).
    for (const char* file : {"perception.tsv", "ring_data.tsv"}) {
        int index = 0;
        const bool all = std::string(file) == "perception.tsv";
        for (const moltable::Molecule& table : moltable::LoadFile(moltable::DataFile(file))) {
            if (index % kStride != 0) {
                ++index;
                continue;
            }
            mkMolecule mol;
            perceptiontest::Build(table, mol, true);
            out.emplace_back(std::string(file) + " " + std::to_string(index++) + " " + table.name,
                             all ? EveryMode(mol) : AssignmentDigest(mol, {kChargingMode}));
        }
    }
    std::ifstream nci(moltable::DataFile("nci_aromatic.smi"));
    int lineNumber = 0;
    for (std::string line; std::getline(nci, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (lineNumber++ % kStride != 0) continue;
        const std::size_t tab = line.find('\t');
        mkMolecule mol;
        try {
            minismiles::Build(line.substr(0, tab), mol);
        } catch (const std::invalid_argument&) {
            continue;
        }
        out.emplace_back("nci " + line.substr(tab + 1), AssignmentDigest(mol, {kInChIMode}));
    }
    // C60 and its adduct under the callers' modes only: the charging mode's last pass, which may charge any
    // carbon, takes seconds on them.
    auto add = [&](const std::string& name, const kekulesample::Framework& f) {
        mkMolecule mol;
        kekulesample::Build(f, mol);
        out.emplace_back("generated " + name, EveryMode(mol));
    };
    add("C20", kekulesample::Fullerene(0));
    {
        mkMolecule mol;
        kekulesample::Build(kekulesample::Fullerene(1), mol);
        out.emplace_back("generated C60", AssignmentDigest(mol, {kTautomerMode, kInChIMode}));
    }
    for (auto [n, m] : std::vector<std::pair<int, int>>{
             {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}, {5, 3}, {6, 6}, {8, 2}})
        add("sheet " + std::to_string(n) + "x" + std::to_string(m), kekulesample::BenzenoidSheet(n, m));
    // A 1,2-adduct of C60 (two methyls on one bond), and a sheet with a nitrogen at an edge and one with a
    // charged carbon: systems that the simpler search does not cover.
    {
        mkMolecule mol;
        kekulesample::Build(kekulesample::Fullerene(1), mol);
        const int bond = 0;
        const int a = mol.GetBond(bond)->m_iatm1, b = mol.GetBond(bond)->m_iatm2;
        mol.GetBond(bond)->m_order = kmkOrderSingle;
        for (int end : {a, b}) {
            const int methyl = mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
            mol.AppendBond(mkNewBond(end, methyl, kmkOrderSingle));
        }
        out.emplace_back("generated C60 1,2-dimethyl", AssignmentDigest(mol, {kTautomerMode, kInChIMode}));
    }
    for (int element : {7, 6}) {
        mkMolecule mol;
        kekulesample::Build(kekulesample::BenzenoidSheet(3, 3), mol);
        mol.GetAtom(0)->m_type = element;
        if (element == 6) mol.GetAtom(0)->m_charge = 1;
        out.emplace_back(std::string("generated sheet 3x3 ") + (element == 7 ? "aza" : "cation"),
                         EveryMode(mol));
    }
    return out;
}

TEST(mkDekekDigestTest, SampleSetKeepsItsAssignments) {
    const auto digests = SampleDigests();
    storeddigests::PrintIfAsked("DUMP_DIGESTS", digests);
    storeddigests::Map stored;
    ASSERT_TRUE(storeddigests::Read("dekek_digests.txt", stored)) << "missing dekek_digests.txt";
    if (kStride == 1) ASSERT_EQ(digests.size(), stored.size());
    const auto [differ, missing] = storeddigests::Compare(digests, stored);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differ, 0);
}

} // namespace
