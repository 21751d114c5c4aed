// The structure exchange format through the control a page hosts: the model saved as a binary exchange
// document and as its XML dialect opens again, by SRC and by Data, as the same molecule.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"

namespace {

const std::string kHostData = std::string(VERANTH_TEST_DATA) + "/host/";

class ExchangeFormatsHost : public HostFixture {
protected:
    ExchangeFormatsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string Answer(const std::string& step) {
        const std::string text = out.str(), prefix = step + " = ";
        const std::size_t at = text.find(prefix);
        return at == std::string::npos ? std::string() : text.substr(at + prefix.size());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string SrcPage(const std::string& file) {
        return Write(file + ".html",
                     "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                     "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\"" +
                         file + "\">\n</object></body></html>\n");
    }
};

TEST_F(ExchangeFormatsHost, SavedExchangeDocumentsOpenAsTheSameMolecule) {
    const std::string page = kHostData + "ethanol_src.html";
    const std::string xmlStep = "GetData \"text/xml\"", plxStep = "GetData \"chemical/x-plx\"";
    ASSERT_EQ(RunPath(page, {"Atoms.Count", "Bonds.Count", xmlStep, plxStep}), 0) << err.str();
    const std::string counts = out.str().substr(0, out.str().find("GetData"));
    ASSERT_EQ(counts, "Atoms.Count = 9\nBonds.Count = 8\n");

    std::string xml = Answer(xmlStep);
    xml = xml.substr(0, xml.find("\nGetData"));
    EXPECT_NE(xml.find("<PLXML"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Element=\"8\""), std::string::npos) << xml;
    std::string base64 = Answer(plxStep);
    ASSERT_EQ(base64.rfind("VmpQTDAx", 0), 0u) << "the binary document travels as Base64 text: " << base64;
    std::string plx;
    ASSERT_GT(Base64Decode(base64, plx, false), 0u);
    ASSERT_EQ(plx.rfind("VjPL0100", 0), 0u);

    const std::string xmlFile = Write("ethanol.xml", xml), plxFile = Write("ethanol.plx", plx);
    const std::string textFile = Write("ethanol.plx.txt", base64.substr(0, base64.find("\n\n")));
    const std::string wrappedFile = Write("ethanol.bin", std::string(128, '\0') + plx); // a MacBinary header
    const std::vector<std::vector<std::string>> roads = {
        {"Data(\"text/xml\")=@" + xmlFile},
        {"Data(\"chemical/x-plx\")=@" + plxFile},
        {"Data(\"chemical/x-plx\")=@" + textFile},
        {"Data(\"chemical/x-plx\")=@" + wrappedFile},
    };
    for (const std::vector<std::string>& road : roads) {
        SCOPED_TRACE(road[0]);
        std::vector<std::string> steps = road;
        steps.insert(steps.end(), {"Atoms.Count", "Bonds.Count"});
        ASSERT_EQ(RunPath(page, steps), 0) << err.str();
        EXPECT_EQ(out.str(), counts);
        EXPECT_EQ(err.str(), "");
    }
    ASSERT_EQ(RunPath(SrcPage("ethanol.plx"), {"Atoms.Count", "Bonds.Count"}), 0) << err.str();
    EXPECT_EQ(out.str(), counts);
}

// A drawing of the older drawing program, handed over as exchange data (Base64 text) or opened from a file,
// is told by its content and read as one: its two carbons and the node labelled "OH" (no element symbol, so
// an atom of its own kind, a dummy atom in the model), with the hydrogens the model completes.
TEST_F(ExchangeFormatsHost, ALegacyDrawingOpensByItsContent) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/conversions/krv/v_recent.krv", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string text;
    ASSERT_GT(Base64Encode(bytes, text, false, 72), 0u);
    Write("drawing.plx", bytes);
    const std::vector<std::string> counts = {"Atoms.Count", "Bonds.Count", "Atoms.Item(1).Element",
                                             "Atoms.Item(2).Element", "Atoms.Item(0).Element"};
    const std::string expected = "Atoms.Count = 6\nBonds.Count = 5\nAtoms.Item(1).Element = "
                                 "C\nAtoms.Item(2).Element = C\nAtoms.Item(0).Element = Du\n";
    std::vector<std::string> steps{"Data(\"chemical/x-plx\")=@" + Write("drawing.txt", text)};
    steps.insert(steps.end(), counts.begin(), counts.end());
    ASSERT_EQ(RunPath(kHostData + "ethanol_src.html", steps), 0) << err.str();
    EXPECT_EQ(out.str(), expected) << err.str();
    ASSERT_EQ(RunPath(SrcPage("drawing.plx"), counts), 0) << err.str();
    EXPECT_EQ(out.str(), expected) << err.str();
}

} // namespace
