// The ring-template store's index: the nine code hashes, the two index forms, and index files that are
// short, name unknown hash kinds, repeat keys or are missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forcefield/build/RingTemplate.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(RingCodeHash, GivesThePublishedValuesWithBytesTakenAsSigned) {
    const std::int32_t abc[] = {822160044, 446371745, 26499, 26499, 1677554, 807794786, 193485963, 2083, 511219427};
    for (int kind = 1; kind <= 9; ++kind) {
        EXPECT_EQ(RingCodeHash(kind, "abc"), abc[kind - 1]) << "kind " << kind;
        EXPECT_EQ(RingCodeHash(kind, ""), kind == 2 ? 1315423911 : kind == 7 ? 5381 : 0) << "kind " << kind;
        EXPECT_GE(RingCodeHash(kind, "C1CCCCC1\xC3\xA9 a long ring code to overflow every hash"), 0) << kind;
    }
    // 0xC3 enters as -61: BKDR of one byte is the byte itself, masked to 31 bits.
    EXPECT_EQ(RingCodeHash(5, "\xC3"), 0x7FFFFFC3);
    EXPECT_EQ(RingCodeHash(7, "\xC3"), static_cast<std::int32_t>((5381u * 33u - 61u) & 0x7FFFFFFFu));
    for (int kind : {0, 10, -1}) EXPECT_EQ(RingCodeHash(kind, "abc"), -1) << kind;
}

// Builds index files in little-endian order.
struct IndexFile {
    std::string bytes;
    IndexFile& Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    IndexFile& Half(std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    // Header of `count` records, version 1 (short form) or 2 (with secondary keys).
    static IndexFile Header(std::uint32_t count, std::uint32_t version, std::uint32_t primary,
                            std::uint32_t secondary, std::uint16_t codeVersion) {
        IndexFile f;
        f.Word(count).Word(version).Word(primary);
        if (version > 1) f.Word(secondary);
        f.Half(codeVersion);
        return f;
    }
};

class RingTemplateIndex : public ScratchFolderTest {
protected:
    std::string Write(const std::string& bytes) {
        const std::string path = (dir_ / "Ring Template Index.bin").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Loads the store over the file and keeps what it printed.
    bool Load(const std::string& bytes, vrtRingTemplate& store) {
        store.SetPaths((dir_ / "Ring Templates.bin").string(), Write(bytes));
        ::testing::internal::CaptureStdout();
        const bool ok = store.LoadIndex();
        printed_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    std::string printed_;
};

TEST_F(RingTemplateIndex, ReadsBothFormsAtConstruction) {
    // Version 1: 14 header bytes, 8-byte records (key, offset).
    IndexFile one = IndexFile::Header(2, 1, 7, 0, 13);
    one.Word(100).Word(0).Word(0xFFFFFFF0u).Word(64);
    const std::string path = Write(one.bytes);
    ASSERT_EQ(one.bytes.size(), 14u + 16u);
    ::testing::internal::CaptureStdout();
    vrtRingTemplate store("templates", path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(store.GetPrimaryHashKind(), 7);
    EXPECT_EQ(store.GetSecondaryHashKind(), 0);
    EXPECT_EQ(store.GetRingCodeVersion(), 13);
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{100, 0}, {-16, 64}}));
    EXPECT_TRUE(store.GetSecondaryKeys().empty());

    // Version 2: one more header word, 12-byte records (key, secondary key, offset).
    IndexFile two = IndexFile::Header(2, 2, 1, 6, 0);
    two.Word(5).Word(50).Word(8).Word(6).Word(60).Word(16);
    EXPECT_TRUE(Load(two.bytes, store)) << printed_;
    EXPECT_EQ(store.GetPrimaryHashKind(), 1);
    EXPECT_EQ(store.GetSecondaryHashKind(), 6);
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{5, 8}, {6, 16}}));
    EXPECT_EQ(store.GetSecondaryKeys(), (std::map<std::int32_t, std::int32_t>{{50, 8}, {60, 16}}));
    // Secondary kind 0 in the long form: no secondary hash, the keys are still read.
    IndexFile noSecondary = IndexFile::Header(1, 2, 3, 0, 0);
    noSecondary.Word(9).Word(0).Word(4);
    EXPECT_TRUE(Load(noSecondary.bytes, store));
    EXPECT_EQ(store.GetSecondaryHashKind(), 0);

    store.ClearIndex();
    EXPECT_TRUE(store.GetPrimaryKeys().empty());
    EXPECT_TRUE(store.GetSecondaryKeys().empty());
}

TEST_F(RingTemplateIndex, RepeatedKeysKeepTheFirstOffsetAndReportTheMismatch) {
    IndexFile f = IndexFile::Header(3, 1, 5, 0, 0);
    f.Word(1).Word(10).Word(1).Word(20).Word(2).Word(30);
    vrtRingTemplate store("", "");
    EXPECT_FALSE(Load(f.bytes, store));
    EXPECT_EQ(printed_.rfind("  Error: size mismatch! \n", 0), 0u) << printed_;
    EXPECT_NE(printed_.find("Ring Template Index.bin"), std::string::npos) << printed_;
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 30}}));
}

// A file that does not hold what its header says is refused whole: nothing of it stays, and the line on
// standard output names the file.
TEST_F(RingTemplateIndex, BadFilesFailNamingTheFileWithNothingLoaded) {
    IndexFile good = IndexFile::Header(1, 1, 5, 0, 0);
    good.Word(1).Word(10);
    IndexFile huge = IndexFile::Header(0x7FFFFFFF, 1, 5, 0, 0);
    huge.Word(1).Word(10);
    IndexFile oneShort = IndexFile::Header(2, 2, 5, 1, 0);
    oneShort.Word(1).Word(2).Word(3).Word(4).Word(5);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.bytes.substr(0, 13)},
        {"long form cut in the header", IndexFile::Header(0, 2, 5, 1, 0).bytes.substr(0, 16)},
        {"count beyond the file", huge.bytes},
        {"last record cut short", oneShort.bytes},
        {"primary kind 0", IndexFile::Header(0, 1, 0, 0, 0).bytes},
        {"primary kind 10", IndexFile::Header(0, 1, 10, 0, 0).bytes},
        {"secondary kind 10", IndexFile::Header(0, 2, 5, 10, 0).bytes},
    };
    for (const auto& c : cases) {
        vrtRingTemplate store("", "");
        ASSERT_TRUE(Load(good.bytes, store));
        EXPECT_FALSE(Load(c.bytes, store)) << c.what;
        EXPECT_TRUE(store.GetPrimaryKeys().empty()) << c.what;
        EXPECT_TRUE(store.GetSecondaryKeys().empty()) << c.what;
        EXPECT_NE(printed_.find("Ring Template Index.bin"), std::string::npos) << c.what << ": " << printed_;
    }
}

TEST_F(RingTemplateIndex, AFolderWithoutAnIndexIsSaidOnce) {
    const std::string missing = (dir_ / "Ring Template Index.bin").string();
    ::testing::internal::CaptureStdout();
    vrtRingTemplate store("templates", missing);
    EXPECT_FALSE(store.LoadIndex()) << "a retry";
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "No ring templates: cannot read " + missing + "\n");
    EXPECT_TRUE(store.GetPrimaryKeys().empty());

    vrtRingTemplate none("", "");
    EXPECT_FALSE(none.LoadIndex()) << "no path";
}

} // namespace
