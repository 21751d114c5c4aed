// The ring results of a sample set against digests stored from an earlier build: the ring tables, the
// perception and stereo tables, every SMILES of rdkit-data's NCI first_5K.smi and generated dense graphs
// (complete graphs, lattices of valence 8, grids), each perceived and also through the path search alone.
// A faster search or analysis must give every molecule exactly the rings (atoms, bonds, order, class,
// block, composition), the topology sets and the envelope rings it gave before. DUMP_RING_DIGESTS=1
// prints the digests of this build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "tests/support/DenseGraphs.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/MoleculeTable.h"
#include "tests/support/StoredDigests.h"

namespace {

// The members of a set as text.
void Put(std::string& text, const mkSet& set) {
    text += '[';
    for (int m = set.Next(-1); m >= 0; m = set.Next(m))
        text += std::to_string(m) + ',';
    text += ']';
}

std::uint64_t Fnv(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Everything the perception leaves in the ring result, in ring order.
std::string RingText(mkRingInfo& rings) {
    std::string text = rings.PerceptionFailed() ? "failed;" : "";
    text += std::to_string(rings.GetRingCount()) + " rings;";
    for (int r = 0; r < rings.GetRingCount(); ++r) {
        text += std::to_string(rings.GetRingSize(r)) + (rings.m_extraRings.IsMember(r) ? "x" : "b");
        Put(text, rings.GetRingAtoms(r));
        Put(text, rings.GetRingBonds(r));
        if (static_cast<std::size_t>(r) < rings.m_blockOfRing.size())
            text += "@" + std::to_string(rings.m_blockOfRing[static_cast<std::size_t>(r)]);
        if (static_cast<std::size_t>(r) < rings.m_ringCompositions.size())
            Put(text, rings.m_ringCompositions[static_cast<std::size_t>(r)]);
        text += ';';
    }
    for (const mkSet& block : rings.m_ringBlocks)
        Put(text, block);
    for (std::size_t f = 0; f < rings.m_firstRing.size(); ++f)
        text += std::to_string(rings.m_firstRing[f]) + ":" + std::to_string(rings.m_lastRing[f]) + ",";
    for (const mkSet* set :
         {&rings.m_basisRings, &rings.m_extraRings, &rings.m_perceivedRings, &rings.m_allRings,
          &rings.m_spiroAtoms, &rings.m_linkerBonds, &rings.m_bridgedRings, &rings.m_fusionBonds,
          &rings.m_bridgeheadAtoms, &rings.m_bridgeBonds, &rings.m_crowdedFusionBonds, &rings.m_junctionAtoms,
          &rings.m_congestedRings, &rings.m_clusterRings, &rings.m_cageRings, &rings.m_excludedRings,
          &rings.m_macrocycles})
        Put(text, *set);
    for (const mkSetArray* array : {&rings.m_clusters, &rings.m_cages}) {
        text += '{';
        for (std::uint32_t i = 0; i < array->Count(); ++i)
            Put(text, (*array)[i]);
        text += '}';
    }
    for (const mkRingInfo::MacrocycleRecord& record : rings.m_macrocycleRecords) {
        text += "m" + std::to_string(record.ring);
        Put(text, record.freeBonds);
        for (std::uint32_t g = 0; g < record.neighbourGroups.Count(); ++g)
            Put(text, record.neighbourGroups[g]);
    }
    return text;
}

// The envelope rings of up to four basis rings (kind 3) with their compositions; empty when the combiner ran
// out of its time limit (its result then depends on the machine).
std::string EnvelopeText(mkRingInfo& rings) {
    bool timedOut = false;
    const mkSet envelope = rings.GetEnvelopeRings(4, &timedOut);
    if (timedOut) return "";
    std::string text;
    for (int r = envelope.Next(-1); r >= 0; r = envelope.Next(r)) {
        Put(text, rings.GetRingBonds(r));
        Put(text, rings.m_ringCompositions[static_cast<std::size_t>(r)]);
        text += "@" + std::to_string(rings.m_blockOfRing[static_cast<std::size_t>(r)]);
    }
    return text + std::to_string(rings.GetRingCount());
}

using Digests = storeddigests::List;

void AddDigests(Digests& out, const std::string& name, mkMolecule& mol) {
    mkRingInfo& rings = *mol.GetRingInfo();
    out.emplace_back(name, Fnv(RingText(rings)));
    // Envelope rings are built from the perceived ones; large systems leave them to the time limit.
    if (rings.GetPerceivedRingCount() <= 40) {
        const std::string envelope = EnvelopeText(rings);
        if (!envelope.empty()) out.emplace_back(name + " envelope", Fnv(envelope));
    }
    // The path search alone on every ring system (the perception sends only large ones to it).
    mkRingInfo searched(mol.GetAdj());
    searched.FindRings(3, nullptr);
    out.emplace_back(name + " search", Fnv(RingText(searched)));
}

Digests SampleDigests() {
    Digests out;
    for (const char* file : {"ring_data.tsv", "named.tsv", "perception.tsv", "stereo.tsv"}) {
        int index = 0;
        for (const moltable::Molecule& table : moltable::LoadFile(moltable::DataFile(file))) {
            mkMolecule mol;
            moltable::Build(table, mol);
            AddDigests(out, std::string(file) + " " + std::to_string(index++) + " " + table.name, mol);
        }
    }
    std::ifstream nci("/usr/share/RDKit/Data/NCI/first_5K.smi");
    int line = 0;
    for (std::string text; std::getline(nci, text);) {
        ++line;
        const std::string smiles = text.substr(0, text.find_first_of(" \t"));
        mkMolecule mol;
        try {
            minismiles::Build(smiles, mol);
        } catch (const std::invalid_argument&) {
            continue;
        }
        AddDigests(out, "first_5K.smi " + std::to_string(line), mol);
    }
    for (int n = 4; n <= 14; ++n) {
        mkMolecule mol;
        densegraphs::Build(densegraphs::Complete(n), mol);
        AddDigests(out, "complete graph " + std::to_string(n), mol);
    }
    for (const auto& [k, m, diagonals] : std::vector<std::tuple<int, int, bool>>{
             {3, 3, true}, {4, 4, true}, {5, 3, true}, {6, 3, true}, {4, 4, false}, {6, 5, false}}) {
        const densegraphs::Graph lattice = densegraphs::Lattice(k, m, diagonals);
        mkMolecule mol;
        densegraphs::Build(lattice, mol);
        AddDigests(out, lattice.name, mol);
    }
    return out;
}

TEST(mkRingDigestTest, SampleSetKeepsItsRingsTopologyAndEnvelopes) {
    const Digests digests = SampleDigests();
    ASSERT_GT(digests.size(), 7000u) << "is rdkit-data installed (scripts/setup.sh)?";
    storeddigests::PrintIfAsked("DUMP_RING_DIGESTS", digests);
    storeddigests::Map stored;
    ASSERT_TRUE(storeddigests::Read("ring_digests.txt", stored)) << "missing ring_digests.txt";
    // An envelope whose combiner ran out of time on the machine that stored the digests is absent.
    const auto [differ, missing] = storeddigests::Compare(
        digests, stored, [](const std::string& name) { return name.find(" envelope") != std::string::npos; });
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(missing, 0);
}

} // namespace
