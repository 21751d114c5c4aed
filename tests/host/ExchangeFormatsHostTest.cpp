// The structure exchange format through the control a page hosts: the model saved as a binary exchange
// document and as its XML dialect opens again, by SRC and by Data, as the same molecule.
#include <gtest/gtest.h>

#include <fstream>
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
        return Write(file + ".html", "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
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

} // namespace
