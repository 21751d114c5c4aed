// The core's one installer and the required-hooks switch: the analyses install what they need, and a
// missing hook that is asked for is a core error naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/mkCoreInstall.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "tests/support/ScopedCoreHooks.h"

namespace {

TEST(mkCoreInstallTest, InstallsEveryPartOnceAndTheAnalysesCallIt) {
    ScopedCoreHooks restore;
    ScopedCoreHooks::ClearAll();
    EXPECT_FALSE(mkCoreInstalled());
    // A process that installed nothing: the analysis installs the core itself, and the perception tells
    // benzene's ring bonds for delocalised, so none gets a double-bond descriptor.
    mkMolecule benzene;
    DrawKekuleBenzene(benzene);
    cipDescriptorAnalysis analysis(&benzene);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(analysis.GetBondDescriptorText(b), "") << "bond " << b;
    EXPECT_TRUE(mkCoreInstalled());
    const auto percep = mkGetPerceptionHooks().buildPercep;
    const auto map = mkGetReactionHooks().mapAtoms;
    mkInstallCore();
    EXPECT_EQ(mkGetPerceptionHooks().buildPercep, percep);
    EXPECT_EQ(mkGetReactionHooks().mapAtoms, map);
    EXPECT_NE(mkGetRGroupOps().numGroups, nullptr);
    EXPECT_NE(mkGetGeom3dRoutines().position, nullptr);
}

TEST(mkCoreInstallTest, AMissingHookIsNamedWhenHooksAreRequired) {
    struct Case {
        const char* name;
        std::function<void()> remove;
        std::function<void()> ask;
    };
    // The molecule goes while the core is installed, so that what it cached is deleted by its own hooks.
    ScopedCoreHooks outer;
    mkInstallCore();
    mkMolecule mol;
    DrawKekuleBenzene(mol);
    mkReaction reaction;
    const Case cases[] = {
        {"delocalisation perception", [] { mkGetPerceptionHooks().buildPercep = nullptr; },
         [&] {
             mol.InvalidatePerception();
             mol.GetPercep();
         }},
        {"stereo perception", [] { mkGetPerceptionHooks().buildStereo = nullptr; },
         [&] {
             mol.InvalidatePerception();
             mol.GetStereo();
         }},
        {"tautomer analysis", [] { mkGetPerceptionHooks().buildTautomerAnalysis = nullptr; },
         [&] {
             mol.InvalidatePerception();
             mol.GetTautomerAnalysis(false);
         }},
        {"symmetry of the perception", [] { mkGetStereoInputHooks().symmetry = nullptr; },
         [&] { mkStereoGetSymmetry(mol); }},
        {"reaction atom mapper", [] { mkResetReactionHooks(); },
         [&] { mkMapReactionAtoms(reaction, nullptr, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCoreHooks restore;
        mkInstallCore();
        c.remove();
        mkSetHooksRequired(false);
        EXPECT_NO_THROW(c.ask()) << "the core's own tests may ask for the neutral answer";
        mkSetHooksRequired(true);
        try {
            c.ask();
            ADD_FAILURE() << "no error for the missing hook";
        } catch (const mkErr2& e) {
            ASSERT_NE(e.GetError(), nullptr);
            EXPECT_NE(e.GetError()->m_message.find(c.name), std::string::npos) << e.GetError()->m_message;
        }
        mkInstallCore();
        EXPECT_NO_THROW(c.ask()) << "installed again, the hook answers";
    }
}

} // namespace
