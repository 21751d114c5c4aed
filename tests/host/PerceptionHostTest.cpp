// The model's chemistry through the control a page hosts: the writers' core molecule of the page's model, and
// the model's perception through the chemistry core.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

} // namespace
