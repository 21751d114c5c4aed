// The rule-based typer on real molecules beside RDKit's MMFF94 and Open Babel's Sybyl types: a sample of
// cdk2.sdf and of the NCI set (tools/forcefield/typer_peers.py; bench/atom_typing runs the whole sets),
// typed with the installed building table through the model's atom-type assignment.
#include <gtest/gtest.h>

#include "forcefield/params/ParameterSet.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/standins/ModelPerception.h"
#include "tests/support/TyperPeers.h"

namespace {

TEST(OldAtomTypeSetterPeers, TheSampleIsTypedAsThePeersTypeIt) {
    CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, nullptr);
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
    EXPECT_GE(tally.MmffShare(), 0.95) << report;
    EXPECT_GE(tally.SybylShare(), 0.97) << report;
    // The five-ring types are told by ring size and partner, and a benzene carbon fused to a saturated
    // five-ring (an oxindole's) has the ring size too: none of them may land on an atom of another kind. The
    // nitrogens' alpha/beta split and substituted pyrrole nitrogens are what the table cannot tell.
    for (const auto& [pair, count] : tally.mmffMismatches) {
        const std::string type = pair.substr(0, pair.find(" -> "));
        const bool fiveRing = type.find(" Alpha") != std::string::npos || type == "H Pyrrole" || type == "N Azole";
        if (fiveRing && pair != "N Azole -> 65" && pair != "N Azole -> 39") ADD_FAILURE() << count << " x " << pair;
    }
    SetModelAtomTyping(nullptr);
    SetOldTypeSetterHooks({});
    DestroyParameterSet();
}

} // namespace
