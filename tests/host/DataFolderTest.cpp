// The control's data folder through the host program, as a page runs it: found beside the program, the
// sample is drawn with the element table's colours; a data folder without tables gives one clear error and
// the page still runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "compat/fs/Fs.h"
#include "platform/RegistryTool.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/veranth-data-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Runs the sample page in a host process of its own with the registry folder given; answers the exit
    // status and keeps what it printed on its error stream.
    int RunSample(const fs::path& registry, const std::string& picture, std::string& errors) {
        const fs::path log = scratch_ / "errors.txt";
        const std::string command = "VERANTH_REGISTRY_DIR='" + registry.string() + "' '" VERANTH_HOST_PROGRAM
                                    "' --register '" VERANTH_CONTROL_LIBRARY "' '" VERANTH_SAMPLES
                                    "/index.html' --wait 100 --snapshot '" + picture + "' >/dev/null 2>'" +
                                    log.string() + "'";
        const int status = std::system(command.c_str());
        errors = ReadAll(log);
        return status;
    }
    fs::path scratch_;
};

TEST_F(DataFolder, AnEmptyDataFolderGivesOneErrorAndThePageStillDraws) {
    const fs::path empty = scratch_ / "Vrt Items", registry = scratch_ / "registry";
    fs::create_directories(empty);
    fs::create_directories(registry);
    {
        // The control's settings name the empty folder.
        const char* saved = std::getenv("VERANTH_REGISTRY_DIR");
        const std::string before = saved ? saved : "";
        ::setenv("VERANTH_REGISTRY_DIR", registry.c_str(), 1);
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"Preference", false));
        tool.WriteString(u"Vrt Items", compat::fs::FromNativePath(empty.string()));
        if (saved) ::setenv("VERANTH_REGISTRY_DIR", before.c_str(), 1);
        else ::unsetenv("VERANTH_REGISTRY_DIR");
    }
    std::string errors;
    const std::string withoutTables = (scratch_ / "without.png").string();
    const int status = RunSample(registry, withoutTables, errors);
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended by a signal\n" << errors;
    EXPECT_EQ(Count(errors, "Cannot open data file: "), 1u) << errors;
    EXPECT_NE(errors.find("Elements.xml"), std::string::npos) << errors;
    ASSERT_TRUE(fs::exists(withoutTables)) << errors;

    // With the data folder beside the program the same page draws in the element table's colours.
    const std::string withTables = (scratch_ / "with.png").string();
    ASSERT_EQ(RunSample(scratch_ / "registry2", withTables, errors), 0) << errors;
    EXPECT_EQ(errors.find("Cannot open data file"), std::string::npos) << errors;
    EXPECT_NE(ReadAll(withTables), ReadAll(withoutTables)) << "the colours come from the table";
}

} // namespace
