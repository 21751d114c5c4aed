// The model view's surface commands and its drop target through the hosted control: the Surfaces menu's
// command shows the solvent-accessible surface as a wire mesh in the picture, and a file of any readable
// format dropped on the view of an empty control opens there as the page's SRC opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compat/metafile/Metafile.h"
#include "compat/ui/DropDown.h"
#include "compat/ui/HeadlessToolkit.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA) + "/host/";

class ViewGesturesHost : public HostFixture {
protected:
    ViewGesturesHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // Writes the bytes as a file of the test's folder; its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        return dir_ + "/" + name;
    }
    // An empty control whose document may change.
    std::string EditablePage() {
        const std::string page = dir_ + "/editable.html";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\"VIEWONLY\" value=\"false\">\n"
                               "<param name=\"TOOLBAR\" value=\"hidden\">\n</object></body></html>\n";
        return page;
    }
};

TEST_F(ViewGesturesHost, TheSurfaceCommandShowsTheSolventSurface) {
    const std::string page = WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    const std::string plain = dir_ + "/plain.png", shown = dir_ + "/surface_command.png";
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "--snapshot", plain}), 0) << err.str();
    ASSERT_EQ(
        RunPath(page, {"ShowToolbar=0", "--command", "34049", "--command", "34057",
                       "Surfaces.Item(0).Visible", "Surfaces.Item(0).DisplayMode", "--snapshot", shown}),
        0)
        << err.str();
    EXPECT_EQ(out.str(),
              "Surfaces.Item(0).Visible = true\nSurfaces.Item(0).DisplayMode = 1\n" + shown + "\n");
    EXPECT_NE(ReadFileBytes(shown), ReadFileBytes(plain)) << "the wire mesh is drawn";
    // Chosen again, the surface goes.
    ASSERT_EQ(RunPath(page, {"--command", "34049", "--command", "34049", "Surfaces.Item(0).Visible"}), 0)
        << err.str();
    EXPECT_EQ(out.str(), "Surfaces.Item(0).Visible = false\n");
}

TEST_F(ViewGesturesHost, ADoubleClickCountsOnlyAfterAPressThatStayedAClick) {
    // Carbon dioxide along x: its carbon lies at the view's centre. A double click with the selection tool
    // selects the molecule; after a press that was a drag (released away from its point) it is a single
    // press, which selects the carbon. Moves are timed against the double-click time, so they are left to the
    // view's test with its own clock.
    const std::string page = WriteSrcPage(dir_, "co2.mol",
                                          "CO2\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                          "   -1.1600    0.0000    0.0000 O   0  0\n"
                                          "    0.0000    0.0000    0.0000 C   0  0\n"
                                          "    1.1600    0.0000    0.0000 O   0  0\n"
                                          "  1  2  2  0\n  2  3  2  0\nM  END\n");
    struct Case {
        const char* what;
        std::vector<std::string> press; // the first press, up to its release
        bool molecule;
    } cases[] = {
        {"a click", {"--mouse", "lup", "160", "120"}, true},
        {"a release a pixel away", {"--mouse", "lup", "161", "120"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = {"ShowToolbar=0", "--command", "32513", "--mouse",
                                          "ldown",         "160",       "120"};
        steps.insert(steps.end(), c.press.begin(), c.press.end());
        for (const char* step : {"--mouse", "ldouble", "160", "120", "--mouse", "lup", "160", "120",
                                 "Atoms.Item(0).Selected", "Atoms.Item(1).Selected"})
            steps.push_back(step);
        ASSERT_EQ(RunPath(page, steps), 0) << err.str();
        EXPECT_EQ(out.str(), std::string("Atoms.Item(0).Selected = ") + (c.molecule ? "true" : "false") +
                                 "\nAtoms.Item(1).Selected = true\n")
            << c.what;
    }
}

// Right-clicked over empty space, the view's menu offers the solvent radius as a slider (0.1 to 10, one
// decimal): it opens at the surface's radius, and dragging its thumb halfway and letting go sets 5.05 as one
// undo step.
TEST_F(ViewGesturesHost, TheRadiusSliderOfTheViewsMenuSetsTheSurfaceAsOneStep) {
    const std::string page = WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    auto& drops = compat::ui::HeadlessDropDownHost();
    drops.Reset();
    compat::ui::HeadlessWidgets().popupAnswers = {34055};
    drops.scripts.push_back([](compat::ui::TrackDropDown& d) {
        d.Hold();
        d.MoveThumb(50);
        d.LetGo();
    });
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "--command", "34049", "Surfaces.Item(0).Radius", "--mouse",
                             "rdown", "4", "4", "--mouse", "rup", "4", "4", "Surfaces.Item(0).Radius",
                             "--command", "57643", "Surfaces.Item(0).Radius"}),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "Surfaces.Item(0).Radius = 1.4\nSurfaces.Item(0).Radius = 5.05\n"
                         "Surfaces.Item(0).Radius = 1.4\n");
    ASSERT_EQ(drops.shown.size(), 1u) << "the slider dropped down";
    EXPECT_EQ(drops.shown[0].opened.captionText, u"Radius");
    EXPECT_EQ(drops.shown[0].opened.valueText, u"[1.4]");
    EXPECT_EQ(drops.shown[0].opened.minimumText, u"[0.1]");
    EXPECT_EQ(drops.shown[0].opened.position, 13) << "(1.4 - 0.1) / 9.9 of the way";
    drops.Reset();
}

// The view menu's background colour button and demo sliders: the colour chooser opens at the background's
// colour, and the colour picked becomes the background as one undo step; the speed and amplitude go to a
// stopped demo at once (the next drop-down opens at them) and to a running one at its next turn; a spin
// offers no amplitude.
TEST_F(ViewGesturesHost, TheViewsColourButtonAndDemoSlidersReachTheView) {
    const std::string page = WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    const std::vector<std::string> menu = {"--mouse", "rdown", "4", "4", "--mouse", "rup", "4", "4"};
    struct Case {
        const char* what;
        std::vector<std::string> steps; // "menu" stands for a right click that opens the view's menu
        std::deque<int> chosen;         // the item chosen in each menu
        std::vector<int> letGo;         // per drop-down: the thumb position let go at, or -1 to dismiss it
        std::string out;
        std::vector<std::u16string> opened;   // the value each slider opened at
        std::vector<std::uint32_t> colours{}; // the colour each colour chooser opened at
    } cases[] = {
        {"background colour, undone and redone",
         {"Settings.BackgroundColor", "menu", "Settings.BackgroundColor", "--command", "57643",
          "Settings.BackgroundColor", "--command", "57644", "Settings.BackgroundColor"},
         {33571},
         {},
         "",
         {},
         {0x00FF8000u}},
        {"speed of a stopped demo", {"menu", "menu"}, {33600, 33600}, {20, -1}, "", {u"[1.0]", u"[1.1]"}},
        {"speed of a spin, taken at its next turn",
         {"--command", "33593", "menu", "menu", "--wait", "200", "menu"},
         {33600, 33600, 33600},
         {20, -1, -1},
         "",
         {u"[1.0]", u"[1.0]", u"[1.1]"}},
        {"amplitude of a stopped demo", {"menu", "menu"}, {33601, 33601}, {50, -1}, "", {u"[30]", u"[91]"}},
        {"amplitude of a rock, pending",
         {"--command", "33594", "menu", "menu"},
         {33601, 33601},
         {50, -1},
         "",
         {u"[30]", u"[30]"}},
        {"no amplitude while a spin runs", {"--command", "33593", "menu"}, {33601}, {}, "", {}},
    };
    // Picked: 0x00336699 (red 0x99, green 0x66, blue 0x33) over the page's default.
    cases[0].out = "Settings.BackgroundColor = 16744448\nSettings.BackgroundColor = 3368601\n"
                   "Settings.BackgroundColor = 16744448\nSettings.BackgroundColor = 3368601\n";
    auto& drops = compat::ui::HeadlessDropDownHost();
    auto& kit = compat::ui::HeadlessWidgets();
    for (const Case& c : cases) {
        drops.Reset();
        kit.colourRequests.clear();
        kit.colourAnswers = {0x00336699u};
        kit.popupAnswers = c.chosen;
        for (int at : c.letGo)
            drops.scripts.push_back([at](compat::ui::TrackDropDown& d) {
                if (at < 0) return;
                d.Hold();
                d.MoveThumb(at);
                d.LetGo();
            });
        std::vector<std::string> steps = {"ShowToolbar=0"};
        for (const std::string& step : c.steps)
            if (step == "menu")
                steps.insert(steps.end(), menu.begin(), menu.end());
            else
                steps.push_back(step);
        ASSERT_EQ(RunPath(page, steps), 0) << c.what << ": " << err.str();
        EXPECT_EQ(out.str(), c.out) << c.what;
        std::vector<std::u16string> opened;
        for (const auto& shown : drops.shown)
            opened.push_back(shown.opened.valueText);
        EXPECT_EQ(opened, c.opened) << c.what;
        EXPECT_EQ(kit.colourRequests, c.colours)
            << c.what << ": the background's chooser opens at its colour";
    }
    drops.Reset();
    kit.colourAnswers.clear();
    kit.popupAnswers.clear();
}

TEST_F(ViewGesturesHost, AFileDroppedOnTheViewOpensThere) {
    const std::string page = EditablePage();
    const std::string picture = dir_ + "/dropped.png";
    ASSERT_EQ(
        RunPath(page, {"--drop", kData + "ethanol.mol", "160", "120", "Atoms.Count", "--snapshot", picture}),
        0)
        << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 9\n" + picture + "\n");
    // An SD file: its first record.
    ASSERT_EQ(RunPath(page, {"--drop", kData + "cdk2_3.sdf", "160", "120", "Atoms.Count"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 30\n");
    // A file that reads as nothing is refused, and the step says so.
    std::ofstream(dir_ + "/junk.bin", std::ios::binary) << std::string("\x00\x01junk\xff", 7);
    EXPECT_NE(RunPath(page, {"--drop", dir_ + "/junk.bin", "160", "120"}), 0);
    EXPECT_NE(err.str().find("nothing at that point took the file"), std::string::npos) << err.str();
}

// The structure import, the control's own XML model and the filters of the file's extension: whatever road
// a file takes, dropped it gives the model that opening it as the page's file gives.
TEST_F(ViewGesturesHost, AFileOfEveryRoadDroppedOpensAsTheFileItself) {
    const std::string data = VERANTH_TEST_DATA;
    const std::string files[] = {kData + "ethanol.mol", kData + "caffeine.pdb",
                                 kData + "charged_ethanol.vrxml", kData + "boc_gly_ome.mol2",
                                 data + "/fileio/cif/triclinic.cif"};
    const std::string page = EditablePage();
    for (const std::string& file : files) {
        const std::string name = file.substr(file.rfind('/') + 1);
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, name, ReadFileBytes(file)), {"Atoms.Count", "Bonds.Count"}), 0)
            << name << ": " << err.str();
        const std::string opened = out.str();
        ASSERT_NE(opened, "Atoms.Count = 0\nBonds.Count = 0\n") << name;
        ASSERT_EQ(RunPath(page, {"--drop", file, "160", "120", "Atoms.Count", "Bonds.Count"}), 0)
            << name << ": " << err.str();
        EXPECT_EQ(out.str(), opened) << name;
    }
}

// A file dropped on a view that shows atoms lands beside them along x: the new atoms move by one shift that
// puts their smallest x 1 A beyond the larger of the old atoms' largest x (at least 0) and their own smallest
// x, y stays, and undo and redo take the drop back and forth as one step.
TEST_F(ViewGesturesHost, AFileDroppedBesideTheModelLandsBesideIt) {
    const std::string co2Left = "CO2\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                "   -5.1600    0.0000    0.0000 O   0  0\n"
                                "   -4.0000    0.0000    0.0000 C   0  0\n"
                                "   -2.8400    0.0000    0.0000 O   0  0\n"
                                "  1  2  2  0\n  2  3  2  0\nM  END\n";
    std::string co2Right = co2Left;
    for (auto [from, to] :
         {std::pair{"   -5.1600", "    2.0000"}, {"   -4.0000", "    3.1600"}, {"   -2.8400", "    4.3200"}})
        co2Right.replace(co2Right.find(from), 10, to);
    std::ofstream(dir_ + "/co2_left.mol") << co2Left;
    std::ofstream(dir_ + "/co2_right.mol") << co2Right;
    struct Case {
        std::string shown, dropped;
        const char* what;
    } cases[] = {
        {kData + "ethanol.mol", kData + "ethanol.mol", "the same molfile again"},
        {kData + "ethanol.mol", kData + "charged_ethanol.vrxml", "an XML model read by its filter"},
        {dir_ + "/co2_left.mol", kData + "ethanol.mol", "old atoms all at negative x: the new start at 1"},
        {dir_ + "/co2_left.mol", dir_ + "/co2_right.mol", "new atoms already beyond 0: they move by 1"},
    };
    // The X and Y of atoms [first, last) as a page prints them.
    auto coordinates = [](std::size_t first, std::size_t last) {
        std::vector<std::string> steps;
        for (std::size_t i = first; i < last; ++i)
            for (const char* axis : {"X", "Y"})
                steps.push_back("Atoms.Item(" + std::to_string(i) + ").XYZ." + axis);
        return steps;
    };
    auto answers = [this] {
        std::vector<double> values;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            values.push_back(std::stod(line.substr(line.find(" = ") + 3)));
        return values;
    };
    // An editable page that shows the file alone, and the coordinates it shows.
    auto alone = [&](const std::string& file) {
        const std::string name = file.substr(file.rfind('/') + 1), bytes = ReadFileBytes(file);
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        const std::string page = dir_ + "/" + name + ".editable.html";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\""
                            << name
                            << "\">\n<param name=\"VIEWONLY\" value=\"false\">\n</object></body></html>\n";
        EXPECT_EQ(RunPath(page, {"Atoms.Count"}), 0) << file << ": " << err.str();
        const std::size_t n = static_cast<std::size_t>(answers().at(0));
        EXPECT_EQ(RunPath(page, coordinates(0, n)), 0) << file << ": " << err.str();
        return std::pair{page, answers()};
    };
    for (const Case& c : cases) {
        const auto [page, old] = alone(c.shown);
        const std::vector<double> dropped = alone(c.dropped).second;
        const std::size_t n = old.size() / 2, k = dropped.size() / 2;
        ASSERT_GT(n, 0u) << c.what;
        double largest = 0, smallest = dropped[0];
        for (std::size_t i = 0; i < n; ++i)
            largest = std::max(largest, old[2 * i]);
        for (std::size_t i = 0; i < k; ++i)
            smallest = std::min(smallest, dropped[2 * i]);
        const double shift = largest + 1 - std::min(smallest, largest);

        std::vector<std::string> steps = {"--drop", c.dropped, "160", "120"};
        for (const std::vector<std::string>& part : {coordinates(0, n + k),
                                                     {"--command", "57643", "Atoms.Count"},
                                                     coordinates(0, n),
                                                     {"--command", "57644"},
                                                     coordinates(n, n + k)})
            steps.insert(steps.end(), part.begin(), part.end());
        ASSERT_EQ(RunPath(page, steps), 0) << c.what << ": " << err.str();
        const std::vector<double> got = answers();
        ASSERT_EQ(got.size(), 2 * (n + k) + 1 + 2 * n + 2 * k) << c.what << "\n" << out.str();
        double newSmallest = got[2 * n];
        for (std::size_t i = 0; i < k; ++i)
            newSmallest = std::min(newSmallest, got[2 * (n + i)]);
        EXPECT_NEAR(newSmallest, std::max(largest, smallest) + 1, 1e-9) << c.what;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[2 * i], old[2 * i]) << c.what << ": old atom " << i << " stays";
            EXPECT_EQ(got[2 * i + 1], old[2 * i + 1]) << c.what << ": old atom " << i << " stays";
        }
        const std::size_t undone = 2 * (n + k), redone = undone + 1 + 2 * n;
        for (std::size_t i = 0; i < k; ++i) {
            EXPECT_NEAR(got[2 * (n + i)], dropped[2 * i] + shift, 1e-9) << c.what << ": new atom " << i;
            EXPECT_NEAR(got[2 * (n + i) + 1], dropped[2 * i + 1], 1e-9)
                << c.what << ": new atom " << i << "'s y";
            EXPECT_EQ(got[redone + 2 * i], got[2 * (n + i)]) << c.what << ": redone, new atom " << i;
            EXPECT_EQ(got[redone + 2 * i + 1], got[2 * (n + i) + 1]) << c.what << ": redone, new atom " << i;
        }
        EXPECT_EQ(got[undone], static_cast<double>(n)) << c.what << ": undone";
        const std::vector<double> back(got.begin() + undone + 1, got.begin() + redone);
        EXPECT_EQ(back, old) << c.what << ": undone";
    }
}

// The clipboard through the product: the model copied (as the control's XML model, then as SMILES text),
// cleared and pasted back is whole again, and the paste undoes as one step.
TEST_F(ViewGesturesHost, ACopyClearedAndPastedBackIsTheSameStructure) {
    const std::string page = dir_ + "/caffeine_editable.html";
    std::ofstream(dir_ + "/caffeine.vrt", std::ios::binary) << ReadFileBytes(kData + "caffeine.vrt");
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\"caffeine.vrt\">\n"
                           "<param name=\"VIEWONLY\" value=\"false\">\n</object></body></html>\n";
    for (const char* copy : {"57634", "33286"}) {
        ASSERT_EQ(RunPath(page, {"--click", "5,5", "--command", "33290", "--command", copy, "--command",
                                 "57632", "Atoms.Count", "--command", "57637", "Atoms.Count", "Bonds.Count",
                                 "--command", "57643", "Atoms.Count"}),
                  0)
            << copy << ": " << err.str();
        EXPECT_EQ(out.str(), "Atoms.Count = 0\nAtoms.Count = 24\nBonds.Count = 25\nAtoms.Count = 0\n")
            << copy;
    }
}

// The control's compound block that a picture of the model carries in a comment.
std::string CompoundBlockOf(const std::string& emf) {
    std::string block;
    compat::metafile::WalkEnhMetafile(emf, [&](const compat::metafile::MetaRecord& r) {
        if (r.type == compat::metafile::EMR_GDICOMMENT && r.bytes.size() > 16 &&
            r.bytes.substr(12, 4) == "VRNT")
            block = std::string(r.bytes.substr(12));
    });
    return block;
}

std::string LittleEndian32(std::int32_t v) {
    std::string b;
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> shift & 0xFF));
    return b;
}

// A paste beside caffeine: the atoms a filter read (with the hydrogens that automatic rectification gives
// their open valences) are the selection afterwards; the structure import's road (a molfile's text) selects
// nothing. Each paste is one step whose undo gives the native file back byte for byte.
TEST_F(ViewGesturesHost, APastedStructureIsSelectedRectifiedAndUndoneToTheFile) {
    const std::string page = WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"), true);
    const std::string emf = dir_ + "/caffeine.emf";
    ASSERT_EQ(RunPath(page, {"--save", emf, "image/emf"}), 0) << err.str();
    const std::string block = CompoundBlockOf(ReadFileBytes(emf));
    ASSERT_GT(block.size(), 8u) << "the picture carries the model";
    // The same block in a Windows metafile's comment (code 100), as the clipboard's metafile picture: mapping
    // mode 8 and an extent of 5 x 4 cm before the bits.
    compat::metafile::WmfRecorder wmf(200, 150);
    ASSERT_TRUE(wmf.Comment(std::string("\x64\0", 2) + block));
    const std::vector<std::uint8_t> bits = wmf.Finish();
    const std::string picture = LittleEndian32(8) + LittleEndian32(5000) + LittleEndian32(4000) +
                                std::string(bits.begin(), bits.end());
    struct Case {
        std::string format, file;
        int added, selected, hydrogens;
        const char* what;
    } cases[] = {
        {"text", WriteFile("ethanol.smi", "CCO"), 9, 9, 6, "a SMILES text"},
        {"Veranth Interchange Format", std::string(VERANTH_TEST_DATA) + "/view/heavy_ethanol.vrxml", 9, 9, 6,
         "an XML model of heavy atoms: six hydrogens added"},
        {"enhmetafile", emf, 24, 24, 10, "an enhanced metafile carrying caffeine"},
        {"metafile", WriteFile("caffeine.wmfpict", picture), 24, 24, 10,
         "a metafile picture carrying caffeine"},
        {"text", kData + "ethanol.mol", 9, 0, 6, "a molfile's text through the structure import"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = {"--save",
                                          dir_ + "/before.vrt",
                                          "chemical/x-veranth",
                                          "--clipboard",
                                          c.format,
                                          c.file,
                                          "--command",
                                          "57637",
                                          "Atoms.Count",
                                          "Selection.Atoms.Count"};
        for (int i = 24; i < 24 + c.added; ++i)
            steps.push_back("Atoms.Item(" + std::to_string(i) + ").Element");
        for (const char* step : {"--command", "57643", "--save"})
            steps.push_back(step);
        steps.push_back(dir_ + "/after.vrt");
        steps.push_back("chemical/x-veranth");
        ASSERT_EQ(RunPath(page, steps), 0) << c.what << ": " << err.str();
        const std::string printed = out.str();
        EXPECT_EQ(printed.substr(0, printed.find("Atoms.Item")),
                  dir_ + "/before.vrt\nAtoms.Count = " + std::to_string(24 + c.added) +
                      "\nSelection.Atoms.Count = " + std::to_string(c.selected) + "\n")
            << c.what;
        std::size_t hydrogens = 0;
        for (std::size_t at = printed.find("Element = H\n"); at != std::string::npos;
             at = printed.find("Element = H\n", at + 1))
            ++hydrogens;
        EXPECT_EQ(hydrogens, static_cast<std::size_t>(c.hydrogens)) << c.what;
        EXPECT_EQ(ReadFileBytes(dir_ + "/after.vrt"), ReadFileBytes(dir_ + "/before.vrt"))
            << c.what << ": undone";
    }
}

// The control's own data pasted while atoms are selected is inserted as a compound in their place (all of
// them selected: in place of the model); without a selection it is added beside the model. Undo takes the
// paste back; a paste beside the model to the native file's bytes. (Undoing an insertion over a selection
// brings the atoms back in another order, so its file is not compared.)
TEST_F(ViewGesturesHost, OwnDataPastedOverTheSelectionTakesItsPlace) {
    const std::string page = WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"), true);
    const std::string emf = dir_ + "/caffeine.emf";
    ASSERT_EQ(RunPath(page, {"--save", emf, "image/emf"}), 0) << err.str();
    const std::string heavy = std::string(VERANTH_TEST_DATA) + "/view/heavy_ethanol.vrxml";
    const std::string compound = WriteFile("caffeine.vrnt", CompoundBlockOf(ReadFileBytes(emf)));
    const std::string ethanolPage =
        WriteSrcPage(dir_, "ethanol.mol", ReadFileBytes(kData + "ethanol.mol"), true);
    struct Case {
        std::string page;
        std::vector<std::string> select;
        std::string file;
        std::string counts;
        bool sameFile;
        const char* what;
    } cases[] = {
        {page,
         {"--command", "33290"},
         heavy,
         "Atoms.Count = 9\nBonds.Count = 8\n",
         false,
         "the whole model by ethanol"},
        {ethanolPage,
         {"--command", "33290"},
         compound,
         "Atoms.Count = 24\nBonds.Count = 25\n",
         false,
         "ethanol by the compound block of caffeine"},
        {page,
         {"Atoms.Item(23).Selected=true"},
         heavy,
         "Atoms.Count = 32\nBonds.Count = 32\n",
         false,
         "one hydrogen by the ethanol group"},
        {page, {}, heavy, "Atoms.Count = 33\nBonds.Count = 33\n", true, "nothing selected: beside the model"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = {"--save", dir_ + "/before.vrt", "chemical/x-veranth"};
        steps.insert(steps.end(), c.select.begin(), c.select.end());
        for (const std::string& step :
             {std::string("--clipboard"), std::string("Veranth"), c.file, std::string("--command"),
              std::string("57637"), std::string("Atoms.Count"), std::string("Bonds.Count"),
              std::string("--command"), std::string("57643"), std::string("--save"), dir_ + "/after.vrt",
              std::string("chemical/x-veranth"), std::string("Atoms.Count")})
            steps.push_back(step);
        ASSERT_EQ(RunPath(c.page, steps), 0) << c.what << ": " << err.str();
        const std::string atoms = c.page == page ? "24" : "9";
        EXPECT_EQ(out.str(),
                  dir_ + "/before.vrt\n" + c.counts + dir_ + "/after.vrt\nAtoms.Count = " + atoms + "\n")
            << c.what;
        if (c.sameFile)
            EXPECT_EQ(ReadFileBytes(dir_ + "/after.vrt"), ReadFileBytes(dir_ + "/before.vrt"))
                << c.what << ": undone";
    }
}

} // namespace
