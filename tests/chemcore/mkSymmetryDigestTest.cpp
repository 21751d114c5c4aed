// The symmetry classes, canonical ranks and canonical codes of a sample set (the perception tables and a
// few generated chains and rings) against digests stored from an earlier build: a faster refinement must
// give every molecule exactly the classes, ranks and codes it gave before.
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
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkSymmetry.h"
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
    void Add(const std::string& text) {
        Add(static_cast<std::int64_t>(text.size()));
        for (char c : text)
            Add(static_cast<std::int64_t>(static_cast<unsigned char>(c)));
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

// Classes under two equivalence modes and three levels, the canonical ranks and the code text.
std::uint64_t MoleculeDigest(mkMolecule& mol) {
    Digest d;
    for (std::int32_t modes : {0, kmkEquivAtomStereo | kmkEquivBondStereo})
        for (int level : {12, 13, 14}) {
            mol.InvalidatePerception();
            mkSymmetry* s = mol.GetSymmetry(modes, static_cast<std::uint16_t>(level));
            d.Add(s && s->IsPerceived() ? 1 : 0);
            if (!s || !s->IsPerceived()) continue;
            for (int a = 0; a < mol.GetNA(); ++a)
                d.Add(s->GetAtomClass(a));
        }
    mol.InvalidatePerception();
    mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
    d.Add(order.m_computed ? 1 : 0);
    for (std::int32_t r : order.m_atomRank)
        d.Add(r);
    for (std::int32_t r : order.m_bondRank)
        d.Add(r);
    mol.InvalidatePerception();
    mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
    d.Add(code.GetText());
    return d.Value();
}

std::string Repeated(const std::string& unit, int times, const std::string& between) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? between : "") + unit;
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> SampleDigests() {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const char* file : {"perception.tsv", "ring_data.tsv", "stereo.tsv"}) {
        int index = 0;
        for (const moltable::Molecule& table : moltable::LoadFile(moltable::DataFile(file))) {
            mkMolecule mol;
            perceptiontest::Build(table, mol);
            out.emplace_back(std::string(file) + " " + std::to_string(index++) + " " + table.name,
                             MoleculeDigest(mol));
        }
    }
    // Beside chains and rings, shapes whose order rests on many tie breaks: identical fragments, twin
    // methyls, a large ring, repeated ring systems and ions.
    const std::vector<std::string> generated = {std::string(150, 'C'),
                                                "C1" + std::string(119, 'C') + "1",
                                                "N" + std::string(80, 'C') + "O",
                                                "CC(C)" + std::string(60, 'C') + "C(C)C",
                                                "c1ccc2cc3ccccc3cc2c1",
                                                Repeated("C", 300, "."),
                                                Repeated("CC(C)(C)", 60, ""),
                                                "C1" + std::string(298, 'C') + "1",
                                                Repeated("CCO", 12, ".") + ".C1CC1.C1CC1.CN.NC",
                                                "[Na+].[Na+].[O-]C(=O)C(=O)[O-].c1ccccc1.c1ccccc1",
                                                Repeated("C1CC2CCC1CC2", 6, "."),
                                                Repeated("c1ccc2ccccc2c1", 10, "."),
                                                Repeated("CC(C)C(C)C", 25, ".")};
    for (const std::string& smiles : generated) {
        mkMolecule mol = minismiles::Molecule(smiles);
        out.emplace_back("generated " + smiles, MoleculeDigest(mol));
    }
    return out;
}

// Molecules whose refinement numbers 2,048 classes or more: distinct environments along a long chain, a ring
// just past that size and many small identical fragments. A test of their own, as they cost as much as the
// whole sample.
constexpr std::size_t kLargeDigests = 4;

std::vector<std::pair<std::string, std::uint64_t>> LargeDigests() {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    const std::vector<std::pair<std::string, std::string>> large = {
        {"peptide of 160 residues", "N" + Repeated("CC(=O)NC(C)C(=O)NC(CO)C(=O)N", 160, "") + "C"},
        {"substituted chain of 2520 atoms", Repeated("CC(O)C(N)C(F)CCl", 280, "")},
        {"ring of 2100", "C1" + std::string(2098, 'C') + "1"},
        {"1100 ethanes", Repeated("CC", 1100, ".")}};
    for (const auto& [name, smiles] : large) {
        mkMolecule mol = minismiles::Molecule(smiles);
        out.emplace_back("generated " + name, MoleculeDigest(mol));
    }
    return out;
}

TEST(mkSymmetryDigestTest, SampleSetKeepsItsClassesRanksAndCodes) {
    const auto digests = SampleDigests();
    storeddigests::PrintIfAsked("DUMP_DIGESTS", digests);
    storeddigests::Map stored;
    ASSERT_TRUE(storeddigests::Read("symmetry_digests.txt", stored)) << "missing symmetry_digests.txt";
    ASSERT_EQ(digests.size() + kLargeDigests, stored.size());
    const auto [differ, missing] = storeddigests::Compare(digests, stored);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differ, 0);
}

TEST(mkSymmetryDigestTest, LargeMoleculesKeepTheirClassesRanksAndCodes) {
    const auto digests = LargeDigests();
    storeddigests::PrintIfAsked("DUMP_DIGESTS", digests);
    storeddigests::Map stored;
    ASSERT_TRUE(storeddigests::Read("symmetry_digests.txt", stored)) << "missing symmetry_digests.txt";
    ASSERT_EQ(digests.size(), kLargeDigests);
    const auto [differ, missing] = storeddigests::Compare(digests, stored);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differ, 0);
}

} // namespace
