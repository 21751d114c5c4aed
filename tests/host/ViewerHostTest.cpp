// The viewer as a page drives it through the host: outside files drawn in the colouring and display modes a
// user picks, each picture judged by what it shows; the view's menu commands and the members a script calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PictureCompare.h"

namespace {

using compat::gdi::BlueOf;
using compat::gdi::GreenOf;
using compat::gdi::RedOf;

// A two-chain protein (HIV protease, chains A and B, with its inhibitor) from PyMOL's own tutorial data.
const char* const kTwoChains = "/usr/share/pymol/data/tut/1hpv.pdb";

// Steps that give the page a plain white background and no toolbar, so that a dark pixel can only be the
// model.
const std::vector<std::string> kWhiteBackground = {"Settings.BackgroundEffect=0",
                                                   "Settings.BackgroundColor=16777215", "ShowToolbar=0"};

class ViewerHost : public HostFixture {
protected:
    ViewerHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}

    // The snapshot `name` that the steps take on the page; fails the test when the page fails.
    compat::gdi::Bitmap Shot(const std::string& page, std::vector<std::string> steps,
                             const std::string& name) {
        const std::string path = dir_ + "/" + name + ".png";
        steps.push_back("--snapshot");
        steps.push_back(path);
        compat::gdi::Bitmap picture;
        EXPECT_EQ(RunPath(page, steps), 0) << err.str();
        EXPECT_TRUE(picturecompare::LoadPng(path, picture)) << path;
        return picture;
    }
};

// How many pixels of the picture pass the test.
std::int64_t Count(const compat::gdi::Bitmap& picture, const std::function<bool(int, int, int)>& test) {
    std::int64_t n = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const compat::gdi::Color c = picture.GetPixel(x, y);
            n += test(RedOf(c), GreenOf(c), BlueOf(c));
        }
    return n;
}

// A shaded pixel of an orange to red colour whose green is the fraction lo..hi of its red.
std::function<bool(int, int, int)> RedToOrange(double lo, double hi) {
    return [lo, hi](int r, int g, int b) { return r > 80 && b < r / 4 && g >= lo * r && g <= hi * r; };
}

bool Dark(int r, int g, int b) {
    return std::max({r, g, b}) < 50;
}

// The pieces the pixels that are not white make, touching pixels (diagonals included) joined.
int Pieces(const compat::gdi::Bitmap& picture) {
    const int w = picture.Width(), h = picture.Height();
    std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
    auto inked = [&](int x, int y) {
        const compat::gdi::Color c = picture.GetPixel(x, y);
        return std::min({RedOf(c), GreenOf(c), BlueOf(c)}) < 230;
    };
    int pieces = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[static_cast<std::size_t>(y0) * w + x0] || !inked(x0, y0)) continue;
            ++pieces;
            stack.push_back({x0, y0});
            seen[static_cast<std::size_t>(y0) * w + x0] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= w || v >= h) continue;
                        char& mark = seen[static_cast<std::size_t>(v) * w + u];
                        if (mark || !inked(u, v)) continue;
                        mark = 1;
                        stack.push_back({u, v});
                    }
            }
        }
    return pieces;
}

TEST_F(ViewerHost, ATwoChainProteinIsColouredByChainAndByGroupNeverBlack) {
    const std::string page = WriteSrcPage(dir_, "1hpv.pdb", ReadFileBytes(kTwoChains));
    std::vector<std::string> steps = kWhiteBackground;
    steps.push_back("Settings.ColorBy=4");
    const compat::gdi::Bitmap byChain = Shot(page, steps, "by_chain");
    // Chain A takes the ramp's (255, 68, 0), chain B its (255, 136, 0).
    EXPECT_GT(Count(byChain, RedToOrange(0.15, 0.38)), 400) << "chain A";
    EXPECT_GT(Count(byChain, RedToOrange(0.42, 0.65)), 400) << "chain B";
    EXPECT_LT(Count(byChain, Dark), 20) << "no part of a chain is drawn black";

    steps.back() = "Settings.ColorBy=2";
    const compat::gdi::Bitmap byGroup = Shot(page, steps, "by_group");
    EXPECT_LT(Count(byGroup, Dark), 20) << "residues without a colour of their own are not drawn black";
    EXPECT_GT(Count(byGroup, [](int r, int g, int b) { return b > 120 && b > r && g < b; }), 400)
        << "the cartoons keep their secondary-structure colours";
}

// The snapshot is drawn at its own size: a wire-frame caffeine is one connected drawing, as in the window,
// not rows of dots and dashes left from a picture of twice the size.
TEST_F(ViewerHost, AWireFrameSnapshotDrawsWholeBonds) {
    const std::string page =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    std::vector<std::string> steps = kWhiteBackground;
    steps.push_back("Display.DisplayMode=1");
    const compat::gdi::Bitmap wire = Shot(page, steps, "wire_frame");
    EXPECT_GT(Count(wire, [](int r, int g, int b) { return std::min({r, g, b}) < 230; }), 400);
    EXPECT_EQ(Pieces(wire), 1) << "every bond is drawn whole";
}

// A display mode set to DefaultMode draws the default it stands for: on the model's own record the mode
// SetDefault gives it, ball and stick, and for ligands their default, ball and stick too.
TEST_F(ViewerHost, DefaultModeDrawsTheDefaultItStandsFor) {
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    const std::string protein =
        WriteSrcPage(dir_, "5dpv.pdb", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/5dpv.pdb"));
    struct Case {
        const std::string& page;
        std::string reference, defaultMode;
    } cases[] = {
        {caffeine, "Display.DisplayMode=3", "Display.DisplayMode=0"},
        {protein, "Settings.LigandDisplayMode=3", "Settings.LigandDisplayMode=0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = kWhiteBackground;
        const std::string shot = dir_ + "/reference.png";
        for (const std::string& step : {c.reference, std::string("--snapshot"), shot, c.defaultMode})
            steps.push_back(step);
        const compat::gdi::Bitmap byDefault = Shot(c.page, steps, "default");
        compat::gdi::Bitmap reference;
        ASSERT_TRUE(picturecompare::LoadPng(shot, reference));
        EXPECT_GT(Count(byDefault,
                        [](int r, int g, int b) {
                            return std::min({r, g, b}) < 230;
                        }),
                  2000)
            << c.defaultMode;
        EXPECT_EQ(picturecompare::DifferentPixels(byDefault, reference), 0) << c.defaultMode;
    }
    ASSERT_EQ(RunPath(caffeine, {"Display.DisplayMode=0", "Display.DisplayMode"}), 0) << err.str();
    EXPECT_EQ(StepAnswer(out.str(), "Display.DisplayMode"), "3\n") << "read back as BallStick";
}

// ShowLabel written as true shows the atom labels (it reads back 1, "Visible"); red and blue stereo is drawn
// on black, so that the sample page's blue background leaves each eye's channel its contrast.
TEST_F(ViewerHost, LabelsAndRedBlueStereoShowWhatTheyName) {
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    const std::string plain = dir_ + "/plain.png";
    std::vector<std::string> steps = kWhiteBackground;
    for (const char* step :
         {"ShowToolbar=0", "--snapshot", plain.c_str(), "Display.ShowLabel=true", "Display.ShowLabel"})
        steps.push_back(step);
    const compat::gdi::Bitmap labelled = Shot(caffeine, steps, "labelled");
    EXPECT_EQ(StepAnswer(out.str(), "Display.ShowLabel"), "1\n" + dir_ + "/labelled.png\n");
    compat::gdi::Bitmap unlabelled;
    ASSERT_TRUE(picturecompare::LoadPng(plain, unlabelled));
    EXPECT_GT(picturecompare::DifferentPixels(labelled, unlabelled), 200) << "the labels are drawn";

    // The sample page's own blue background.
    const compat::gdi::Bitmap stereo =
        Shot(std::string(VERANTH_SAMPLES) + "/index.html", {"Settings.ShowRedBlue=true"}, "red_blue");
    const auto lit = [&](int channel) {
        return Count(stereo, [channel](int r, int, int b) { return (channel == 0 ? r : b) > 100; });
    };
    const std::int64_t all = static_cast<std::int64_t>(stereo.Width()) * stereo.Height();
    EXPECT_TRUE(
        Dark(RedOf(stereo.GetPixel(0, 0)), GreenOf(stereo.GetPixel(0, 0)), BlueOf(stereo.GetPixel(0, 0))));
    for (int channel : {0, 2}) {
        EXPECT_GT(lit(channel), 2000) << "the molecule in channel " << channel;
        EXPECT_LT(lit(channel), all / 2) << "on a background that leaves channel " << channel << " dark";
    }
}

// The pixels of rows top to bottom (not included) of the picture, as a picture of their own.
compat::gdi::Bitmap Rows(const compat::gdi::Bitmap& picture, int top, int bottom) {
    compat::gdi::Bitmap part(picture.Width(), bottom - top);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.Width(); ++x)
            part.SetPixel(x, y - top, picture.GetPixel(x, y));
    return part;
}

// The toolbar is drawn with its buttons, along the edge it is shown at, the current tool (rotate) pressed
// in and the stop button greyed while no demo runs; a running spin presses its button and lights stop.
TEST_F(ViewerHost, TheToolbarIsDrawnWithItsButtons) {
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    constexpr int kStrip = 26;
    const auto black = [](int r, int g, int b) { return std::max({r, g, b}) < 40; };
    const auto pressed = [](int r, int g, int b) { return r == 255 && g == 226 && b == 170; };
    const auto stopRed = [](int r, int g, int b) { return r == 208 && g == 32 && b == 32; };
    struct Case {
        std::vector<std::string> steps;
        bool top, spinning;
    } cases[] = {
        {{}, false, false},
        {{"ShowToolbar=2"}, true, false},
        {{"PlayDemo 0 0 0 0 1 0 1 0"}, false, true},
    };
    for (const Case& c : cases) {
        const compat::gdi::Bitmap shot = Shot(caffeine, c.steps, "toolbar");
        ASSERT_EQ(shot.Height(), 240);
        const compat::gdi::Bitmap strip =
            c.top ? Rows(shot, 0, kStrip) : Rows(shot, shot.Height() - kStrip, shot.Height());
        EXPECT_GT(Count(strip, black), 100) << "the buttons' outlines";
        // Rotate is the tool; spin, while it runs, is pressed in too: the pressed face around each.
        EXPECT_GT(Count(strip, pressed), (c.spinning ? 2 : 1) * 200);
        EXPECT_EQ(Count(strip, stopRed) > 50, c.spinning) << "stop is offered only while a demo runs";
    }
}

// With the rotation bar on, the rotate tool's zone along the view's edges shows while the pointer rests in
// it, and a snapshot taken then shows it too: lighter edges over the picture.
TEST_F(ViewerHost, TheRotationBarShowsWhereThePointerRests) {
    std::ofstream(dir_ + "/rotation.vrt", std::ios::binary)
        << ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt");
    const std::string page = dir_ + "/rotation.html";
    std::ofstream(page) << "<object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" width=\"400\" "
                           "height=\"400\">\n<param name=\"SRC\" value=\"rotation.vrt\">\n"
                           "<param name=\"TOOLBAR\" value=\"hidden\">\n"
                           "<param name=\"ROTATIONBAR\" value=\"true\">\n</object>\n";
    const std::string before = dir_ + "/before.png";
    const compat::gdi::Bitmap zone = Shot(
        page, {"ShowRotationBar", "--snapshot", before, "--click", "200,200", "--mouse", "move", "200", "5"},
        "zone");
    EXPECT_NE(out.str().find("ShowRotationBar = true"), std::string::npos) << out.str();
    compat::gdi::Bitmap plain;
    ASSERT_TRUE(picturecompare::LoadPng(before, plain));
    // The middle of each edge band is lighter with the zone than without; the centre is untouched.
    for (auto [x, y] : {std::pair{200, 8}, std::pair{200, 391}, std::pair{8, 150}, std::pair{391, 150}}) {
        const compat::gdi::Color a = zone.GetPixel(x, y), b = plain.GetPixel(x, y);
        EXPECT_GT(RedOf(a) + GreenOf(a) + BlueOf(a), RedOf(b) + GreenOf(b) + BlueOf(b) + 100)
            << x << "," << y;
    }
    EXPECT_EQ(zone.GetPixel(120, 300), plain.GetPixel(120, 300));
}

// The commands of the view's own menu that had no handler, sent from the page as the user's choice of the
// item: each is taken (the host fails a step for a command nobody takes).
TEST_F(ViewerHost, TheViewsCameraSelectionAndCopyCommandsAreTaken) {
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    std::vector<std::string> steps = {"Atoms.Item(0).Selected=true", "Atoms.Item(5).Selected=true"};
    for (int id : {33799, 33800, 33801, 33802, 33803, 33804, 33830, 33831, 33832, 33833, 33837,
                   33287, 33293, 33596, 33597, 33598, 33599, 33291, 33295, 33805, 33806, 33807}) {
        steps.push_back("--command");
        steps.push_back(std::to_string(id));
    }
    EXPECT_EQ(RunPath(caffeine, steps), 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

// The number a get step printed ("Atoms.Count = 24"); NaN when it printed none.
double Printed(const std::string& output, const std::string& step) {
    const std::string answer = StepAnswer(output, step);
    return answer.empty() ? std::nan("") : std::stod(answer.substr(0, answer.find('\n')));
}

// A step's arguments that name objects of the control are handed over as those objects; a member given an
// argument of the wrong kind fails with a message naming it.
TEST_F(ViewerHost, StepsHandObjectsToMembersAndWrongKindsFail) {
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    std::vector<std::string> steps = {"Measurements.CreateDistance Atoms.Item(0) Atoms.Item(1)",
                                      "Measurements.Count", "Measurements.Item(0).Value",
                                      "Measurements.Distance Atoms.Item(0).XYZ Atoms.Item(1).XYZ"};
    for (int atom : {0, 1})
        for (const char* axis : {"X", "Y", "Z"})
            steps.push_back("Atoms.Item(" + std::to_string(atom) + ").XYZ." + axis);
    ASSERT_EQ(RunPath(caffeine, steps), 0) << err.str();
    const std::string said = out.str();
    EXPECT_EQ(Printed(said, "Measurements.Count"), 1) << said;
    double squared = 0;
    for (const char* axis : {"X", "Y", "Z"}) {
        const double d = Printed(said, std::string("Atoms.Item(0).XYZ.") + axis) -
                         Printed(said, std::string("Atoms.Item(1).XYZ.") + axis);
        squared += d * d;
    }
    EXPECT_GT(squared, 1.0);
    EXPECT_NEAR(Printed(said, "Measurements.Item(0).Value"), std::sqrt(squared), 1e-9);
    EXPECT_NEAR(Printed(said, steps[3]), std::sqrt(squared), 1e-9);

    struct Wrong {
        std::string step, says;
    } wrong[] = {
        {"Measurements.CreateDistance 5 Atoms.Item(1)", "argument 1 is not an atom of this model"},
        {"Measurements.Distance Atoms.Item(0) Atoms.Item(1).XYZ", "argument 1 is not a point"},
        {"Measurements.CreateDistance Atoms.Item(0) Atoms.Item(1).Charge", "Charge: no such member"},
    };
    for (const Wrong& w : wrong) {
        EXPECT_EQ(RunPath(caffeine, {w.step}), 1) << w.step;
        EXPECT_NE(err.str().find(w.says), std::string::npos) << err.str();
    }
}

// The orbital energy answers to the name the help lists (Energy) and to its stored one (Engery); Spin turns
// the model about the line it is given, and PlayMovie says that it plays nothing here.
TEST_F(ViewerHost, OrbitalEnergySpinAndPlayMovieDoWhatTheySay) {
    const std::string dvb = WriteSrcPage(
        dir_, "dvb.fchk", ReadFileBytes("/work/shared/outside/fchk/basicGaussian09_dvb_sp.fchk"));
    const std::string homo = "Surfaces.Item(3).Orbitals.Item(34)";
    ASSERT_EQ(RunPath(dvb, {homo + ".Label", homo + ".Energy", homo + ".Engery"}), 0) << err.str();
    EXPECT_EQ(StepAnswer(out.str(), homo + ".Label").substr(0, 5), "HOMO\n");
    // The file's 35th alpha orbital energy, -0.153085134 hartree, in electronvolts.
    EXPECT_NEAR(Printed(out.str(), homo + ".Energy"), -0.153085134 * 27.211386, 1e-3);
    EXPECT_EQ(Printed(out.str(), homo + ".Energy"), Printed(out.str(), homo + ".Engery"));

    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    const std::string before = dir_ + "/before.png";
    const compat::gdi::Bitmap turned =
        Shot(caffeine, {"--snapshot", before, "Spin 0 0 0 0 1 0 5", "--wait", "1000"}, "spun");
    compat::gdi::Bitmap still;
    ASSERT_TRUE(picturecompare::LoadPng(before, still));
    EXPECT_GT(picturecompare::DifferentPixels(turned, still), 500) << "the model turned about y";
    EXPECT_EQ(RunPath(caffeine, {"PlayMovie"}), 1);
    EXPECT_NE(err.str().find("this control plays no movie"), std::string::npos) << err.str();
}

// The view is fitted to the surfaces shown as well as to the atoms: a one-atom density cube's surface, shown
// as the file opens, and caffeine's solvent surface fitted to the window, each fill the frame and end inside
// it (on black, every bright pixel is the surface).
TEST_F(ViewerHost, TheViewFitsTheSurfacesItShows) {
    const std::string cube = WriteSrcPage(
        dir_, "hydrogen.cub", ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/calc/hydrogen_density.cub"));
    const std::string caffeine =
        WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/caffeine.vrt"));
    const std::vector<std::string> black = {"Settings.BackgroundEffect=0", "Settings.BackgroundColor=0",
                                            "ShowToolbar=0"};
    struct Case {
        std::string page;
        std::vector<std::string> steps;
    } cases[] = {
        {cube, {}},
        {caffeine, {"Surfaces.Item(0).Visible=true", "FitToWindow"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = black;
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        const compat::gdi::Bitmap shot = Shot(c.page, steps, "fitted");
        int left = shot.Width(), right = -1, top = shot.Height(), bottom = -1;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x)
                if (const compat::gdi::Color p = shot.GetPixel(x, y);
                    RedOf(p) + GreenOf(p) + BlueOf(p) > 150) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        SCOPED_TRACE(c.page);
        EXPECT_GT(left, 1);
        EXPECT_GT(top, 1);
        EXPECT_LT(right, shot.Width() - 2);
        EXPECT_LT(bottom, shot.Height() - 2) << "the surface ends inside the frame";
        EXPECT_GT(std::max(right - left, bottom - top), std::min(shot.Width(), shot.Height()) * 3 / 4)
            << "and fills it";
    }
}

// The solvent surface of a protein at its default resolution: the union of rounded atom caps that its
// half-angstrom grid cuts (looked at), not the faceted blob of a grid of 30 points over the protein.
TEST_F(ViewerHost, AProteinsSolventSurfaceIsCutAtHalfAnAngstrom) {
    const std::string protein =
        WriteSrcPage(dir_, "5dpv.pdb", ReadFileBytes(std::string(VERANTH_SAMPLES) + "/5dpv.pdb"));
    const std::string shot = dir_ + "/protein_surface.png";
    ASSERT_EQ(RunPath(protein,
                      {"ShowToolbar=0", "Surfaces.Item(0).Visible=true", "FitToWindow", "--snapshot", shot}),
              0)
        << err.str();
    picturecompare::ExpectPngMatches(
        shot, std::string(VERANTH_TEST_DATA) + "/host/protein_solvent_surface.png", 1.0);
}

// A formatted checkpoint lists its calculation's surfaces, but holds no grid of their values, which only
// cube files bring: showing one says so, by script as from the menu, instead of keeping it hidden silently.
TEST_F(ViewerHost, ACheckpointsSurfacesSayThatTheFileHoldsNoGrid) {
    const std::string outside = "/work/shared/outside/fchk/";
    const std::string closedShell =
        WriteSrcPage(dir_, "dvb.fchk", ReadFileBytes(outside + "basicGaussian09_dvb_sp.fchk"));
    const std::string openShell =
        WriteSrcPage(dir_, "dvb_un.fchk", ReadFileBytes(outside + "basicGaussian09_dvb_un_sp.fchk"));
    struct Case {
        const std::string& page;
        std::string step, says;
    } cases[] = {
        {closedShell, "Surfaces.Item(2).Visible=true", "open a cube file of the total density"},
        {closedShell, "Surfaces.Item(3).Visible=true", "open a cube file of the orbital"},
        {openShell, "Surfaces.Item(4).Visible=true", "open a cube file of the spin density"},
        {closedShell, "--command 34054", "open a cube file of the orbital"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        std::istringstream words(c.step);
        for (std::string w; words >> w;)
            steps.push_back(w);
        EXPECT_EQ(RunPath(c.page, steps), 1) << c.step;
        EXPECT_NE(err.str().find("the control says: this file holds no grid; " + c.says), std::string::npos)
            << c.step << ": " << err.str();
    }
}

} // namespace
