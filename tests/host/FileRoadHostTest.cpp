// The file road judged by RDKit (tools/peers/check_file_road.py): molecules RDKit made, written by RDKit and
// Open Babel with isotopes, charges, stereo, atom lists, R-group and dummy atoms, a superatom, dative bonds,
// several records with a placeholder among them and coordinates far from the origin, open through a page and
// come back, saved as a molfile and in their own format, as their sources say; so does an R-group scaffold of
// rdkit-data. With VERANTH_FULL_PEER_SETS=1 the whole set of every case in every format, and the peers' SD
// sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/PeerShell.h"

namespace {

const char* const kScaffold = "/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810_scaffold.mol";

TEST(FileRoadHost, PeerWrittenFilesComeBackAsTheirSourcesSay) {
    const std::string tools = std::string(VERANTH_TEST_DATA) + "/../../tools/peers/";
    std::string command = "/usr/bin/python3 '" + tools + "check_file_road.py' --host '" +
                          VERANTH_HOST_PROGRAM + "' --control '" + VERANTH_CONTROL_LIBRARY + "'";
    const char* full = std::getenv("VERANTH_FULL_PEER_SETS");
    if (!full || std::string(full) != "1") {
        command += " --cases '" + std::string(VERANTH_TEST_DATA) + "/host/file_road'";
        if (std::filesystem::exists(kScaffold)) command += std::string(" '") + kScaffold + "'";
    }
    int status = -1;
    const std::string report = peershell::Shell(command, &status);
    if (status == 77) GTEST_SKIP() << report;
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("miss:"), std::string::npos) << report;
    EXPECT_NE(report.find("isotopes: ours"), std::string::npos) << report;
}

} // namespace
