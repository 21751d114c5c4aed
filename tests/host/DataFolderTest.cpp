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
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchFolder.h"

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
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DataFolder : public ScratchFolderTest {
protected:
    // Runs the sample page in a host process of its own with the registry folder given; answers the exit
    // status and keeps what it printed on its error stream (and on its output stream in `output`).
    int RunSample(const fs::path& registry, const std::string& picture, std::string& errors,
                  std::string* output = nullptr) {
        const fs::path log = dir_ / "errors.txt", out = dir_ / "output.txt";
        const std::string command = "VERANTH_REGISTRY_DIR='" + registry.string() +
                                    "' '" VERANTH_HOST_PROGRAM "' --register '" VERANTH_CONTROL_LIBRARY
                                    "' '" VERANTH_SAMPLES "/index.html' --wait 100 --snapshot '" +
                                    picture + "' >'" + out.string() + "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        errors = ReadAll(log);
        if (output) *output = ReadAll(out);
        return status;
    }
    // A registry folder whose control settings name `folder` as the data folder.
    fs::path RegistryNaming(const fs::path& folder, const std::string& name) {
        const fs::path registry = dir_ / name;
        fs::create_directories(registry);
        const char* saved = std::getenv("VERANTH_REGISTRY_DIR");
        const std::string before = saved ? saved : "";
        ::setenv("VERANTH_REGISTRY_DIR", registry.c_str(), 1);
        {
            RegistryTool tool(false, u"", u"");
            EXPECT_TRUE(tool.OpenSection(u"Preference", false));
            tool.WriteString(u"Vrt Items", compat::fs::FromNativePath(folder.string()));
        }
        if (saved)
            ::setenv("VERANTH_REGISTRY_DIR", before.c_str(), 1);
        else
            ::unsetenv("VERANTH_REGISTRY_DIR");
        return registry;
    }
};

TEST_F(DataFolder, AnEmptyDataFolderGivesOneErrorAndThePageStillDraws) {
    const fs::path empty = dir_ / "Vrt Items";
    fs::create_directories(empty);
    const fs::path registry = RegistryNaming(empty, "registry");
    std::string errors, output;
    const std::string withoutTables = (dir_ / "without.png").string();
    const int status = RunSample(registry, withoutTables, errors, &output);
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended by a signal\n" << errors;
    EXPECT_EQ(Count(errors, "Cannot open data file: "), 1u) << errors;
    EXPECT_EQ(Count(output, "No ring templates"), 1u) << "said once, on standard output\n" << output;
    EXPECT_EQ(errors.find("ring templates"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Elements.xml"), std::string::npos) << errors;
    ASSERT_TRUE(fs::exists(withoutTables)) << errors;

    // With the data folder beside the program the same page draws in the element table's colours.
    const std::string withTables = (dir_ / "with.png").string();
    ASSERT_EQ(RunSample(dir_ / "registry2", withTables, errors), 0) << errors;
    EXPECT_EQ(errors.find("Cannot open data file"), std::string::npos) << errors;
    EXPECT_NE(ReadAll(withTables), ReadAll(withoutTables)) << "the colours come from the table";
}

// The start-up reads the ring-template index of the data folder at once: the build's index and a sound one
// say nothing, one whose count its bytes cannot hold is refused with a line naming it on standard output, and
// the page draws.
TEST_F(DataFolder, StartUpReadsTheRingTemplateIndexOfTheDataFolder) {
    const fs::path items = dir_ / "items";
    fs::copy(testsupport::DataFolder(), items, fs::copy_options::recursive);
    auto writeIndex = [&](std::uint32_t count) {
        std::string bytes;
        for (std::uint32_t word : {count, 1u, 7u})
            bytes.append(reinterpret_cast<const char*>(&word), 4);
        bytes.append(2, '\0');
        for (std::uint32_t word : {42u, 0u})
            bytes.append(reinterpret_cast<const char*>(&word), 4);
        std::ofstream(items / "Ring Template Index.bin", std::ios::binary) << bytes;
    };
    const fs::path registry = RegistryNaming(items, "registry");
    std::string errors, output;
    // The build's own ring templates: read without a word.
    ASSERT_TRUE(fs::exists(items / "Ring Templates.bin"));
    ASSERT_EQ(RunSample(registry, (dir_ / "built.png").string(), errors, &output), 0) << errors;
    EXPECT_EQ(output.find("ring template"), std::string::npos) << output;
    EXPECT_EQ(output.find("No ring templates"), std::string::npos) << output;
    writeIndex(1);
    ASSERT_EQ(RunSample(registry, (dir_ / "sound.png").string(), errors, &output), 0) << errors;
    EXPECT_EQ(output.find("ring template"), std::string::npos) << output;
    EXPECT_EQ(errors.find("Cannot open data file"), std::string::npos) << errors;

    writeIndex(1000000);
    ASSERT_EQ(RunSample(registry, (dir_ / "refused.png").string(), errors, &output), 0) << errors;
    EXPECT_EQ(Count(output, "Error: ring template index"), 1u) << output;
    EXPECT_NE(output.find("Ring Template Index.bin"), std::string::npos) << output;
    EXPECT_EQ(errors.find("ring template"), std::string::npos) << "never to the user\n" << errors;
    EXPECT_TRUE(fs::exists(dir_ / "refused.png"));
}

} // namespace
