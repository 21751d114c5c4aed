// The peers' molecules written by us (core molecule to molfile, V2000 and V3000, in SD records with their
// data items) read in RDKit and Open Babel to the same molecules; a second write is byte-identical.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "CoreHooksScope.h"
#include "MDLTestSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

namespace {
bool PeersAvailable() {
    return std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") == 0 &&
           std::system("obabel -V >/dev/null 2>&1") == 0;
}

// The output version (1 V2000, 2 V3000), and whether the conversions run on the core path (with its stereo
// perception, rings, superatoms and reactions) or without the core's services.
class PeerWrite : public testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(PeerWrite, PeersReadOurFilesAsTheSource) {
    const auto [version, core] = GetParam();
    const CoreHooksScope hooks(core ? CoreHooksScope::kInstalled : CoreHooksScope::kNeutral);
    const std::string source = MDLTestData("rdkit_v2000.sdf");
    const std::string first = RewriteSD(ReadFileText(source), version);
    const std::string second = RewriteSD(first, version);
    if (second != first) {
        std::size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at])
            ++at;
        ADD_FAILURE() << "a second write differs at byte " << at << ": "
                      << first.substr(at > 200 ? at - 200 : 0, 300) << "\n----\n"
                      << second.substr(at > 200 ? at - 200 : 0, 300);
    }

    if (!PeersAvailable()) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) or Open Babel is not installed";
    // A file of its own, so that runs side by side never share it.
    std::string name = (std::filesystem::temp_directory_path() / "mdl_peer_write_XXXXXX.sdf").string();
    const int fd = mkstemps(name.data(), 4);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::filesystem::path ours = name;
    {
        std::ofstream file(ours, std::ios::binary);
        file << first;
    }
    const std::string script = MDLTestData("peer_check.py");
    const std::string command = "/usr/bin/python3 '" + script + "' '" + source + "' '" + ours.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove(ours);
}

INSTANTIATE_TEST_SUITE_P(Versions, PeerWrite,
                         testing::Values(std::pair{1, false}, std::pair{2, false}, std::pair{1, true},
                                         std::pair{2, true}),
                         [](const testing::TestParamInfo<std::pair<int, bool>>& info) {
                             return std::string(info.param.first == 2 ? "V3000" : "V2000") +
                                    (info.param.second ? "OnTheCorePath" : "");
                         });
} // namespace
