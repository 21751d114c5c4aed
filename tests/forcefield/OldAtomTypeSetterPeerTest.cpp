// The rule-based typer on real molecules beside RDKit's MMFF94 and Open Babel's Sybyl types: a sample of
// cdk2.sdf and of the NCI set (tools/forcefield/typer_peers.py; bench/atom_typing runs the whole sets),
// typed with the installed building table through the model's atom-type assignment.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/typing/ModelAtomTyping.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/KekuleSamples.h"
#include "tests/support/TyperPeers.h"

namespace {

TEST(OldAtomTypeSetterPeers, TheSampleIsTypedAsThePeersTypeIt) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    InstallModelAtomTyping();
    typerpeers::KeptPerception perception;
    const auto mmff = typerpeers::LoadMap(std::string(VERANTH_TEST_DATA) + "/typer_mmff_map.tsv");
    const auto sybyl = typerpeers::LoadMap(std::string(VERANTH_TEST_DATA) + "/typer_sybyl_map.tsv");
    typerpeers::Tally tally;
    for (const moltable::Molecule& table : moltable::LoadFile(moltable::DataFile("typer_peers_sample.txt"))) {
        auto model = typerpeers::BuildModel(table);
        model->AssignAtomTypes();
        typerpeers::Compare(table, *model, mmff, sybyl, tally);
    }
    const std::string report = typerpeers::Report(tally);
    std::printf("%s", report.c_str());
    EXPECT_EQ(tally.molecules, 110);
    EXPECT_EQ(tally.untyped, 0) << report;
    EXPECT_GE(tally.MmffShare(), 0.98) << report;
    EXPECT_GE(tally.SybylShare(), 0.98) << report;
    // The five-ring types are told by ring size and partner (a beta carbon's is an alpha carbon), and a
    // benzene carbon fused to a saturated five-ring (an oxindole's) has the ring size too: none of them may
    // land on an atom of another kind. The nitrogens' alpha/beta split and substituted pyrrole nitrogens are
    // what the table cannot tell.
    for (const auto& [pair, count] : tally.mmffMismatches) {
        const std::string type = pair.substr(0, pair.find(" -> "));
        const bool fiveRing = type.find(" Alpha") != std::string::npos ||
                              type.find(" Beta") != std::string::npos || type == "H Pyrrole" ||
                              type == "N Azole";
        if (fiveRing && pair != "N Azole -> 65" && pair != "N Azole -> 39")
            ADD_FAILURE() << count << " x " << pair;
    }
    SetModelAtomTyping(nullptr);
    SetOldTypeSetterHooks({});
    DestroyParameterSet();
}

// Aromatic carbons of five-membered rings by their place beside the heteroatom: bonded to it (alpha) or to
// an alpha carbon (beta), in the ring and at a fusion to a benzene ring; a benzene carbon beside them stays
// a benzene carbon. A fullerene, every carbon in a ring of five and none beside a heteroatom, is typed
// within the typer's budget (each carbon looks for an alpha partner among carbons that look for one too).
TEST(OldAtomTypeSetterPeers, FiveRingCarbonsAreToldByTheirPlaceBesideTheHeteroatom) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    InstallModelAtomTyping();
    typerpeers::KeptPerception perception;
    // Atoms (symbol, smallest ring), bonds (a, b, order, delocalised); hydrogens left out.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> atoms;
        std::vector<std::array<int, 4>> bonds;
        std::vector<const char*> types;
    };
    const Case cases[] = {
        {"furan",
         {{"O", 5}, {"C", 5}, {"C", 5}, {"C", 5}, {"C", 5}},
         {{0, 1, 1, 1}, {1, 2, 2, 1}, {2, 3, 1, 1}, {3, 4, 2, 1}, {4, 0, 1, 1}},
         {"O Furan", "C Furan Alpha", "C Furan Beta", "C Furan Beta", "C Furan Alpha"}},
        {"thiophene",
         {{"S", 5}, {"C", 5}, {"C", 5}, {"C", 5}, {"C", 5}},
         {{0, 1, 1, 1}, {1, 2, 2, 1}, {2, 3, 1, 1}, {3, 4, 2, 1}, {4, 0, 1, 1}},
         {"S Thiophene", "C Thiophene Alpha", "C Thiophene Beta", "C Thiophene Beta", "C Thiophene Alpha"}},
        // Indole: N1 (with its hydrogen), C2, C3, C3a, C4 to C7, C7a.
        {"indole",
         {{"N", 5}, {"C", 5}, {"C", 5}, {"C", 5}, {"C", 6}, {"C", 6}, {"C", 6}, {"C", 6}, {"C", 5}, {"H", 0}},
         {{0, 1, 1, 1},
          {1, 2, 2, 1},
          {2, 3, 1, 1},
          {3, 4, 1, 1},
          {4, 5, 2, 1},
          {5, 6, 1, 1},
          {6, 7, 2, 1},
          {7, 8, 1, 1},
          {8, 3, 2, 1},
          {8, 0, 1, 1},
          {0, 9, 1, 0}},
         {"N Pyrrole", "C Pyrrole Alpha", "C Pyrrole Beta", "C Pyrrole Beta", "C Benzene", "C Benzene",
          "C Benzene", "C Benzene", "C Pyrrole Alpha", "H Pyrrole"}},
    };
    for (const Case& c : cases) {
        ViewableModel model;
        for (const auto& [symbol, ring] : c.atoms) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbol);
            atom->SetFormalCharge(0);
            atom->SetRingSize(ring);
        }
        for (const auto& [a, b, order, deloc] : c.bonds) {
            Bond* bond = model.CreateBond(model.GetAtoms()[static_cast<std::size_t>(a)],
                                          model.GetAtoms()[static_cast<std::size_t>(b)]);
            bond->SetOrder(order);
            bond->SetDelocalized(deloc != 0);
        }
        model.AssignAtomTypes();
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            const AtomTypeEntry* type = model.GetAtoms()[i]->GetAtomType();
            EXPECT_EQ(type ? type->Name : "(none)", c.types[i]) << c.name << " atom " << i;
        }
    }

    static std::vector<std::string> reported;
    reported.clear();
    SetTableFailureReporter([](const std::string& message) { reported.push_back(message); });
    for (const int level : {0, 1}) {
        const kekulesample::Framework f = kekulesample::Fullerene(level);
        ViewableModel model;
        for (std::size_t k = 0; k < f.xyz.size(); ++k) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol("C");
            atom->SetFormalCharge(0);
            atom->SetRingSize(5);
        }
        for (auto [a, b] : f.bonds) {
            Bond* bond = model.CreateBond(model.GetAtoms()[static_cast<std::size_t>(a)],
                                          model.GetAtoms()[static_cast<std::size_t>(b)]);
            bond->SetOrder(1);
            bond->SetDelocalized(true);
        }
        model.AssignAtomTypes();
        int benzene = 0;
        for (const Atom* atom : model.GetAtoms())
            if (atom->GetAtomType() && atom->GetAtomType()->Name == "C Benzene") ++benzene;
        EXPECT_EQ(benzene, static_cast<int>(f.xyz.size())) << "fullerene of " << f.xyz.size();
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
    SetTableFailureReporter(nullptr);
    SetModelAtomTyping(nullptr);
    SetOldTypeSetterHooks({});
    DestroyParameterSet();
}

} // namespace
