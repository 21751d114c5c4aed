// The main job's command in a process of its own, with a home folder of its own: the registration and the
// control's settings go to the registry folder it is given, and the home folder stays as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    return names;
}

TEST(UserHome, TheMainJobWritesItsSettingsToTheGivenRegistryFolderOnly) {
    char pattern[] = "/tmp/veranth-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern, home = scratch / "home", registry = scratch / "registry";
    fs::create_directories(home);
    const std::string picture = (scratch / "index.png").string();
    // As scripts/run.sh runs it, with the user's home and settings folder replaced by the scratch home.
    const std::string command = "env -u XDG_CONFIG_HOME HOME='" + home.string() + "' VERANTH_REGISTRY_DIR='" +
                                registry.string() +
                                "' '" VERANTH_HOST_PROGRAM "' --register '" VERANTH_CONTROL_LIBRARY
                                "' '" VERANTH_SAMPLES "/index.html' --wait 100 --snapshot '" +
                                picture + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_TRUE(fs::exists(registry / "HKCU.reg.txt")) << "the registration is in the registry folder";
    EXPECT_EQ(Contents(home), std::vector<std::string>{}) << "nothing is written to the home folder";
    fs::remove_all(scratch);
}

} // namespace

namespace {

// The test run itself (CTest and scripts/test.sh) points the registry at a folder of the build.
TEST(UserHome, TheTestsRunWithARegistryFolderOfTheBuild) {
    const char* folder = std::getenv("VERANTH_REGISTRY_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(std::string(folder).find(home.empty() ? std::string("\n") : home + "/.config"),
              std::string::npos)
        << folder;
}

} // namespace
