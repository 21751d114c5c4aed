// Ring perception on real molecules against the peers: the molecules of rdkit-data, named ring systems and
// graphs written by tools/samples/molecule_tables.py. The basis holds one ring per unit of cyclomatic
// number in every fragment and its ring sizes are networkx's minimum cycle basis; basis plus extra rings
// are RDKit's symmetrised smallest set, but for the molecules listed with their reasons; a renumbered
// molecule has the same rings, blocks and topology.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/perception/mkRandom.h"
#include "chemcore/perception/mkRingInfo.h"
#include "tests/support/MoleculeTable.h"

namespace {

using Molecules = std::vector<moltable::Molecule>;

// The table is loaded on the first call and shared by the tests of the process, which build their
// own molecules from it.
const Molecules& RingData() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("ring_data.tsv"));
    return molecules;
}

const Molecules& Named() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("named.tsv"));
    return molecules;
}

// Sorted, because the order in which rings were found must not count in a comparison.
std::vector<int> Sizes(mkRingInfo& rings, const mkSet& set) {
    std::vector<int> sizes;
    for (int r = set.Next(-1); r >= 0; r = set.Next(r))
        sizes.push_back(rings.GetRingSize(r));
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Comparing texts instead of vectors makes a failing check print both size lists; an empty list
// gives an empty text.
std::string Text(const std::vector<int>& values) {
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

// Everything about the rings that does not depend on the numbering.
std::string Fingerprint(mkRingInfo& rings) {
    // Perceived rings per block, sorted because block numbers may follow the atom numbering. Only
    // counts and sizes enter the text; atom, bond and ring numbers would change with a
    // renumbering.
    std::vector<int> blocks;
    for (int b = 0; b < rings.GetBlockCount(); ++b)
        blocks.push_back(rings.GetBlockRings(b, kmkRingsPerceived).Count());
    std::sort(blocks.begin(), blocks.end());
    return "basis " + Text(Sizes(rings, rings.m_basisRings)) + "; perceived " +
           Text(Sizes(rings, rings.m_perceivedRings)) + "; blocks " + Text(blocks) + "; spiro " +
           std::to_string(rings.m_spiroAtoms.Count()) + " bridgeheads " +
           std::to_string(rings.m_bridgeheadAtoms.Count()) + " bridged " +
           std::to_string(rings.m_bridgedRings.Count()) + " fusion " +
           std::to_string(rings.m_fusionBonds.Count()) + " bridge " +
           std::to_string(rings.m_bridgeBonds.Count()) + " junction " +
           std::to_string(rings.m_junctionAtoms.Count()) + " linkers " +
           std::to_string(rings.m_linkerBonds.Count()) + " cages " + std::to_string(rings.m_cages.Count()) +
           " clusters " + std::to_string(rings.m_clusters.Count());
}

std::map<std::string, std::string> ListedDifferences() {
    std::map<std::string, std::string> listed;
    std::ifstream in(moltable::DataFile("sssr_differences.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        // A line without a tab is a bare name: substr up to npos takes the whole line, and the
        // reason stays empty.
        listed[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return listed;
}

// Entries of listed are erased as their molecules turn up, so what remains after all tables names
// molecules that were never met. An erased name counts as unlisted from then on.
void CheckAgainstPeers(const Molecules& molecules, std::map<std::string, std::string>& listed) {
    for (const moltable::Molecule& table : molecules) {
        mkMolecule mol;
        moltable::Build(table, mol);
        mkRingInfo& rings = *mol.GetRingInfo();
        mkAlf& alf = *mol.GetAlf();
        const std::string where = table.name + " (" + table.source + ")";
        EXPECT_FALSE(rings.PerceptionFailed()) << where;
        for (int f = 0; f < alf.GetNumFragments(); ++f) {
            // The cyclomatic number of a connected fragment is bonds - atoms + 1: naphthalene has
            // 11 - 10 + 1 = 2, a lone atom 0 - 1 + 1 = 0.
            const int c = alf.GetFragmentBonds(f).Count() - alf.GetFragmentAtoms(f).Count() + 1;
            int basis = 0;
            // Without any ring the per-fragment ranges stay empty.
            const auto slot = static_cast<std::size_t>(f);
            // The range of a fragment is inclusive at both ends and may hold extra rings too, so
            // each ring is tested for membership in the basis.
            if (slot < rings.m_firstRing.size())
                for (int r = rings.m_firstRing[slot]; r <= rings.m_lastRing[slot]; ++r)
                    basis += rings.m_basisRings.IsMember(r) ? 1 : 0;
            EXPECT_EQ(basis, std::max(c, 0)) << where << " fragment " << f;
        }
        EXPECT_EQ(Text(Sizes(rings, rings.m_basisRings)), Text(table.Ints("mcb"))) << where;
        const bool same = Text(Sizes(rings, rings.m_perceivedRings)) == Text(table.Ints("sssr"));
        auto entry = listed.find(table.name);
        // An unlisted molecule must agree with RDKit and a listed one must differ, so an entry
        // that no longer applies fails the test instead of hiding there.
        if (entry == listed.end()) {
            EXPECT_TRUE(same) << where << ": perceived " << Text(Sizes(rings, rings.m_perceivedRings))
                              << ", RDKit " << Text(table.Ints("sssr"));
        } else {
            EXPECT_FALSE(same) << where << " is listed as differing but agrees";
            listed.erase(entry);
        }
    }
}

TEST(mkRingData, RdkitDataAgreesWithTheMinimumBasisAndTheSymmetrisedSmallestSet) {
    // Guards against a truncated table, with which the loops would pass after checking little.
    ASSERT_GT(RingData().size(), 2000u);
    auto listed = ListedDifferences();
    CheckAgainstPeers(RingData(), listed);
    CheckAgainstPeers(Named(), listed);
    // The message is evaluated only on failure, when the map is not empty and begin() can be
    // dereferenced.
    EXPECT_TRUE(listed.empty()) << "listed but not in the tables: " << listed.begin()->first;
}

TEST(mkRingData, PathSearchFindsTheMinimumBasisOfEveryRingSystem) {
    // The driver sends only systems of cyclomatic number above 9 to the path search; here every system goes
    // there, and its basis must still be minimal.
    for (const Molecules* set : {&RingData(), &Named()}) {
        for (const moltable::Molecule& table : *set) {
            mkMolecule mol;
            moltable::Build(table, mol);
            // A separate ring result on the molecule's adjacency, so the search starts without the
            // rings the molecule would perceive for itself.
            mkRingInfo rings(mol.GetAdj());
            rings.FindRings(3, nullptr);
            EXPECT_FALSE(rings.PerceptionFailed()) << table.name;
            EXPECT_EQ(Text(Sizes(rings, rings.m_basisRings)), Text(table.Ints("mcb"))) << table.name;
        }
    }
}

TEST(mkRingData, RenumberedMoleculesHaveTheSameRingsBlocksAndTopology) {
    mkRandom random{20240515, 0, 0};
    for (const Molecules* set : {&RingData(), &Named()}) {
        for (const moltable::Molecule& table : *set) {
            mkMolecule mol;
            moltable::Build(table, mol);
            // Kept as text, so it stays valid when the reordering changes the molecule and its
            // rings.
            const std::string before = Fingerprint(*mol.GetRingInfo());
            // The second round shuffles the molecule already renumbered by the first, but still
            // compares with the original.
            for (int round = 0; round < 2; ++round) {
                mkNumberTable atoms(static_cast<std::size_t>(mol.GetNA())),
                    bonds(static_cast<std::size_t>(mol.GetNB()));
                mkFillSequential(atoms);
                mkFillSequential(bonds);
                // A Fisher-Yates shuffle: item i - 1 is swapped with one of the items 0 to i - 1,
                // itself included. Stopping at i > 1 keeps the unsigned index from wrapping and
                // skips tables of no or one item, such as the bonds of a lone atom.
                for (std::size_t i = atoms.size(); i > 1; --i)
                    std::swap(
                        atoms[i - 1],
                        atoms[static_cast<std::size_t>(random.NextInRange(0, static_cast<int>(i) - 1))]);
                // Bonds get a permutation of their own, so results that lean on bond order show up
                // as well.
                for (std::size_t i = bonds.size(); i > 1; --i)
                    std::swap(
                        bonds[i - 1],
                        bonds[static_cast<std::size_t>(random.NextInRange(0, static_cast<int>(i) - 1))]);
                mol.Reorder(atoms, &bonds, false);
                // The rings are asked for again after the reordering; a result left over in the
                // old numbering must not be what is compared.
                EXPECT_EQ(Fingerprint(*mol.GetRingInfo()), before) << table.name << " round " << round;
            }
        }
    }
}

} // namespace
