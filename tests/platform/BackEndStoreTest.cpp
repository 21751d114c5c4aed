/*
 * Checks a store that keeps its data either in a file on disk or as text in memory, and the moves
 * between the two. The fixture points TMPDIR at the scratch folder, so files the store makes land
 * beside the test's own and can be counted. A store starts on a user's file or is filled by Reset;
 * loading, Commit, GetFile and NormaliseLineEnds then decide where the data lives. Through these
 * moves the user's file must stay as it was, while a copy made by the store is deleted with it.
 */
#include "platform/BackEndStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "platform/StorageRecord.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A scratch folder that is also the temporary folder, so that the store's own copies can be counted.
class BackEndStoreTest : public ScratchFolderTest {
protected:
    // The base class goes first because dir_ is used right after it.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The value is copied before setenv runs, as that may invalidate the pointer from getenv.
        // The flag keeps an unset variable apart from one set to an empty string.
        if (const char* old = ::getenv("TMPDIR")) oldTmp_ = old, hadTmp_ = true;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ScratchFolderTest::TearDown();
    }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir_ / name;
        // Binary mode keeps CR and LF bytes as given. The unnamed stream closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Tests pass *FileAt(path) straight to the store's constructor, and the object dies at the end
    // of that declaration, so the store has to take what it needs while it is being built.
    static std::unique_ptr<HVWFileInfo> FileAt(const std::filesystem::path& path) {
        auto file = std::make_unique<HVWFileInfo>();
        file->SetPath(kFileTypeText, compat::fs::FromNativePath(path.string()));
        return file;
    }
    static std::string Read(const HVWFileInfo& file) {
        std::ifstream in(compat::fs::ToNativePath(file.GetFullPath()), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts the direct entries of the folder, the test's own files included.
    std::size_t CountFiles() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
    }
    static std::string Copied(BackEndStore& store) {
        HVWMemIO io;
        io.BeginWrite();
        // The check is a non-fatal one because ASSERT_EQ does a bare return, which does not
        // compile in a function that returns a string.
        EXPECT_EQ(store.CopyTo(*io.GetStorage()), 0);
        return io.buffer;
    }

    std::string oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(BackEndStoreTest, StoreOnAFileReadsItInPlaceAndLeavesItAlone) {
    // The first line has 7 bytes and the second 10, line ends included, which gives the 17
    // expected below.
    const std::filesystem::path path = Write("water.fchk", "title\r\nline two\r\n");
    {
        TextBackEndStore store(*FileAt(path));
        store.SetExtension(u".FCH");
        EXPECT_TRUE(store.IsInFile());
        EXPECT_TRUE(store.HasData());
        EXPECT_EQ(store.Size(), 17u); // the file's size, never loaded
        ASSERT_EQ(store.BeginRead(), 0);
        std::string bytes;
        EXPECT_EQ(ReadBytes(*store.ReadStorage(), bytes, 17), 0);
        EXPECT_EQ(bytes, "title\r\nline two\r\n");
        store.EndRead();
        EXPECT_EQ(Copied(store), "title\r\nline two\r\n");
        // Committing the loaded text creates no file.
        EXPECT_EQ(store.Commit(), 0);
        EXPECT_FALSE(store.IsInFile());
        EXPECT_EQ(CountFiles(), 1u);
    }
    EXPECT_TRUE(std::filesystem::exists(path)); // the user's file outlives the store
}

TEST_F(BackEndStoreTest, DeletedSourceHasNoData) {
    const std::filesystem::path path = Write("gone.fchk", "x");
    TextBackEndStore store(*FileAt(path));
    // The file goes after the store was built, so the answers below must come from the disk as it
    // is now. The failed lock yields no text and is not paired with an unlock.
    std::filesystem::remove(path);
    EXPECT_FALSE(store.HasData());
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_NE(store.LockText(), 0);
    EXPECT_EQ(store.TextData(), nullptr);
}

TEST_F(BackEndStoreTest, CommitWithoutLoadingCopiesTheFileIntoAnOwnTemporaryFile) {
    const std::filesystem::path path = Write("benzene.fchk", "data of the calculation\r\n");
    std::filesystem::path copyPath;
    {
        TextBackEndStore store(*FileAt(path));
        store.SetExtension(u".FCH");
        // Nothing has loaded the text yet, so this commit ends with the data in a file of the
        // store's own, unlike the commit of loaded text in the test above.
        EXPECT_EQ(store.Commit(), 0);
        EXPECT_TRUE(store.IsInFile());
        EXPECT_TRUE(store.OwnsCopy());
        copyPath = compat::fs::ToNativePath(store.OwnFile().GetFullPath());
        // The copy's name starts with the source's full name and an underscore, and ends with the
        // extension that was set.
        EXPECT_EQ(std::filesystem::path(copyPath).extension(), ".FCH");
        // The extension is searched with its case, so the source's own stays in the name.
        EXPECT_EQ(std::filesystem::path(copyPath).filename().string().rfind("benzene.fchk_", 0), 0u);
        std::filesystem::remove(path); // the result no longer depends on the user's file
        EXPECT_TRUE(store.HasData());
        EXPECT_EQ(Copied(store), "data of the calculation\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(copyPath)); // the own copy goes with the store
}

TEST_F(BackEndStoreTest, ResetTextIsWrittenToATemporaryFileOnRequest) {
    TextBackEndStore store;
    store.SetExtension(u".FCH");
    EXPECT_FALSE(store.HasData());
    ASSERT_EQ(store.Reset("stored text\r\n"), 0);
    EXPECT_TRUE(store.HasData());
    EXPECT_EQ(store.Size(), 13u);
    HVWFileInfo file;
    // The text gets a file when one is asked for; the file must hold the same 13 bytes, 11
    // characters and CR LF.
    ASSERT_EQ(store.GetFile(file), 0);
    EXPECT_EQ(Read(file), "stored text\r\n");
    const std::string name = compat::text::ToUtf8(file.GetFileName());
    EXPECT_EQ(name.rfind("Untitled-_", 0), 0u) << name;
    EXPECT_EQ(std::filesystem::path(name).extension(), ".FCH");
    // The mode of the temporary file must not let other users read it.
    EXPECT_EQ(std::filesystem::status(compat::fs::ToNativePath(file.GetFullPath())).permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    // A second request gives the same file; resetting again deletes it.
    HVWFileInfo again;
    ASSERT_EQ(store.GetFile(again), 0);
    EXPECT_EQ(again.GetFullPath(), file.GetFullPath());
    ASSERT_EQ(store.Reset("other"), 0);
    EXPECT_FALSE(std::filesystem::exists(compat::fs::ToNativePath(file.GetFullPath())));
    EXPECT_EQ(Copied(store), "other");
}

TEST_F(BackEndStoreTest, LocksNest) {
    TextBackEndStore store;
    ASSERT_EQ(store.Reset("abc"), 0);
    // Locks are counted: after two locks the text pointer survives the first unlock and is null
    // after the second.
    ASSERT_EQ(store.LockText(), 0);
    ASSERT_EQ(store.LockText(), 0);
    ASSERT_NE(store.TextData(), nullptr);
    EXPECT_EQ(std::string(store.TextData(), 3), "abc");
    store.UnlockText();
    EXPECT_NE(store.TextData(), nullptr);
    store.UnlockText();
    EXPECT_EQ(store.TextData(), nullptr);
}

TEST_F(BackEndStoreTest, LargeFileIsCopiedInBlocks) {
    std::string big;
    // The 5000 lines come to 53890 bytes, 35000 of fixed characters and 18890 of digits. As the
    // lines are numbered, a lost, repeated or swapped block would show in the comparison.
    for (int i = 0; i < 5000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    const std::filesystem::path path = Write("big.fchk", big);
    TextBackEndStore store(*FileAt(path));
    EXPECT_EQ(Copied(store), big);
}

TEST_F(BackEndStoreTest, DetectsTheFirstLineEnd) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    // The first line end decides, whatever follows it. A text without a line end counts as
    // Windows, and a CR at the very end counts as Mac.
    const Case cases[] = {
        {"", kLineEndingWindows},
        {"abc", kLineEndingWindows},
        {"a\r\nb", kLineEndingWindows},
        {"a\rb", kLineEndingMac},
        {"a\nb", kLineEndingUnix},
        {"a\r", kLineEndingMac},
        {"a\r\nb\nc\n", kLineEndingWindows},
    };
    for (const auto& c : cases) {
        TextBackEndStore store;
        ASSERT_EQ(store.Reset(c.text), 0);
        std::uint32_t code = 0;
        EXPECT_EQ(store.DetectLineEnds(code), 0);
        EXPECT_EQ(code, c.code) << testing::PrintToString(c.text);
        EXPECT_EQ(store.HasWindowsLineEnds(), c.code == kLineEndingWindows);
    }
}

TEST_F(BackEndStoreTest, NormalisesLineEnds) {
    struct Case {
        std::string in, out;
    };
    // A text whose first line end is CR LF, or that has none, stays byte for byte as it was.
    // Otherwise the line ends become CR LF and an unended last line gets one, so "a", LF, "b"
    // grows from 3 bytes to 6. A CR LF met on the way stays one line end and is not doubled.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\nc", "a\r\nb\nc"}, // the first line end is CR LF: untouched
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\nb\r\nc", "a\r\nb\r\nc\r\n"},
        {"a\n   ", "a\r\n   \r\n"},
        {"a\n! note", "a\r\n! note\r\n"},
        // A long line stays one line.
        {std::string(300, 'x') + "\n", std::string(300, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        TextBackEndStore store;
        ASSERT_EQ(store.Reset(c.in), 0);
        EXPECT_EQ(store.NormaliseLineEnds(), 0);
        EXPECT_EQ(Copied(store), c.out) << testing::PrintToString(c.in);
    }
}

TEST_F(BackEndStoreTest, NormalisingAFileOfOtherLineEndsMovesItIntoMemory) {
    const std::filesystem::path path = Write("unix.fchk", "one\ntwo\n");
    TextBackEndStore store(*FileAt(path));
    // The LF text has to be rewritten, which happens in memory; the last check reads the disk
    // again to see that the user's file kept its bare LF ends.
    ASSERT_EQ(store.NormaliseLineEnds(), 0);
    EXPECT_FALSE(store.IsInFile());
    EXPECT_EQ(Copied(store), "one\r\ntwo\r\n");
    EXPECT_EQ(Read(*FileAt(path)), "one\ntwo\n");
}

} // namespace
