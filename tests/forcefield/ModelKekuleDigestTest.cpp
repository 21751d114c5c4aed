// The model's own Kekule pass on a varied set against digests stored from an earlier build: the aromatic
// NCI molecules taken into models, carbon frameworks typed and ordered by the model (fullerenes, sheets,
// acenes, annulenes, polyenes), the same frameworks drawn with delocalised bonds, with heteroatoms, and
// damaged by taking atoms out (odd systems that have no Kekule structure, where the pass fixes centres or
// lone-pair atoms single or gives up). Every bond's type and order, every atom's charge and the outcome
// must stay what they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"
#include "tests/forcefield/ConverterSamples.h"
#include "tests/model/ModelSetTestModel.h"
#include "tests/support/KekuleSamples.h"
#include "tests/support/StoredDigests.h"

namespace {

using converter_samples::Smiles;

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

// The pass's outcome (1 done, 2 stopped with an error), then per bond its type and order and per atom its
// charge.
std::uint64_t KekuleDigest(ModelObjectSet& model) {
    Digest d;
    try {
        KekulizeDelocalizedBonds(&model);
        d.Add(1);
    } catch (const std::runtime_error&) {
        d.Add(2);
    }
    for (const Bond* bond : model.GetBonds()) {
        d.Add(bond->GetBondType());
        d.Add(bond->GetStoredOrder());
    }
    for (const Atom* atom : model.GetAtoms())
        d.Add(atom->IsFormalChargeSet() ? 100 + atom->GetFormalCharge() : 0);
    return d.Value();
}

struct Graph {
    std::vector<std::string> symbols;
    std::vector<std::pair<int, int>> bonds;
};

Graph Carbons(int atoms, std::vector<std::pair<int, int>> bonds) {
    return {std::vector<std::string>(static_cast<std::size_t>(atoms), "C"), std::move(bonds)};
}

Graph Polyene(int n, bool closed) {
    Graph g = Carbons(n, {});
    for (int k = 0; k + 1 < n; ++k)
        g.bonds.emplace_back(k, k + 1);
    if (closed) g.bonds.emplace_back(n - 1, 0);
    return g;
}

// Top row 0..r, bottom row r+1..2r+1, then the two outer atoms of each ring.
Graph Polyacene(int rings) {
    Graph g = Carbons(4 * rings + 2, {});
    const int bottom = rings + 1;
    for (int k = 0; k <= rings; ++k)
        g.bonds.emplace_back(k, bottom + k);
    for (int k = 0; k < rings; ++k) {
        const int up = 2 * (rings + 1) + 2 * k;
        g.bonds.insert(g.bonds.end(), {{k, up}, {up, k + 1}, {bottom + k, up + 1}, {up + 1, bottom + k + 1}});
    }
    return g;
}

Graph FromFramework(const kekulesample::Framework& f) {
    return Carbons(static_cast<int>(f.xyz.size()), f.bonds);
}

// The graph less `count` atoms picked by the seed, renumbered in order.
Graph WithoutAtoms(const Graph& g, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int> keep(g.symbols.size(), 1);
    for (int k = 0; k < count; ++k)
        keep[random() % keep.size()] = 0;
    std::vector<int> number(g.symbols.size(), -1);
    Graph out;
    for (std::size_t a = 0; a < g.symbols.size(); ++a)
        if (keep[a]) {
            number[a] = static_cast<int>(out.symbols.size());
            out.symbols.push_back(g.symbols[a]);
        }
    for (auto [a, b] : g.bonds)
        if (keep[static_cast<std::size_t>(a)] && keep[static_cast<std::size_t>(b)])
            out.bonds.emplace_back(number[static_cast<std::size_t>(a)], number[static_cast<std::size_t>(b)]);
    return out;
}

// Atoms numbered from 1; with a type name every atom is typed and every bond drawn single, for the model's
// bond orders to decide; without one every bond is drawn delocalised. `hydrogens` lists atoms that carry
// one hydrogen (drawn after the graph's atoms).
void Build(TestTable& model, const Graph& g, const std::string& type,
           const std::vector<int>& hydrogens = {}) {
    const AtomTypeEntry* entry = type.empty() ? nullptr : gBuildingAtomTypeTable->FindByName(type);
    ASSERT_TRUE(type.empty() || entry) << type;
    for (const std::string& symbol : g.symbols) {
        Atom* atom = model.Add(symbol.c_str(), model.GetNumAtoms() + 1);
        if (entry) atom->SetAtomType(entry);
    }
    for (auto [a, b] : g.bonds) {
        Bond* bond = model.CreateBond(model.GetAtom(a), model.GetAtom(b));
        if (entry) continue;
        bond->SetBondType(kBondDelocalized);
        bond->SetStoredOrder(-1);
    }
    for (int a : hydrogens)
        model.CreateBond(model.GetAtom(a), model.Add("H", model.GetNumAtoms() + 1));
    if (entry) model.AssignBondOrders(false);
}

class ModelKekuleDigestTest : public converter_samples::ConverterFixture {};

std::vector<std::pair<std::string, std::uint64_t>> FrameworkDigests() {
    std::vector<std::pair<std::string, Graph>> graphs;
    for (int level : {0, 1, 2, 3})
        graphs.emplace_back("fullerene " + std::to_string(level),
                            FromFramework(kekulesample::Fullerene(level)));
    for (auto [n, m] : std::vector<std::pair<int, int>>{
             {1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 3}, {6, 6}, {8, 2}, {10, 10}, {14, 14}, {20, 20}})
        graphs.emplace_back("sheet " + std::to_string(n) + "x" + std::to_string(m),
                            FromFramework(kekulesample::BenzenoidSheet(n, m)));
    for (int rings : {1, 10, 100})
        graphs.emplace_back("polyacene " + std::to_string(rings), Polyacene(rings));
    for (int n : {18, 20, 101})
        graphs.emplace_back("annulene " + std::to_string(n), Polyene(n, true));
    for (int n : {100, 101})
        graphs.emplace_back("polyene " + std::to_string(n), Polyene(n, false));

    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& [name, g] : graphs)
        for (const char* type : {"C Benzene", ""}) {
            TestTable model;
            Build(model, g, type);
            out.emplace_back(name + (*type ? " typed" : " drawn"), KekuleDigest(model));
        }
    // Odd systems: atoms taken out of a fullerene and of sheets.
    const std::vector<std::pair<std::string, Graph>> whole = {
        {"fullerene 1", FromFramework(kekulesample::Fullerene(1))},
        {"sheet 4x4", FromFramework(kekulesample::BenzenoidSheet(4, 4))},
        {"sheet 6x3", FromFramework(kekulesample::BenzenoidSheet(6, 3))}};
    for (const auto& [name, g] : whole)
        for (int count : {1, 2, 3})
            for (unsigned seed : {1u, 2u, 3u}) {
                TestTable model;
                Build(model, WithoutAtoms(g, count, seed), "");
                out.emplace_back(name + " less " + std::to_string(count) + " seed " + std::to_string(seed),
                                 KekuleDigest(model));
            }
    // Heteroatoms drawn delocalised in a sheet: a pyrrole-like nitrogen with its hydrogen, a furan-like
    // oxygen and a pyridine-like nitrogen at edge atoms, and a cation.
    for (int variant = 0; variant < 4; ++variant) {
        Graph g = FromFramework(kekulesample::BenzenoidSheet(3, 3));
        std::vector<int> degree(g.symbols.size(), 0);
        for (auto [a, b] : g.bonds)
            ++degree[static_cast<std::size_t>(a)], ++degree[static_cast<std::size_t>(b)];
        std::vector<int> edge;
        for (std::size_t a = 0; a < degree.size(); ++a)
            if (degree[a] == 2) edge.push_back(static_cast<int>(a));
        std::vector<int> hydrogens;
        if (variant == 0) {
            g.symbols[static_cast<std::size_t>(edge[0])] = "N";
            hydrogens.push_back(edge[0]);
        } else if (variant == 1) {
            g.symbols[static_cast<std::size_t>(edge[1])] = "O";
        } else if (variant == 2) {
            g.symbols[static_cast<std::size_t>(edge[2])] = "N";
            g.symbols[static_cast<std::size_t>(edge[5])] = "N";
        }
        TestTable model;
        Build(model, g, "", hydrogens);
        if (variant == 3) model.GetAtom(edge[3])->SetFormalCharge(1);
        out.emplace_back("sheet 3x3 heteroatoms " + std::to_string(variant), KekuleDigest(model));
    }
    return out;
}

// The NCI set's aromatic molecules as the model takes them in keeping the input's coordinates (the core's
// solver places the double bonds then), the model's pass ordering the delocalised bonds again.
std::vector<std::pair<std::string, std::uint64_t>> NciDigests() {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/molecules/nci_aromatic.smi");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        std::unique_ptr<mkMolecule> molecule;
        try {
            molecule = Smiles(line.substr(0, tab));
        } catch (const std::exception&) {
        }
        if (!molecule) continue;
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = true;
        if (!model.ImportMkMolecule(molecule.get(), 2, 0, false)) continue;
        out.emplace_back("nci " + line.substr(tab + 1), KekuleDigest(model));
    }
    return out;
}

TEST_F(ModelKekuleDigestTest, VariedSetKeepsItsKekuleStructures) {
    std::vector<std::pair<std::string, std::uint64_t>> digests = FrameworkDigests();
    const auto nci = NciDigests();
    digests.insert(digests.end(), nci.begin(), nci.end());
    storeddigests::PrintIfAsked("DUMP_DIGESTS", digests);
    storeddigests::Map stored;
    ASSERT_TRUE(storeddigests::Read("model_kekule_digests.txt", stored))
        << "missing model_kekule_digests.txt";
    EXPECT_GT(nci.size(), 3000u);
    EXPECT_EQ(digests.size(), stored.size());
    const auto [differ, missing] = storeddigests::Compare(digests, stored);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differ, 0);
}

} // namespace
