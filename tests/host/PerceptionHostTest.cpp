// The model's chemistry through the control a page hosts: the writers' core molecule of the page's model, the
// model's perception through the chemistry core, and its atom typing when a reader asks for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/RegistryTool.h"
#include "tests/host/HostFixture.h"

namespace {

const std::string kPages = std::string(VERANTH_TEST_DATA) + "/host/";

class ModelChemistry : public HostFixture {
protected:
    ModelChemistry() : HostFixture(VERANTH_TABLE_CONTROL) {}
};

// The lines of a molfile's connection table that hold atoms (element symbol in columns 32-34) and bonds.
struct MolfileCounts {
    int atoms = -1, bonds = -1, doubles = 0;
};

MolfileCounts CountMolfile(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    MolfileCounts c;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n == 3 && line.size() >= 6) {
            c.atoms = std::stoi(line.substr(0, 3));
            c.bonds = std::stoi(line.substr(3, 3));
        }
        if (c.atoms >= 0 && n >= 4 + c.atoms && n < 4 + c.atoms + c.bonds && line.size() >= 9 &&
            std::stoi(line.substr(6, 3)) == 2)
            ++c.doubles;
    }
    return c;
}

TEST_F(ModelChemistry, APagesModelIsWrittenThroughItsCoreMolecule) {
    ASSERT_EQ(RunPath(kPages + "keys.html", {"GetData \"chemical/x-test-core-molfile\""}), 0) << err.str();
    const std::string prefix = "GetData \"chemical/x-test-core-molfile\" = ";
    ASSERT_EQ(out.str().rfind(prefix, 0), 0u) << out.str();
    const MolfileCounts counts = CountMolfile(out.str().substr(prefix.size()));
    EXPECT_EQ(counts.atoms, 24) << out.str();
    EXPECT_EQ(counts.bonds, 25);
    EXPECT_EQ(counts.doubles, 4) << "caffeine's Kekule form";
}

TEST_F(ModelChemistry, APagesModelIsPerceivedThroughTheControl) {
    // Caffeine as drawn (Kekule orders): read by the table's own reader it keeps its orders; read by a reader
    // that leaves delocalisation to the model, the control perceives it as it shows it, and the imidazole's
    // bonds answer as delocalised while the methyl bond stays single.
    const std::vector<std::string> bonds = {"Bonds.Item(0).BondOrder", "Bonds.Item(2).BondOrder",
                                            "Bonds.Item(13).BondOrder"};
    ASSERT_EQ(RunPath(kPages + "keys.html", bonds), 0) << err.str();
    EXPECT_EQ(out.str(), "Bonds.Item(0).BondOrder = 1\n"
                         "Bonds.Item(2).BondOrder = 2\n"
                         "Bonds.Item(13).BondOrder = 1\n");
    ASSERT_EQ(RunPath(kPages + "perceived.html", bonds), 0) << err.str();
    EXPECT_EQ(out.str(), "Bonds.Item(0).BondOrder = 1\n"
                         "Bonds.Item(2).BondOrder = 4\n"
                         "Bonds.Item(13).BondOrder = 4\n");
    EXPECT_EQ(err.str(), "");
}

// A small-molecule PDB file (caffeine, whose CONECT records give each bond once, without orders) opened by
// the control in a host program of its own, which reads the file filters' options at start. Its one ligand
// residue takes its bond orders from its geometry either way (Open Babel reads the same Kekule form); with
// the PDB filter's "Compute Atome Type" set every atom also gets a type of the model's own perception (named
// in the XML model document), and without it no atom is typed.
TEST_F(ModelChemistry, ASmallMoleculePDBFileAskedToBeTypedGetsTheModelsTypesAndOrders) {
    std::ifstream in(kPages + "caffeine.pdb", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string page = WriteSrcPage(dir_, "caffeine.pdb", bytes.str());
    auto open = [&] {
        const std::string command =
            "'" + std::string(VERANTH_HOST_PROGRAM) + "' --register '" + VERANTH_CONTROL_LIBRARY + "' '" +
            page + "' 'GetData \"chemical/x-mdl-molfile\"' 'GetData \"chemical/x-vrxml\"' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string report;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            report += buffer;
        EXPECT_TRUE(pipe && ::pclose(pipe) == 0) << report;
        return report;
    };
    auto types = [](const std::string& report) {
        std::map<std::string, int> count;
        const std::regex type("atType=\"([^\"]*)\"");
        for (std::sregex_iterator it(report.begin(), report.end(), type), end; it != end; ++it)
            ++count[(*it)[1]];
        return count;
    };
    const std::string molfile = "GetData \"chemical/x-mdl-molfile\" = ";
    const std::string plain = open();
    ASSERT_NE(plain.find(molfile), std::string::npos) << plain;
    const MolfileCounts untyped = CountMolfile(plain.substr(plain.find(molfile) + molfile.size()));
    EXPECT_EQ(untyped.atoms, 24) << plain;
    EXPECT_EQ(untyped.doubles, 4) << "caffeine's Kekule form\n" << plain;
    EXPECT_TRUE(types(plain).empty()) << plain;

    {
        RegistryTool options(false, u"", u"");
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\Protein Data Bank", false));
        options.WriteDWord(u"Compute Atome Type", 1);
    }
    const std::string typed = open();
    ASSERT_NE(typed.find(molfile), std::string::npos) << typed;
    const MolfileCounts counts = CountMolfile(typed.substr(typed.find(molfile) + molfile.size()));
    EXPECT_EQ(counts.atoms, 24) << typed;
    EXPECT_EQ(counts.doubles, 4) << "caffeine's Kekule form\n" << typed;
    const std::map<std::string, int> expected = {{"C Alkane", 3},  {"C Benzene", 3}, {"C Carbonyl", 2},
                                                 {"H", 10},        {"N Amide", 2},   {"N Azole", 2},
                                                 {"O Carbonyl", 2}};
    EXPECT_EQ(types(typed), expected) << typed;
}

// A protected glycine (Boc-Gly-OMe) as a Mol2 file of three substructures in chain A, two of them named like
// entries of the substructure table (BOC, OME): opened by the control, their residue groups take the table's
// colours (#E04040 and #F07070, written in the XML model document as 0xAABBGGRR) and GLY, which the table
// lacks, keeps none of its own.
TEST_F(ModelChemistry, ResidueGroupsTakeTheSubstructureTablesColours) {
    std::ifstream in(kPages + "boc_gly_ome.mol2", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string page = WriteSrcPage(dir_, "boc_gly_ome.mol2", bytes.str());
    const std::string getData = "GetData \"chemical/x-vrxml\"";
    ASSERT_EQ(RunPath(page, {"Atoms.Item(0).ParentGroup.Name", "Atoms.Item(7).ParentGroup.Name", getData}), 0)
        << err.str();
    EXPECT_EQ(out.str().rfind(
                  "Atoms.Item(0).ParentGroup.Name = BOC 1\nAtoms.Item(7).ParentGroup.Name = GLY 2\n", 0),
              0u)
        << out.str();
    // Each group element's colour and default colour, by group name.
    std::map<std::string, std::string> colours;
    const std::string document = StepAnswer(out.str(), getData);
    const std::regex group(
        "<group\\s+id=\"[0-9]+\"\\s+(objectColor=\"([^\"]*)\"\\s+defaultColor=\"([^\"]*)\"\\s+)?"
        "groupName=\"([^\"]*)\"");
    for (std::sregex_iterator it(document.begin(), document.end(), group), end; it != end; ++it)
        colours[(*it)[4]] = (*it)[2].str() + " " + (*it)[3].str();
    EXPECT_EQ(colours["BOC"], "0xff4040e0 0xff4040e0") << document;
    EXPECT_EQ(colours["OME"], "0xff7070f0 0xff7070f0") << document;
    ASSERT_EQ(colours.count("GLY"), 1u) << document;
    EXPECT_EQ(colours["GLY"], " ");
}

} // namespace
