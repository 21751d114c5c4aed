// ISIS sketches through the control a page hosts: the model saved as a binary sketch and as transportable
// graphics text opens again, by SRC and by Data, as the same molecule, and a saved sketch saves again the
// same.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"

namespace {

const std::string kSketchHostData = std::string(VERANTH_TEST_DATA) + "/host/";

class SketchFormatsHost : public HostFixture {
protected:
    SketchFormatsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string Answer(const std::string& step) {
        std::string answer = StepAnswer(out.str(), step);
        return answer.substr(0, answer.find("\nGetData"));
    }
    static std::string WithoutCoordinates(const std::string& text) {
        std::istringstream lines(text);
        std::string kept, line;
        while (std::getline(lines, line))
            if (line.rfind("$Atom_coords:", 0) != 0 && line.rfind("$Atom_zcoord:", 0) != 0)
                kept += line + "\n";
        return kept;
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(SketchFormatsHost, SavedSketchesOpenAsTheSameMolecule) {
    const std::string page = kSketchHostData + "ethanol_src.html";
    const std::string skcStep = "GetData \"chemical/x-mdl-isis\"", tgfStep = "GetData \"chemical/x-mdl-tgf\"";
    ASSERT_EQ(RunPath(page, {"Atoms.Count", "Bonds.Count", skcStep, tgfStep}), 0) << err.str();
    const std::string counts = out.str().substr(0, out.str().find("GetData"));
    ASSERT_EQ(counts, "Atoms.Count = 9\nBonds.Count = 8\n");

    const std::string tgf = Answer(tgfStep);
    ASSERT_EQ(tgf.find("$Version: 4"), 2u) << tgf;
    EXPECT_NE(tgf.find("$Atom_type: 8"), std::string::npos) << tgf;
    std::string skc;
    const std::string base64 = Answer(skcStep);
    ASSERT_GT(Base64Decode(base64.substr(0, base64.find("\n\n")), skc, false), 0u) << base64;
    ASSERT_GE(skc.size(), 4u);
    EXPECT_EQ(skc.substr(0, 4), std::string("\x01\x03\x00\x04", 4)); // the version record, little-endian

    const std::string skcFile = Write("ethanol.skc", skc), tgfFile = Write("ethanol.tgf", tgf);
    const std::vector<std::vector<std::string>> roads = {
        {"Data(\"chemical/x-mdl-isis\")=@" + skcFile},
        {"Data(\"chemical/x-mdl-tgf\")=@" + tgfFile},
    };
    for (const std::vector<std::string>& road : roads) {
        SCOPED_TRACE(road[0]);
        std::vector<std::string> steps = road;
        steps.insert(steps.end(), {"Atoms.Count", "Bonds.Count"});
        ASSERT_EQ(RunPath(page, steps), 0) << err.str();
        EXPECT_EQ(out.str(), counts);
        EXPECT_EQ(err.str(), "");
    }
    for (const auto& [file, bytes] :
         {std::pair{std::string("ethanol.skc"), skc}, std::pair{std::string("ethanol.tgf"), tgf}}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, "src_" + file, bytes), {"Atoms.Count", "Bonds.Count", tgfStep}),
                  0)
            << err.str();
        EXPECT_EQ(out.str().substr(0, out.str().find("GetData")), counts);
        // Reopened and saved again, the sketch holds the same records; the coordinates differ, since a flat
        // structure is built in 3D when it is opened.
        EXPECT_EQ(WithoutCoordinates(Answer(tgfStep)), WithoutCoordinates(tgf));
    }
}

} // namespace
