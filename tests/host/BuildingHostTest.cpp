// A user building through the hosted control: an atom selected, the text-building tool chosen, a click into
// the view opens the label box, a label typed and Enter replaces the atom; bad labels and misdirected input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/HostFixture.h"

namespace {

const std::string kBuildingPages = std::string(VERANTH_TEST_DATA) + "/host/";
const std::string kBuiltInchi = "GetData \"chemical/x-inchi\"";
constexpr char kEthanolInchi[] = "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3";

std::string ReadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BuildingHost : public HostFixture {
protected:
    BuildingHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // The ethanol page with its methyl carbon (the file's first atom) selected and the label box opened by a
    // Shift-click in text-building mode, which keeps the selection.
    static std::vector<std::string> OpenBoxOnMethyl(std::vector<std::string> then) {
        std::vector<std::string> steps = {"Atoms.Item(0).Selected=true", "--command", "32522", "--click",
                                          "shift+60,60"};
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
};

TEST_F(BuildingHost, ALabelTypedOnTheSelectedAtomReplacesItAndShowsInThePicture) {
    const std::string dir = ::testing::TempDir();
    const std::string before = dir + "/building_before.png", after = dir + "/building_after.png";
    ASSERT_EQ(RunPath(kBuildingPages + "ethanol_src.html", {"--snapshot", before}), 0) << err.str();
    ASSERT_EQ(RunPath(kBuildingPages + "ethanol_src.html",
                      OpenBoxOnMethyl({"--type", "CF3\\n", "Atoms.Count", kBuiltInchi, "--snapshot", after})),
              0)
        << err.str();
    // The methyl became a trifluoromethyl: 2,2,2-trifluoroethanol, nine atoms as before.
    EXPECT_EQ(out.str(),
              "Atoms.Count = 9\n" + kBuiltInchi + " = InChI=1S/C2H3F3O/c3-2(4,5)1-6/h6H,1H2\n" + after + "\n")
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(ReadPicture(after), ReadPicture(before)) << "the picture shows the built group";
    // Backspace edits the typed text; Escape closes the box without building.
    ASSERT_EQ(
        RunPath(kBuildingPages + "ethanol_src.html", OpenBoxOnMethyl({"--type", "NHx\b2\\n", kBuiltInchi})),
        0)
        << err.str();
    EXPECT_EQ(out.str(), kBuiltInchi + " = InChI=1S/CH5NO/c2-1-3/h3H,1-2H2\n") << "aminomethanol";
    ASSERT_EQ(
        RunPath(kBuildingPages + "ethanol_src.html", OpenBoxOnMethyl({"--type", "CF3\\e", kBuiltInchi})), 0)
        << err.str();
    EXPECT_EQ(out.str(), kBuiltInchi + " = " + std::string(kEthanolInchi) + "\n");
}

TEST_F(BuildingHost, BadLabelsAndInputWithNowhereToGoAreReported) {
    // Labels that build nothing and serial numbers out of range leave the model as it was, with the control's
    // alert; a blank text builds nothing and says nothing.
    const std::string invalid = "Invalid Label";
    const std::pair<std::string, std::string> texts[] = {
        {"Xx", invalid},
        {"(CH2)999999", invalid},
        {"C1025", invalid},
        {std::string(3000, '(') + "C", invalid},
        {"0", "the serial number supplied is too small - the minimum is 1"},
        {"1000001", "the serial number supplied is too large - the current maximum is 1,000,000"},
        {"   ", ""},
    };
    for (const auto& [text, alert] : texts) {
        EXPECT_EQ(RunPath(kBuildingPages + "ethanol_src.html",
                          OpenBoxOnMethyl({"--type", text + "\\n", kBuiltInchi})),
                  alert.empty() ? 0 : 1)
            << text;
        EXPECT_EQ(out.str(), kBuiltInchi + " = " + std::string(kEthanolInchi) + "\n") << text;
        if (alert.empty())
            EXPECT_EQ(err.str(), "") << text;
        else
            EXPECT_NE(err.str().find(alert), std::string::npos) << text << ": " << err.str();
    }
    struct Case {
        std::vector<std::string> steps;
        const char* message;
    };
    const Case cases[] = {
        {{"--type", "CH3"}, "--type CH3: no text box of the control has the keyboard focus"},
        {{"--command", "32522", "--type", "\\n"}, "--type \\n: no window of the control takes the key Enter"},
        {{"--command", "4242"}, "--command 4242: the control has no command 4242"},
        // Outside text building a click opens no box.
        {{"--click", "60,60", "--type", "C"}, "--type C: no text box of the control has the keyboard focus"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPath(kBuildingPages + "ethanol_src.html", c.steps), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

} // namespace
