// Whole frames of caffeine off screen, compared with reference pictures by pixel statistics.
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;
using rendertest::Scene;

// One row per reference picture. The name serves twice, as the key given to ExpectMatchesReference
// and as the suffix of the generated test, so it must be unique and hold just letters, digits and
// underscores.
struct FrameCase {
    const char* name;
    int mode;
    bool depthFading;
    bool perspective;
};

class CaffeineFrames : public RenderTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CaffeineFrames, MatchReference) {
    const FrameCase& c = GetParam();
    Scene scene(400);
    scene.LoadCaffeine();
    scene.SetMode(c.mode);
    // A reference, so the two writes below reach the model itself. They stand before Fit and
    // Render because the scene is drawn once.
    ModelDisplaySettings& s = scene.model->GetDisplaySettings();
    s.depthFading = c.depthFading;
    s.perspective = c.perspective;
    scene.Fit();
    scene.Render();
    rendertest::ExpectMatchesReference(scene.Picture(), c.name);
}

// The lambda replaces gtest's numeric suffixes, which gives test names such as
// Modes/CaffeineFrames.MatchReference/caffeine_wire.
INSTANTIATE_TEST_SUITE_P(Modes, CaffeineFrames,
                         ::testing::Values(FrameCase{"caffeine_wire", 0, false, false},
                                           FrameCase{"caffeine_ball_stick", 1, false, false},
                                           FrameCase{"caffeine_sticks", 4, false, false},
                                           FrameCase{"caffeine_space_filling", 3, false, false},
                                           FrameCase{"caffeine_ball_stick_fog", 1, true, false},
                                           FrameCase{"caffeine_ball_stick_frustum", 1, false, true},
                                           FrameCase{"caffeine_space_filling_fog_frustum", 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
