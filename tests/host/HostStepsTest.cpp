// The command-line steps: what each item becomes, and the items that are no steps.
#include <gtest/gtest.h>

#include "compat/text/Text.h"
#include "host/HostSteps.h"

namespace {

using namespace host;
using compat::com::VARIANT;

// Stands in for the file reader that ParseSteps calls for "@file" arguments, so these tests need
// no file on disk. It knows one name. For any other it returns false and leaves `contents` alone,
// which is what makes "SetData @missing.b64" an item that is no step. The text ends in a newline
// on purpose: the argument must keep it.
bool FakeFile(const std::string& path, std::string& contents) {
    if (path != "sample.b64") return false;
    contents = "VlRCMQ==\n";
    return true;
}

// Joins the names along the step's path with dots and drops the arguments, so
// Atoms.Item(3).Element reads as "Atoms.Item.Element". An empty path gives "", which the test of
// argument paths uses to mean "this argument is a plain value".
std::string Names(const Step& step) {
    std::string text;
    for (const PathSegment& s : step.path)
        text += (text.empty() ? "" : ".") + compat::text::ToUtf8(s.name);
    return text;
}

// Seventeen items make thirteen steps: "--wait" and "--snapshot" each take the item after them,
// and "Spin" takes the two numbers that follow it. The indexes below count steps, not items, so an
// item added in the middle shifts the ones after it.
TEST(HostSteps, EachKindOfStep) {
    const std::vector<std::string> items = {"Settings.ColorBy=1",
                                            "Atoms.Count",
                                            "PlayDemo 0 0 0 0 1 0 90 0",
                                            "--wait",
                                            "50",
                                            "Display.DisplayMode=5",
                                            "Atoms.Item(3).Element",
                                            "SetData \"chemical/x-vrt\" @sample.b64",
                                            "Rotation=\"x 2 45\"",
                                            "Settings.BackgroundColor=-1",
                                            "Redraw",
                                            "--snapshot",
                                            "out.png",
                                            "Spin",
                                            "1",
                                            "2.5",
                                            "Measurements.Item(0, 1)"};
    std::vector<Step> steps;
    std::string error;
    // A failed parse or a wrong count has to stop the test here, because the lines below index
    // into `steps` without looking at its size.
    ASSERT_TRUE(ParseSteps(items, steps, error, &FakeFile)) << error;
    ASSERT_EQ(steps.size(), 13u);
    EXPECT_EQ(steps[0].kind, Step::Kind::Put);
    EXPECT_EQ(Names(steps[0]), "Settings.ColorBy");
    EXPECT_EQ(steps[0].value.intValue, 1);
    EXPECT_EQ(steps[1].kind, Step::Kind::Get);
    EXPECT_EQ(steps[2].kind, Step::Kind::Call);
    ASSERT_EQ(steps[2].args.size(), 8u);
    EXPECT_EQ(steps[2].args[6].intValue, 90);
    EXPECT_EQ(steps[3].kind, Step::Kind::Wait);
    EXPECT_EQ(steps[3].waitMs, 50u);
    ASSERT_EQ(steps[5].path.size(), 3u);
    // Arguments in parentheses belong to the segment they follow, not to the step: of Atoms, Item
    // and Element, the 3 sits on Item, at index 1.
    EXPECT_EQ(steps[5].path[1].args[0].intValue, 3);
    EXPECT_EQ(steps[6].args[0].text, u"chemical/x-vrt");
    EXPECT_EQ(steps[6].args[1].text, u"VlRCMQ==\n") << "@file reads the file";
    EXPECT_EQ(steps[7].value.text, u"x 2 45");
    EXPECT_EQ(steps[8].value.intValue, -1);
    // "Redraw" has no arguments and no "=", so the parser cannot tell a method from a property and
    // makes it a Get. Only arguments turn a bare name into a Call, as with "Spin" below.
    EXPECT_EQ(steps[9].kind, Step::Kind::Get);
    EXPECT_EQ(steps[10].kind, Step::Kind::Snapshot);
    EXPECT_EQ(steps[10].file, "out.png");
    EXPECT_EQ(steps[11].kind, Step::Kind::Call) << "numbers after a bare name are its arguments";
    ASSERT_EQ(steps[11].args.size(), 2u);
    EXPECT_EQ(steps[11].args[1].vt, compat::com::VT_R8);
    EXPECT_EQ(steps[12].path[1].args.size(), 2u);
}

// Arguments and put values written as member paths are kept as paths, to stand for what they name when the
// step runs; quoted text, numbers, files and words without a "." or "(" are values.
TEST(HostSteps, ArgumentsThatNameMembersAreKeptAsPaths) {
    // One item and the paths expected from it. A put has a single entry, for the value on the
    // right of its "=".
    struct Case {
        std::string item;
        std::vector<std::string> paths; // per argument (the put value for a put): the names, "" for none
    } cases[] = {
        {"Measurements.CreateDistance Atoms.Item(0) Atoms.Item(1)", {"Atoms.Item", "Atoms.Item"}},
        {"Measurements.Distance Atoms.Item(0).XYZ \"Atoms.Item(1)\"", {"Atoms.Item.XYZ", ""}},
        {"SetData chemical/x-pdb @sample.b64", {"", ""}},
        {"GetData caffeine.vrt", {"caffeine.vrt"}},
        {"PlayDemo 0 0 1.5 0 1 0 90 0", {"", "", "", "", "", "", "", ""}},
        {"Surfaces.Item(3).Orbitals.Current=Surfaces.Item(3).Orbitals.Item(34)",
         {"Surfaces.Item.Orbitals.Item"}},
        {"Settings.ColorBy=2", {""}},
    };
    // The form of the text decides, not whether a member of that name exists: "caffeine.vrt" has a
    // dot and is kept as a path, while 1.5 has one too but is a number. "chemical/x-pdb" has
    // neither dot nor parenthesis and stays a value.
    for (const Case& c : cases) {
        std::vector<Step> steps;
        std::string error;
        ASSERT_TRUE(ParseSteps({c.item}, steps, error, &FakeFile)) << c.item << ": " << error;
        ASSERT_EQ(steps.size(), 1u);
        const bool put = steps[0].kind == Step::Kind::Put;
        // `argPaths` holds an entry for every argument, empty where the argument is a value, so
        // its size is the argument count: eight for PlayDemo. A put keeps its path in `valuePath`
        // instead, and wrapping that in a list of one lets the same loop check both kinds.
        std::vector<std::vector<PathSegment>> paths = steps[0].argPaths;
        if (put) paths = {steps[0].valuePath};
        ASSERT_EQ(paths.size(), c.paths.size()) << c.item;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            // Names takes a whole step, so the argument's path is lent to an empty one.
            Step named;
            named.path = paths[k];
            EXPECT_EQ(Names(named), c.paths[k]) << c.item << " argument " << k;
        }
    }
}

// The user's input: a command, a click with or without Shift, and typed keys with their escapes.
TEST(HostSteps, UserInputSteps) {
    std::vector<Step> steps;
    std::string error;
    // No item here has an "@file" argument, so no reader is passed.
    ASSERT_TRUE(ParseSteps({"--command", "32522", "--click", "shift+12,340", "--click", "0,0", "--type",
                            "CH3\\n\\e\\\\\xc3\xa9\b"},
                           steps, error, nullptr))
        << error;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, Step::Kind::Command);
    EXPECT_EQ(steps[0].command, 32522u);
    EXPECT_EQ(steps[1].kind, Step::Kind::Click);
    EXPECT_TRUE(steps[1].shift);
    EXPECT_EQ(steps[1].x, 12);
    EXPECT_EQ(steps[1].y, 340);
    EXPECT_FALSE(steps[2].shift);
    EXPECT_EQ(steps[3].kind, Step::Kind::Type);
    // Escaped keys come out negative, "\n" as -13 and "\e" as -27, so they cannot be mistaken for
    // characters. The doubled backslash gives one backslash, the two UTF-8 bytes C3 A9 give the
    // one character E9, and the raw backspace byte stays 8.
    EXPECT_EQ(steps[3].keys, (std::vector<std::int32_t>{'C', 'H', '3', -13, -27, '\\', 0xE9, 8}));
    // The step's text keeps the items as they were given, joined by a space, with the escapes not
    // expanded.
    EXPECT_EQ(steps[3].text, "--type CH3\\n\\e\\\\\xc3\xa9\b");
}

// Twenty-five items make seven steps: "--mouse" and "--drop" take three items each, "--key" and
// "--clipboard" two. A name with spaces, such as "a b.mol", is still one item, since items are
// split before they reach the parser.
TEST(HostSteps, MouseAndKeySteps) {
    const std::vector<std::string> items = {
        "--mouse", "ldown",   "10",      "20",    "--mouse",     "wheel:-240",
        "5",       "6",       "--mouse", "mup",   "0",           "0",
        "--key",   "x",       "down",    "--key", "16",          "press",
        "--drop",  "a b.mol", "30",      "40",    "--clipboard", "Veranth Interchange Format",
        "a.vrxml"};
    std::vector<Step> steps;
    std::string error;
    ASSERT_TRUE(ParseSteps(items, steps, error, &FakeFile)) << error;
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[6].kind, Step::Kind::Clipboard);
    EXPECT_EQ(steps[6].format, "Veranth Interchange Format");
    EXPECT_EQ(steps[6].file, "a.vrxml");
    EXPECT_EQ(steps[5].kind, Step::Kind::Drop);
    EXPECT_EQ(steps[5].file, "a b.mol");
    EXPECT_EQ(steps[5].x, 30);
    EXPECT_EQ(steps[5].y, 40);
    EXPECT_EQ(steps[0].kind, Step::Kind::Mouse);
    // The button and wheel names become the Windows message numbers: 0x0201 is left button down,
    // 0x020A the wheel and 0x0208 middle button up.
    EXPECT_EQ(steps[0].message, 0x0201u);
    EXPECT_EQ(steps[0].x, 10);
    EXPECT_EQ(steps[0].y, 20);
    EXPECT_EQ(steps[1].message, 0x020Au);
    // The sign after "wheel:" is kept. Windows counts 120 to a notch, so -240 is two notches
    // towards the user.
    EXPECT_EQ(steps[1].wheelDelta, -240);
    EXPECT_EQ(steps[2].message, 0x0208u);
    EXPECT_EQ(steps[3].kind, Step::Kind::Key);
    // A letter becomes its virtual-key code, which is the upper-case character, so "x" and "X"
    // name the same key. A number such as 16 is taken as the code itself.
    EXPECT_EQ(steps[3].key, 'X');
    EXPECT_TRUE(steps[3].keyDown);
    EXPECT_FALSE(steps[3].keyUp);
    EXPECT_EQ(steps[4].key, 16);
    // "press" sets both flags, so one step sends the key down and up again; "down" alone leaves it
    // held for the steps after it.
    EXPECT_TRUE(steps[4].keyDown && steps[4].keyUp);
    EXPECT_EQ(steps[4].text, "--key 16 press");
}

// The cases sit at the edges of what is accepted: commands 0 and 65536 lie just outside 1 to
// 65535, an option is not taken as another option's file name, a member name cannot begin with a
// digit, and a lone FF byte is not UTF-8.
TEST(HostSteps, ItemsThatAreNoSteps) {
    const std::vector<std::vector<std::string>> cases = {{"--wait"},
                                                         {"--wait", "soon"},
                                                         {"--wait", "-5"},
                                                         {"--snapshot"},
                                                         {"--snapshot", "--wait"},
                                                         {"--frobnicate"},
                                                         {"--command", "0"},
                                                         {"--command", "65536"},
                                                         {"--command", "Paste"},
                                                         {"--click", "12"},
                                                         {"--click", "-1,5"},
                                                         {"--click", "ctrl+1,5"},
                                                         {"--click", "1,40000"},
                                                         {"--type"},
                                                         {"--type", "C\\"},
                                                         {"--type", "C\\3"},
                                                         {"--type", "\xff"},
                                                         {"Atoms..Count"},
                                                         {"Atoms.Item(0"},
                                                         {"3D=1"},
                                                         {"SetData @missing.b64"},
                                                         {"Call \"unclosed"},
                                                         {"=5"},
                                                         {"Atoms."},
                                                         {"Data(x)y"},
                                                         {"--mouse", "ldown", "10"},
                                                         {"--mouse", "click", "10", "10"},
                                                         {"--mouse", "move", "10", "ten"},
                                                         {"--mouse", "wheel:lots", "10", "10"},
                                                         {"--key", "A"},
                                                         {"--key", "A", "twice"},
                                                         {"--key", "300", "down"},
                                                         {"--print", "page.png", "100", "100"},
                                                         {"--print", "page.png", "100000", "100000", "300"},
                                                         {"--drop", "a.mol", "10"},
                                                         {"--drop", "--wait", "10", "10"},
                                                         {"--drop", "a.mol", "-1", "10"},
                                                         {"--clipboard", "text"},
                                                         {"--clipboard", "--wait", "10"},
                                                         {"--clipboard", "text", "--wait"},
                                                         {""}};
    for (const auto& items : cases) {
        std::vector<Step> steps;
        std::string error;
        EXPECT_FALSE(ParseSteps(items, steps, error, &FakeFile))
            << items[0] << " " << (items.size() > 1 ? items[1] : "");
        // Each case is one bad step however many items it has, so the message must name step 1.
        // `error` is new in each round, so a message left from the case before cannot satisfy
        // this.
        EXPECT_NE(error.find("step 1"), std::string::npos) << error;
    }
}

TEST(HostSteps, ValuesAndHowTheyPrint) {
    VARIANT v;
    std::string error;
    // A whole number that fits 32 bits is VT_I4; 99999999999 does not fit and becomes a double
    // instead of wrapping. Quotes keep 42 as text, and "nan" is text as well, so it never arrives
    // as a number.
    const std::pair<const char*, compat::com::VARTYPE> cases[] = {
        {"42", compat::com::VT_I4},       {"-7", compat::com::VT_I4},          {"2.5", compat::com::VT_R8},
        {"1e3", compat::com::VT_R8},      {"99999999999", compat::com::VT_R8}, {"true", compat::com::VT_BOOL},
        {"\"42\"", compat::com::VT_BSTR}, {"#FF0000", compat::com::VT_BSTR},   {"nan", compat::com::VT_BSTR}};
    for (const auto& [text, type] : cases) {
        // The same `v` is used for every case, so each parse has to replace the type left by the
        // one before.
        ASSERT_TRUE(ParseValue(text, v, error, nullptr)) << text;
        EXPECT_EQ(v.vt, type) << text;
    }
    // 0.1 has no exact double, so the number must print in its short form and not with all the
    // digits that are stored.
    EXPECT_EQ(FormatValue(compat::com::MakeDoubleVariant(0.1)), "0.1");
    EXPECT_EQ(FormatValue(compat::com::MakeBoolVariant(true)), "true");
    EXPECT_EQ(FormatValue(compat::com::MakeDispatchVariant(nullptr)), "Nothing");
    EXPECT_EQ(FormatValue(VARIANT()), "(empty)");
}

} // namespace
