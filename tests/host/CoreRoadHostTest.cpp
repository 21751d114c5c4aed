// Molfiles and SMILES through the control a page hosts: opened by SRC, DATAURL and the Data property, told
// apart by their content, written back by GetData, and damaged files reported with the file and the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/HostFixture.h"

namespace {

const std::string kPages = std::string(VERANTH_TEST_DATA) + "/host/";
constexpr char kBenzene[] = "InChI=1S/C6H6/c1-2-4-6-5-3-1/h1-6H";
constexpr char kEthanol[] = "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3";

class CoreRoadHost : public HostFixture {
protected:
    CoreRoadHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
};

TEST_F(CoreRoadHost, PagesOpenMolfilesAndSMILESAsTheirOwnStructures) {
    const std::string inchi = "GetData \"chemical/x-inchi\"";
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        std::string printed;
    };
    const Case cases[] = {
        // A molfile under 1 KB whose title is "CCO" is the benzene it holds, not ethanol.
        {"cco_title_src.html", {inchi}, inchi + " = " + kBenzene + "\n"},
        {"cco_src.html", {inchi}, inchi + " = " + kEthanol + "\n"},
        {"molfile_dataurl.html", {inchi}, inchi + " = " + kEthanol + "\n"},
        {"ethanol_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"c1ccccc1 benzene\"", inchi},
         inchi + " = " + kBenzene + "\n"},
        {"cco_src.html", {"Data(\"chemical/x-mdl-molfile\")=@" + kPages + "cco_title.mol", inchi}, ""},
        // The SMILES filter of the list tries every format: a molfile given as SMILES data opens.
        {"cco_title_src.html", {"Data(\"chemical/x-daylight-smiles\")=@" + kPages + "ethanol.mol", inchi},
         inchi + " = " + kEthanol + "\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunPath(kPages + c.page, c.steps), 0) << c.page << "\n" << err.str();
        if (!c.printed.empty())
            EXPECT_EQ(out.str(), c.printed) << c.page;
        else
            EXPECT_NE(out.str().find(kBenzene), std::string::npos) << c.page << ": " << out.str();
    }
    // The molfile the control writes carries its program line and reads back as the same structure.
    ASSERT_EQ(RunPath(kPages + "cco_title_src.html", {"GetData \"chemical/x-mdl-molfile\""}), 0) << err.str();
    const std::string molfile = out.str().substr(out.str().find("= ") + 2);
    EXPECT_NE(molfile.find("\n  Veranth "), std::string::npos) << molfile;
    ASSERT_EQ(RunPath(kPages + "ethanol_src.html", {"Data(\"chemical/x-mdl-molfile\")=\"" + molfile + "\"", inchi}), 0)
        << err.str();
    EXPECT_NE(out.str().find(inchi + " = " + kBenzene), std::string::npos) << out.str();
}

TEST_F(CoreRoadHost, DamagedFilesAreReportedWithTheFileAndTheLine) {
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"damaged_src.html",
         {},
         {"damaged.mol: the file \"damaged.mol\" was saved in a format unrecognized",
          "(Line Number 6; \"    1.5x00    0.0000"}},
        {"truncated_src.html", {}, {"truncated.mol", "(Line Number 7)"}},
        {"ethanol_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"C1CC(\"", "Atoms.Count"},
         {"chemical/x-daylight-smiles: Sorry, an error occurred while parsing SMILES string"}},
        {"ethanol_src.html",
         {"Data(\"chemical/x-mdl-molfile\")=@" + kPages + "damaged.mol", "Atoms.Count"},
         {"chemical/x-mdl-molfile: ", "(Line Number 6; \"    1.5x00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPath(kPages + c.page, c.steps), 1) << c.page << "\n" << out.str();
        if (c.steps.size() > 1) EXPECT_EQ(out.str(), "Atoms.Count = 3\n") << "the page's model is kept";
        for (const std::string& message : c.said)
            EXPECT_NE(err.str().find(message), std::string::npos) << c.page << ": wanted \"" << message << "\" in\n"
                                                                   << err.str();
    }
}

} // namespace
