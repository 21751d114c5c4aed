// The chemistry core's seams, its only calls into the libraries above it: the core's own perception needs
// none of them, and one that is asked for and not installed is an error naming it, never a neutral answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/formula/mkVdwFallback.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkStereo.h"
#include "mkReactionTestSupport.h"
#include "tests/support/KekuleSamples.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/ScopedCoreSeams.h"

namespace {

TEST(mkCoreSeams, TheCoresOwnAnalysesNeedNoSeam) {
    ScopedCoreSeams none;
    // The perception tells benzene's ring bonds for delocalised, so none gets a double-bond descriptor.
    mkMolecule benzene;
    kekulesample::DrawKekuleBenzene(benzene);
    EXPECT_EQ(benzene.GetPercep()->m_bsDelocalized.Count(), 6);
    cipDescriptorAnalysis analysis(&benzene);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(analysis.GetBondDescriptorText(b), "") << "bond " << b;
    EXPECT_NE(benzene.GetSymmetry(0, 0), nullptr);
    EXPECT_NE(benzene.GetTautomerAnalysis(false), nullptr);
    EXPECT_NE(benzene.GetRGroupTable(), nullptr);
    // The mapper links the atoms of an unmapped reaction: ethylene's bond becomes ethane's.
    mkReaction reaction;
    BuildReaction(reaction, {{{6, 6}, {{0, 1, 2}}}, {{6, 6}, {{0, 1, 1}}}}, {1, 2});
    reaction.PerceiveReactionCenter();
    EXPECT_EQ(reaction.GetMappedAtom(0) + reaction.GetMappedAtom(1), 5);
    EXPECT_EQ(reaction.GetBond(0)->rxnCtrStatus, mkBond::kRxnChanged);
}

TEST(mkCoreSeams, AMissingSeamIsAnErrorNamingIt) {
    // The structure dump writes its formula line for a molecule whose stereo is perceived.
    mkMolecule acid = minismiles::Molecule("CC(=O)O");
    acid.GetStereo();
    // An R-group value's link line ends in the value's SMILES: a methyl with one connection point.
    mkMolecule methyl;
    methyl.AppendAtom(mkNewAtom(6, 0, 0, 0));
    methyl.AppendAtom(mkNewAtom(kmkElemConnectionPoint, 1, 0, 0));
    methyl.AppendBond(mkNewBond(0, 1, kmkOrderSingle));
    mkSuperatom value(methyl, -1, true);
    value.AddLink({-1, 1, 0});
    struct Case {
        const char* seam;
        std::function<void(mkCoreSeams&)> install;
        std::function<std::string()> ask;
        std::string answer;
    };
    const Case cases[] = {
        {"moleculeToSmiles",
         [](mkCoreSeams& s) {
             s.moleculeToSmiles = [](mkMolecule& m, int options) {
                 return "X" + std::to_string(m.GetNA()) + "/" + std::to_string(options);
             };
         },
         [&] { return DumpFormulaLine(acid); }, "{MF= C2H4O2 }{smiles= X4/16 }"},
        {"moleculeToSmiles",
         [](mkCoreSeams& s) { s.moleculeToSmiles = [](mkMolecule&, int) { return std::string("CX"); }; },
         [&] { return mkRGroup::FormatLink(value, value.GetLink(0)); }, "  -1  -1   0   1  CX"},
        {"firstAtomTypeVdw",
         [](mkCoreSeams& s) {
             s.firstAtomTypeVdw = [](const std::string&, double& vdw) { return vdw = 1.7, true; };
             s.elementCovalentRadius = [](const std::string&, double&) { return false; };
         },
         [] { return std::to_string(GetFallbackVdwRadius("C")); }, "1.700000"},
        {"elementCovalentRadius",
         [](mkCoreSeams& s) {
             s.firstAtomTypeVdw = [](const std::string&, double&) { return false; };
             s.elementCovalentRadius = [](const std::string&, double& radius) { return radius = 1.0, true; };
         },
         [] { return std::to_string(GetFallbackVdwRadius("C")); }, "1.800000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScopedCoreSeams seams;
        c.install(seams.Seams());
        EXPECT_EQ(c.ask(), c.answer);
        // The seam lost: an error naming it.
        mkCoreSeams& s = seams.Seams();
        const std::string name = c.seam;
        if (name == "moleculeToSmiles") s.moleculeToSmiles = nullptr;
        if (name == "firstAtomTypeVdw") s.firstAtomTypeVdw = nullptr;
        if (name == "elementCovalentRadius") s.elementCovalentRadius = nullptr;
        ExpectMissingSeam(c.seam, c.ask);
    }
}

} // namespace
