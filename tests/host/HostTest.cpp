// The host end to end: pages of tests/data/host run against the control module with the tests' table
// filters, registered in a scratch registry as a host's installer would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "compat/clock/Clock.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Timers.h"
#include "host/Host.h"
#include "platform/Encodings.h"
#include "platform/RegistryTool.h"
#include "tests/host/HostFixture.h"
#include "tests/support/PictureCompare.h"

namespace {

// Ends in a slash, because Run puts the page's name straight after it.
const std::string kPages = std::string(VERANTH_TEST_DATA) + "/host/";

// The base class registers the control before each test and clears the desktop and timers before
// and after it, so each test starts without windows or timers from the one before.
class Host : public HostFixture {
protected:
    Host() : HostFixture(VERANTH_TABLE_CONTROL) {}
    // Each call empties `out` and `err` before the page runs, so whatever a test wants from one
    // run must be checked or copied before the next. The return value is the host's status: 0 when
    // the page and every step worked, 1 in the failures tested here.
    int Run(const std::string& page, std::vector<std::string> steps = {}) {
        return RunPath(kPages + page, std::move(steps));
    }
};

// The host refuses a SRC outside the page's folder, as foreign_src.html shows below, so the pages
// need a copy of the table beside them. This keeps the copy the same as the shared one; a change
// to either file must be made in both.
TEST_F(Host, TheFixtureTableIsTheSharedCaffeine) {
    std::ifstream a(kPages + "caffeine.tsv"), b(std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv");
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());
}

TEST_F(Host, PageKeysReachTheControl) {
    ASSERT_EQ(Run("keys.html", {"Atoms.Count", "Display.DisplayMode", "Settings.BackgroundColor",
                                "ShowToolbar", "ViewOnly", "Rotation", "DataURL"}),
              0)
        << err.str();
    // The answers come in the order of the steps, one line each. An empty string still prints its
    // line, as DataURL does, and the colour 16119285 is 0xF5F5F5, a light grey.
    EXPECT_EQ(out.str(), "Atoms.Count = 24\n"
                         "Display.DisplayMode = 5\n"
                         "Settings.BackgroundColor = 16119285\n"
                         "ShowToolbar = 2\n"
                         "ViewOnly = false\n"
                         "Rotation = x 2 45\n"
                         "DataURL = \n");
    EXPECT_EQ(err.str(), "");
    ASSERT_EQ(Run("dataurl_first.html", {"Atoms.Count", "Display.DisplayMode"}), 0) << err.str();
    // The atom count tells which source was loaded: 2 is the table in the DATAURL, 24 would be the
    // caffeine of SRC.
    EXPECT_EQ(out.str(), "Atoms.Count = 2\nDisplay.DisplayMode = 3\n") << "DATAURL before SRC, keys applied";
    ASSERT_EQ(Run("dataurl_fallback.html", {"Atoms.Count", "Display.DisplayMode"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 24\nDisplay.DisplayMode = 1\n")
        << "a DATAURL that fails falls back to SRC";
}

// Empties the page's model, loads it again through SetData, then writes settings and reads them
// back. All of it happens in one run, because the steps build on the control's state.
TEST_F(Host, AScriptedSession) {
    std::string b64;
    std::ifstream table(kPages + "caffeine.tsv");
    std::stringstream ss;
    ss << table.rdbuf();
    Base64Encode("VTB1" + ss.str(), b64, false, 72);
    const std::string file = dir_ + "/caffeine.b64";
    // The unnamed stream closes at the end of the statement, so the whole file is on disk before
    // the host opens it for the "@" argument.
    std::ofstream(file) << b64;
    ASSERT_EQ(Run("missing_src.html"), 1);
    // The count is read twice: 0 shows that Clear emptied the page's model, so the 24 after it can
    // only come from SetData.
    ASSERT_EQ(
        Run("keys.html", {"Clear", "Atoms.Count", "SetData \"chemical/x-test-binary\" @" + file,
                          "Atoms.Count", "PlayDemo 0 0 0 0 1 0 90 0", "--wait", "50", "Display.DisplayMode=5",
                          "Display.DisplayMode", "Settings.BackgroundColor=255", "Settings.BackgroundColor",
                          "Atoms.Item(0).Element", "Selection.Atoms.Count"}),
        0)
        << err.str();
    // Only the reads appear here. Clear, SetData, PlayDemo, the wait and the puts print no line,
    // so an extra line from any of them fails the comparison.
    EXPECT_EQ(out.str(), "Atoms.Count = 0\n"
                         "Atoms.Count = 24\n"
                         "Display.DisplayMode = 5\n"
                         "Settings.BackgroundColor = 255\n"
                         "Atoms.Item(0).Element = C\n"
                         "Selection.Atoms.Count = 0\n");
}

TEST_F(Host, BadInputIsReportedWithThePageAndTheItem) {
    // One page with its steps, the status the run must end with and the pieces of text that must
    // all appear in `err`, in any order.
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        int status;
        std::vector<std::string> messages;
    };
    // Not all bad input is an error. The cases with status 0 are tolerated: the page still loads,
    // the steps still run and nothing is printed to `err`. The others must name the page element
    // or the step at fault, so that a user can find it. 1e999 lies beyond the range of a double,
    // about 1.8e308, and is reported as a value of the wrong kind.
    const Case cases[] = {
        {"no_object.html", {}, 1, {"no_object.html: line 1: <object> has no classid"}},
        {"unknown_classid.html", {}, 1, {"<object classid=\"clsid:B2CED735", "no control is registered"}},
        {"bad_classid.html", {}, 1, {"line 2: <object classid=\"java:Viewer.class\">"}},
        {"garbage.html", {}, 1, {"garbage.html: the page has no control <object>"}},
        {"missing.html", {}, 1, {"missing.html: cannot be read"}},
        {"missing_src.html",
         {},
         1,
         {"<param name=\"SRC\" value=\"no-such-file.tsv\">: the page's data did not load"}},
        {"foreign_src.html", {}, 1, {"the control says: Cannot download file", "outside the page's folder"}},
        {"pdbid.html",
         {},
         1,
         {"<param name=\"DATAURL\" value=\"data:PDBID=../x\">: the page's data did not load"}},
        {"broken.html", {"Atoms.Count"}, 0, {}},
        {"bad_keys.html",
         {"Atoms.Count", "Display.DisplayMode", "Settings.BackgroundEffect", "DemoSpeed"},
         0,
         {}},
        {"keys.html", {"NoSuchThing"}, 1, {"NoSuchThing: no such member"}},
        {"keys.html", {"Atoms.Item(99).Element"}, 1, {"Item is no object (Nothing)"}},
        {"keys.html", {"Version=2"}, 1, {"Unable to write read-only property."}},
        {"keys.html", {"DemoSpeed=1e999"}, 1, {"DemoSpeed: a value is of the wrong kind"}},
        {"keys.html", {"SetControlParameter _PluginParameter PRINT=1 12345", "Atoms.Count"}, 0, {}},
        {"keys.html",
         {"--snapshot", dir_ + "/no/such/folder/x.png"},
         1,
         {"--snapshot", "x.png: cannot write"}},
        {"keys.html", {"--bogus"}, 1, {"step 1 \"--bogus\": unknown option"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.page, c.steps), c.status) << c.page << "\n" << err.str();
        for (const std::string& m : c.messages)
            EXPECT_NE(err.str().find(m), std::string::npos) << c.page << ": wanted \"" << m << "\" in\n"
                                                            << err.str();
        // Tolerated input must be silent as well: a warning on a run that succeeds is a failure
        // here.
        if (c.status == 0) {
            EXPECT_EQ(err.str(), "") << c.page;
        }
    }
    // The loop's later runs have replaced `out`, so the page with bad keys is run again to compare
    // what it printed.
    Run("bad_keys.html", {"Atoms.Count", "Display.DisplayMode", "Settings.BackgroundEffect", "DemoSpeed"});
    EXPECT_EQ(out.str(),
              "Atoms.Count = 24\nDisplay.DisplayMode = 3\nSettings.BackgroundEffect = 10\nDemoSpeed = 1\n")
        << "bad keys change nothing";
    // The snapshot into a folder that does not exist must fail without creating that folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/no/such/folder"));
}

// Four answers to a value outside a member's range: it is ignored in silence, held at the nearer
// end, stored in a changed form, or refused with an error that fails the step. Each group is
// checked on its own, since the first three end with status 0 and the last with 1.
TEST_F(Host, SettingsOutOfRangeAreRefusedClampedOrIgnored) {
    // The names must be spelled as the control knows them, "NucliecAcidColor" and
    // "PixelsPerAngstram" included; a corrected spelling would be no such member and would fail
    // the run.
    const std::vector<std::string> members = {"BackgroundColor",  "BackgroundEffect",  "BackgroundBrightness",
                                              "BackgroundColor2", "ShowHydrogen",      "ShowHydrogenBond",
                                              "ShowLonePair",     "ColorBy",           "AlphaHelixColor",
                                              "BetaSheetColor",   "CoilColor",         "NucliecAcidColor",
                                              "ShowStereoPair",   "ShowRedBlue",       "Perspective",
                                              "DepthFading",      "PixelsPerAngstram", "ShowModelAxis",
                                              "ShowViewAxis",     "AtomSize",          "AtomDotsDensity",
                                              "AtomLabelColor",   "LigandDisplayMode", "SolventDisplayMode",
                                              "BondSize"};
    std::vector<std::string> reads = {"Atoms.Count", "Display.DisplayMode"};
    for (const std::string& m : members)
        reads.push_back("Settings." + m);

    // Values and page keys that name nothing: every setting and the model read the same afterwards.
    const std::string key = "SetControlParameter _PluginParameter ";
    // This prefix makes an item that sends a page key to the running control through
    // SetControlParameter. Each use adds "KEY=value" and one more argument, the 0.
    const std::vector<std::string> ignored = {"Settings.ShowHydrogen=3",
                                              "Settings.ShowHydrogen=-1",
                                              "Settings.ShowHydrogenBond=3",
                                              "Settings.ShowHydrogenBond=-1",
                                              "Settings.ColorBy=6",
                                              "Settings.ColorBy=-1",
                                              key + "BACKGROUNDEFFECT=23 0",
                                              key + "BACKGROUNDEFFECT=-1 0",
                                              key + "LIGANDMODE=5 0",
                                              key + "LIGANDMODE=Ribbons 0",
                                              key + "DISPLAYMODE=7 0",
                                              key + "DISPLAYMODE=XX 0",
                                              key + "BACKGROUNDCOLOR=#12345 0",
                                              key + "BACKGROUNDCOLOR=#gg0000 0"};
    // The reads stand before and after the ignored writes in a single run, so both sets ask the
    // same control and any difference comes from the writes between them.
    std::vector<std::string> steps = reads;
    steps.insert(steps.end(), ignored.begin(), ignored.end());
    steps.insert(steps.end(), reads.begin(), reads.end());
    ASSERT_EQ(Run("keys.html", steps), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    // The page-key calls print their answer too; only the reads are compared.
    auto readsOf = [](const std::string& printed) {
        // rfind with position 0 only matches at the start of the line, so it drops the lines that
        // begin with the method's name and keeps a line that merely contains it.
        std::istringstream lines(printed);
        std::string line, kept;
        while (std::getline(lines, line))
            if (line.rfind("SetControlParameter", 0) != 0) kept += line + "\n";
        return kept;
    };
    const std::string text = readsOf(out.str());
    // Both sets of 27 reads print the same text when nothing has changed, so the middle of the
    // whole is the border between them. A changed value makes the halves differ, whether or not
    // its length changes too.
    const std::size_t half = text.size() / 2;
    EXPECT_EQ(text.substr(0, half), text.substr(half)) << "nothing written:\n" << text;

    // Edge values, and those the members hold at the nearer end or store as the Parts of the member say.
    struct Case {
        // The write, the member to read afterwards and what that read must print.
        std::string step, read, printed;
    };
    // Brightness is held to 0 to 255. Colours keep their low 24 bits: -1 becomes 0xFFFFFF, or
    // 16777215, and 2131763248, which is 0x7F102030, becomes 0x102030, or 1056816. A flag reads as
    // true for 5. The LIGANDMODE page key numbers the modes differently from the member: 4 sent
    // through the key reads back as 5. Atom and bond sizes are taken up to the ends of a signed
    // 16-bit number.
    const Case cases[] = {
        {"Settings.BackgroundBrightness=300", "Settings.BackgroundBrightness", "255"},
        {"Settings.BackgroundBrightness=-5", "Settings.BackgroundBrightness", "0"},
        {"Settings.BackgroundColor=-1", "Settings.BackgroundColor", "16777215"},
        {"Settings.BackgroundColor2=2131763248", "Settings.BackgroundColor2", "1056816"},
        {"Settings.BackgroundEffect=22", "Settings.BackgroundEffect", "22"},
        {key + "BACKGROUNDEFFECT=0 0", "Settings.BackgroundEffect", "0"},
        {"Settings.ShowLonePair=5", "Settings.ShowLonePair", "true"},
        {"Settings.ShowHydrogen=2", "Settings.ShowHydrogen", "2"},
        {"Settings.ColorBy=5", "Settings.ColorBy", "5"},
        {"Settings.LigandDisplayMode=8", "Settings.LigandDisplayMode", "3"},
        {key + "LIGANDMODE=4 0", "Settings.LigandDisplayMode", "5"},
        {"Settings.SolventDisplayMode=-1", "Settings.SolventDisplayMode", "3"},
        {"Settings.PixelsPerAngstram=1000", "Settings.PixelsPerAngstram", "1000"},
        {"Settings.AtomSize=32767", "Settings.AtomSize", "32767"},
        {"Settings.BondSize=-32768", "Settings.BondSize", "-32768"},
        {"Settings.AtomDotsDensity=0", "Settings.AtomDotsDensity", "0"},
    };
    steps.clear();
    std::string wanted;
    // Each write is followed at once by its read, because some members are written more than once:
    // BackgroundEffect is set to 22 and then to 0, and a read at the end would see only the last
    // value.
    for (const Case& c : cases) {
        steps.push_back(c.step);
        steps.push_back(c.read);
        wanted += c.read + " = " + c.printed + "\n";
    }
    ASSERT_EQ(Run("keys.html", steps), 0) << err.str();
    EXPECT_EQ(readsOf(out.str()), wanted);

    // Values a member cannot hold are refused by name, and the step fails.
    const std::pair<std::string, std::string> refused[] = {
        {"Settings.AtomSize=70000", "AtomSize: a value is not accepted"},
        {"Settings.BondSize=32768", "BondSize: a value is not accepted"},
        {"Settings.AtomDotsDensity=-32769", "AtomDotsDensity: a value is not accepted"},
        {"Settings.BackgroundEffect=23", "BackgroundEffect: a value is not accepted"},
        {"Settings.BackgroundEffect=-1", "BackgroundEffect: a value is not accepted"},
        {"Settings.AtomSize=1e999", "AtomSize: a value is of the wrong kind"},
    };
    for (const auto& [step, message] : refused) {
        // One run for each item, so that the status and the message belong to that item alone.
        EXPECT_EQ(Run("keys.html", {step}), 1) << step;
        EXPECT_NE(err.str().find(message), std::string::npos) << step << ":\n" << err.str();
    }
}

TEST_F(Host, ACrowdedPageIsRefusedWithTheElement) {
    // An <object> with 10^5 attributes: the host says which element on which line, and shows nothing.
    std::string html = "<html><body>\n<object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\"";
    for (int i = 0; i < 100000; ++i)
        html += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    html += "><param name=\"SRC\" value=\"caffeine.tsv\"></object></body></html>";
    const std::string page = dir_ + "/crowded.html";
    std::ofstream(page) << html;
    EXPECT_EQ(RunPath(page, {"Atoms.Count"}), 1);
    EXPECT_NE(err.str().find("crowded.html: line 2: <object> has more than 256 attributes"),
              std::string::npos)
        << err.str();
    // The step asks for Atoms.Count, so an empty output shows that no step ran on the refused
    // page.
    EXPECT_EQ(out.str(), "");
}

// The section's path is taken from RegistryTool, so the values land under the product's own key.
// The page must still load and give the right count with all of them present.
TEST_F(Host, APreferenceSectionOfManyValuesReadsQuickly) {
    // 64,000 stray values in the control's preference section of the user's hive.
    std::string text = "[" + compat::text::ToUtf8(RegistryTool(true).GetProductKeyPath()) + "\\Preference]\n";
    for (int i = 0; i < 64000; ++i)
        text += "\"Stray" + std::to_string(i) + "\" dword 0x1\n";
    // Opened for appending, so that whatever the scratch hive already holds stays in place.
    std::ofstream(dir_ + "/HKCU.reg.txt", std::ios::app) << text;
    // In this process: a fork would not take the host's threads along.
    ASSERT_EQ(Run("keys.html", {"Atoms.Count"}), 0) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 24\n");
}

TEST_F(Host, UnregisteredModulesAndModulesThatAreNone) {
    std::ostringstream e;
    // Passing false takes back the registration made in SetUp, so the page's classid, which worked
    // until now, finds no control.
    EXPECT_EQ(host::RegisterModule(VERANTH_TABLE_CONTROL, false, e), 0);
    EXPECT_EQ(Run("keys.html"), 1);
    EXPECT_NE(err.str().find("no control is registered"), std::string::npos);
    // A module that cannot be loaded gives status 1, and the message names its path.
    EXPECT_EQ(host::RegisterModule("/nonexistent/libnothing.so", true, e), 1);
    EXPECT_NE(e.str().find("libnothing.so"), std::string::npos);
}

} // namespace

namespace {

// Reads in binary mode, so pictures can be compared byte for byte. A file that cannot be opened
// gives "".
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The numbers a step printed, in the order it ran.
std::vector<double> Answers(const std::string& output, const std::string& step) {
    std::vector<double> values;
    const std::string prefix = step + " = ";
    // Searching on from one past the last match finds every run of the step, not just the first.
    // stod reads the number and stops at the line's end; it throws when the answer does not begin
    // with a number, and that fails the test.
    for (std::size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
        values.push_back(std::stod(output.substr(at + prefix.size())));
    return values;
}

// A scale of 1 mm per angstrom from the settings, printed by the host at 600 and at 300 dots per inch: the
// model twice as large at 600 (23.62 against 11.81 pixels per angstrom), inside white margins of 5 % of the
// page. The host runs as a process of its own over a registry that holds the scale.
TEST_F(Host, APrintAtAScaleFromTheSettingsAt600And300DotsPerInch) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's registry. A folder left by an earlier process with the same id is removed first.
    const std::filesystem::path registry =
        std::filesystem::path(::testing::TempDir()) / ("print_scale_registry." + std::to_string(::getpid()));
    std::filesystem::remove_all(registry);
    std::filesystem::create_directories(registry);
    // The value is copied into a string, because the setenv below may invalidate the pointer that
    // getenv returned.
    const char* saved = std::getenv("VERANTH_REGISTRY_DIR");
    const std::string before = saved ? saved : "";
    ::setenv("VERANTH_REGISTRY_DIR", registry.c_str(), 1);
    {
        // The tool is made while the variable points at the new folder, and the block ends its
        // life before the variable is put back. The scale therefore goes into this test's registry
        // and not into the fixture's.
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"General\\Global", false));
        const float mmPerAngstrom = 1.0f;
        ASSERT_TRUE(tool.SetValue(u"Print Scale mm/A", 4, &mmPerAngstrom, 4));
    }
    if (saved)
        ::setenv("VERANTH_REGISTRY_DIR", before.c_str(), 1);
    else
        ::unsetenv("VERANTH_REGISTRY_DIR");
    // Caffeine on a plain background, so that the page's ink is the model's.
    std::filesystem::copy_file(kPages + "caffeine.tsv", registry / "caffeine.tsv");
    // The page lies beside the copied table because SRC must stay within the page's folder.
    // Without a background effect any pixel that is not white can be counted as the model.
    std::ofstream(registry / "plain.html")
        << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
           "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\"caffeine.tsv\">\n"
           "<param name=\"BACKGROUNDEFFECT\" value=\"0\">\n</object></body></html>\n";
    // Both pages are the same sheet, 2 inches wide: 1200 pixels at 600 dots per inch and 600 at
    // 300. Only the resolution differs, so the model's size in pixels should double.
    const std::string fine = ::testing::TempDir() + "/scaled_600." + std::to_string(::getpid()) + ".png",
                      coarse = ::testing::TempDir() + "/scaled_300." + std::to_string(::getpid()) + ".png";
    // The variable is set for the child process only. Its registry has the scale but no control
    // yet, so "--register" comes before the page. Single quotes keep paths with spaces whole, and
    // the program's answers are thrown away while its errors still show.
    const std::string command = "VERANTH_REGISTRY_DIR='" + registry.string() +
                                "' '" VERANTH_HOST_PROGRAM "' --register '" VERANTH_TABLE_CONTROL "' '" +
                                (registry / "plain.html").string() + "' --print '" + fine +
                                "' 1200 1600 600 --print '" + coarse + "' 600 800 300 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The inked box of a page, and whether ink stays out of its margins.
    auto inked = [](const std::string& file, int W, int H, int& extent) {
        // A one-pixel bitmap to load into; the page's real size comes with the PNG.
        compat::gdi::Bitmap page(1, 1);
        EXPECT_TRUE(picturecompare::LoadPng(file, page));
        EXPECT_EQ(page.Width(), W);
        // The box starts inside out, so the first inked pixel sets all four sides. On a blank page
        // `right` stays -1, and the result is false.
        int left = W, right = -1, top = H, bottom = -1;
        // The mask leaves the top byte out of the comparison, so only the 24 bits of colour decide
        // whether a pixel is white.
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                if ((page.Row(y)[x] & 0xFFFFFF) != 0xFFFFFF) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        // The larger side of the box. It is the distance between the outermost pixels, one less
        // than the number of pixels across.
        extent = std::max(right - left, bottom - top);
        // A twentieth of each side is margin: on the 1200 by 1600 page, ink must lie from 60 to
        // 1139 across and from 80 to 1519 down.
        return right >= 0 && left >= W / 20 && right < W - W / 20 && top >= H / 20 && bottom < H - H / 20;
    };
    int fineExtent = 0, coarseExtent = 0;
    EXPECT_TRUE(inked(fine, 1200, 1600, fineExtent)) << "inside margins of 60 and 80 pixels";
    EXPECT_TRUE(inked(coarse, 600, 800, coarseExtent)) << "inside margins of 30 and 40 pixels";
    // Edges fall on whole pixels, so the ratio is not exactly 2. With extents near 200 and 100,
    // one pixel on the smaller page moves it by about 0.02, so 0.08 allows about four.
    EXPECT_NEAR(double(fineExtent) / coarseExtent, 2.0, 0.08) << fineExtent << " against " << coarseExtent;
    // Caffeine spans some 7 to 9 angstrom with its hydrogens and their balls: about 170 to 250 pixels
    // at 23.62.
    EXPECT_GT(fineExtent, 150);
    // At 23.62 pixels per angstrom the two bounds stand for about 6.4 and 11 angstrom. The ratio
    // alone would also hold if both pages used the same wrong scale; these limits check the scale
    // itself.
    EXPECT_LT(fineExtent, 260);
    std::filesystem::remove_all(registry);
}

} // namespace

// All gestures go into one run, since each depends on what the earlier ones left: the zoom, the
// turned view, the held keys. Key 16 is Shift and 17 is Ctrl, sent as "down" and "up" around the
// gesture they modify; 39 is the right arrow. Snapshots are taken after the wheel, after the drag
// and at the end.
TEST_F(Host, MouseAndKeysReachTheControlsView) {
    const std::string dir = ::testing::TempDir();
    const std::string a = dir + "/gesture_a.png", b = dir + "/gesture_b.png", c = dir + "/gesture_c.png";
    // The wheel zooms by 5 % a notch; a drag with the rotate tool turns the picture; Shift with the middle
    // button moves the atoms; an arrow key turns the view; Ctrl+Z takes the move back.
    ASSERT_EQ(Run("gestures.html", {"Settings.PixelsPerAngstram",
                                    "--mouse",
                                    "wheel:240",
                                    "160",
                                    "120",
                                    "Atoms.Item(0).XYZ.X",
                                    "--snapshot",
                                    a,
                                    "--mouse",
                                    "ldown",
                                    "160",
                                    "120",
                                    "--mouse",
                                    "move",
                                    "200",
                                    "120",
                                    "--mouse",
                                    "lup",
                                    "200",
                                    "120",
                                    "--snapshot",
                                    b,
                                    "--key",
                                    "16",
                                    "down",
                                    "--mouse",
                                    "mdown",
                                    "160",
                                    "120",
                                    "--mouse",
                                    "move",
                                    "190",
                                    "120",
                                    "--mouse",
                                    "mup",
                                    "190",
                                    "120",
                                    "--key",
                                    "16",
                                    "up",
                                    "Atoms.Item(0).XYZ.X",
                                    "--key",
                                    "17",
                                    "down",
                                    "--key",
                                    "Z",
                                    "press",
                                    "--key",
                                    "17",
                                    "up",
                                    "Atoms.Item(0).XYZ.X",
                                    "Settings.PixelsPerAngstram",
                                    "--key",
                                    "39",
                                    "press",
                                    "--snapshot",
                                    c}),
              0)
        << err.str();
    // Copied now, because the run at the end of this test empties `out`.
    const std::string text = out.str();
    EXPECT_EQ(err.str(), "");
    // One answer from before the wheel and one from near the end. A further read of this member
    // among the steps would change the count and the indexes.
    const std::vector<double> zoom = Answers(text, "Settings.PixelsPerAngstram");
    ASSERT_EQ(zoom.size(), 2u);
    // 240 is two notches of 120, and the zoomed value is cut to a whole number: 40 would become
    // 44.
    EXPECT_NEAR(zoom[1], std::trunc(zoom[0] * 1.1), 1) << "two notches: 10 %";
    const std::vector<double> x = Answers(text, "Atoms.Item(0).XYZ.X");
    // The first atom is read before the Shift drag, after it and after Ctrl+Z, in that order.
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 3.267351, 1e-6) << "the table's first atom";
    EXPECT_GT(std::fabs(x[1] - x[0]), 0.1) << "Shift and the middle button moved the atoms";
    // Compared exactly: undo must bring back the very coordinate from before the move, not one
    // close to it.
    EXPECT_EQ(x[2], x[0]) << "undone";
    EXPECT_NE(FileBytes(a), FileBytes(b)) << "the drag turned the picture";
    // The move made after the second snapshot has been undone by the time of the third, so the
    // difference that remains is the arrow key's.
    EXPECT_NE(FileBytes(b), FileBytes(c)) << "the arrow key turned it again";
    // A key with no window focused is refused with a message.
    ASSERT_EQ(Run("gestures.html", {"--key", "39", "press"}), 1);
    EXPECT_NE(err.str().find("keyboard focus"), std::string::npos) << err.str();
}

// Prints inside the test's own process, without a scale in the settings, unlike the test at 600
// and 300 dots per inch.
TEST_F(Host, APrintThroughTheHostsChannel) {
    const std::string file = ::testing::TempDir() + "/printed_page." + std::to_string(::getpid()) + ".png";
    ASSERT_EQ(Run("gestures.html", {"--print", file, "600", "800", "300"}), 0) << err.str();
    compat::gdi::Bitmap page(1, 1);
    ASSERT_TRUE(picturecompare::LoadPng(file, page));
    ASSERT_EQ(page.Width(), 600);
    ASSERT_EQ(page.Height(), 800);
    // White margins of 30 and 40 pixels; the model, scaled to fill the page as the view shows it, inside.
    int inked = 0, inMargin = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            if ((page.Row(y)[x] & 0xFFFFFF) != 0xFFFFFF) {
                ++inked;
                // 30 and 40 are a twentieth of 600 and 800. The far edges count from 570 and 760,
                // so ink in column 569 or row 759 is still inside.
                if (x < 30 || x >= 570 || y < 40 || y >= 760) ++inMargin;
            }
    // A blank page would have no ink in its margins either, so the model must first be shown to be
    // there.
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(inMargin, 0);
    // The first print has left its file in place, so the status is what shows that a page of 0
    // dots per inch was refused.
    EXPECT_EQ(Run("gestures.html", {"--print", file, "600", "800", "0"}), 1)
        << "no page without dots per inch";
}
