/*
 * Exercises path handling, buffered file storage, in-memory storage, file-type detection and
 * folder lookup against real files in a scratch folder. A fixture makes that folder for a test,
 * points the registry at a subfolder of it and puts process-wide settings back afterwards. Bodies
 * prepare and inspect files through the standard library, so the code under test is not checked by
 * itself. Storage tests follow one order: set a path and open, begin reading or writing, use the
 * storage record, then end the I/O and close. System call counters and a simulated full disk make
 * buffering and failed saves observable.
 */
#include "platform/FileIO.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "platform/FileTypeFilters.h"
#include "tests/support/RunRegistry.h"

namespace fs = compat::fs;
namespace stdfs = std::filesystem;
using compat::text::ToUtf8;

namespace {

// Neighbouring letters step by 7, and the start shifts by one letter every 251 bytes, so misplaced
// blocks show up in a comparison. Byte 0 is 'a', while byte 4096 is (28672 + 16) % 26 = 10, which
// is 'k'.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t k = 0; k < n; ++k)
        s[k] = static_cast<char>('a' + (k * 7 + k / 251) % 26);
    return s;
}

class FileIOTest : public ::testing::Test {
protected:
    // The counters, the write limit and the stored error are process-wide, so leftovers of an
    // earlier test are cleared before anything is opened.
    void SetUp() override {
        fs::ResetConfig();
        fs::ResetStats();
        fs::FailWritesAfter(-1);
        ResetStoredError();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal. dir_ is taken only after the call.
        char tmpl[] = "/tmp/fileio.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("VERANTH_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        stdfs::create_directory(dir_ + "/registry");
    }
    void TearDown() override {
        fs::ResetConfig();
        fs::FailWritesAfter(-1);
        // The filter lists and the objects captured by a test's browser lambda are locals of that
        // test, so both hooks must be cleared before another test can reach them.
        SetFileTypeFilterList(nullptr);
        SetFolderBrowser({});
        testsupport::RestoreRunRegistry();
        stdfs::remove_all(dir_);
    }
    // W gives a path in the form the code under test takes, N the native form for the standard
    // library. Names given to W may contain backslashes, as in "win\\Support\\data.xml".
    std::u16string W(const std::string& name) const { return fs::FromNativePath(dir_ + "/" + name); }
    std::string N(const std::string& name) const { return dir_ + "/" + name; }
    // The temporary stream is destroyed at the end of the statement, so the bytes are in the file
    // when Put returns. An existing file is truncated first.
    static void Put(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Entries of the scratch folder other than the registry folder.
    int EntryCount() const {
        int n = 0;
        for (const auto& e : stdfs::directory_iterator(dir_))
            if (e.path().filename() != "registry") ++n;
        return n;
    }

    std::string dir_;
};

TEST_F(FileIOTest, PathsSplitAndJoin) {
    HVWFileInfo f;
    ASSERT_EQ(f.SetPath(kFileTypeText, u"C:\\data\\mol.txt"), 0);
    EXPECT_EQ(f.volume, u"C:");
    EXPECT_EQ(f.directory, u"\\data\\");
    EXPECT_EQ(f.fileName, u"mol.txt");
    EXPECT_EQ(f.GetFullPath(), u"C:\\data\\mol.txt");
    EXPECT_EQ(f.GetFolderPath(), u"C:\\data\\");
    // An unsupported type is refused with 1003. The file name is still "mol.txt" in the check
    // after the next SetFolder, so the refused SetPath did not store "x".
    EXPECT_EQ(f.SetPath(MakeFourCC("PICT"), u"C:\\x"), 1003);
    EXPECT_EQ(f.SetFolder(MakeFourCC("PICT"), u"C:\\x"), 1003);
    // SetFolder replaces volume and directory but keeps the file name, and a missing closing
    // backslash is supplied when the path is joined.
    ASSERT_EQ(f.SetFolder(kFileTypeText, u"D:\\other"), 0);
    EXPECT_EQ(f.GetFullPath(), u"D:\\other\\mol.txt");

    HVWFileInfo bare;
    ASSERT_EQ(bare.SetPath(kFileTypeText, u"mol"), 0);
    EXPECT_EQ(bare.GetFullPath(), u"mol");
    // With neither volume nor directory the full path is the bare name, yet the folder path is a
    // single backslash. Once a volume is set, that backslash also separates it from the name.
    EXPECT_EQ(bare.GetFolderPath(), u"\\");
    bare.volume = u"C:";
    EXPECT_EQ(bare.GetFullPath(), u"C:\\mol");

    f.fileType = kFileTypeText;
    f.isTemplateFile = 1;
    auto copy = f.Clone();
    EXPECT_EQ(copy->GetFullPath(), f.GetFullPath());
    EXPECT_EQ(copy->fileType, kFileTypeText);
    EXPECT_EQ(copy->isTemplateFile, 1);
}

TEST_F(FileIOTest, OpeningAMissingFileStoresAReadableMessage) {
    HVWFileInfo f;
    std::u16string path = W("missing.mol");
    EXPECT_EQ(f.OpenPath(path, false), 2); // the file type is determined first
    ASSERT_EQ(f.SetPath(kFileTypeText, path), 0);
    // Open returns the generic kErrStored here, and the system code 2 and the text have to be
    // fetched from the stored error. OpenPath above returns 2 directly.
    EXPECT_EQ(f.Open(false), kErrStored);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(GetStoredError().code, 2);
    EXPECT_EQ(GetStoredError().text,
              "access to file " + ToUtf8(path) + " failed because the system cannot find the file specified");
    EXPECT_EQ(f.ReportFileError(0), 0);
}

TEST_F(FileIOTest, FileStorageReadsThroughTheBuffer) {
    const std::string data = Pattern(5000);
    Put(N("five.bin"), data);
    HVWFileInfo f;
    ASSERT_EQ(f.OpenPath(W("five.bin"), false), 0);
    ASSERT_EQ(f.BeginRead(), 0);
    HVWStorageRecord& r = *f.GetStorage();
    EXPECT_EQ(r.name, "five.bin");
    // Cleared after BeginRead so that the counts cover only the Read calls below.
    fs::ResetStats();
    std::string got;
    ASSERT_EQ(r.Read(got, 5000), 0);
    EXPECT_EQ(got, data);
    // 4096 bytes straight from the file, the last 904 through the buffer.
    EXPECT_EQ(fs::Stats().readCalls, 2u);
    EXPECT_EQ(fs::Stats().readBytes, 5000u);
    EXPECT_EQ(fs::Stats().lastReadCount, 904u);
    // At the end of the file Read fails without touching its destination, so got still holds all
    // 5000 bytes.
    EXPECT_EQ(r.Read(got, 1), ErrEndOfData());
    EXPECT_EQ(got, data);

    // Byte-wise reading costs one system read per buffer.
    ASSERT_EQ(r.Rewind(), 0);
    fs::ResetStats();
    std::string all;
    for (int k = 0; k < 5000; ++k) {
        ASSERT_EQ(r.Read(got, 1), 0);
        all += got;
    }
    EXPECT_EQ(all, data);
    // The three reads are what a 2048-byte buffer gives for 5000 bytes: 2048, 2048 and 904.
    EXPECT_EQ(fs::Stats().readCalls, 3u);
    // Starting at -1 shows that the 0 was written by GetRemaining and was not there before.
    std::int64_t left = -1;
    EXPECT_EQ(r.GetRemaining(left), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(f.EndIO(), 0);
    EXPECT_EQ(f.buffer, nullptr);
}

TEST_F(FileIOTest, FileStorageReadSequencesDeliverTheFile) {
    const std::string data = Pattern(10000);
    Put(N("ten.bin"), data);
    // Every sequence adds up to 10000, so the one-byte read after it must hit the end. The sizes
    // sit around 2048 and 4096: in {2047, 2, ...} the second read takes bytes 2047 and 2048, one
    // on each side of a buffer boundary.
    const std::vector<std::vector<std::uint32_t>> sequences = {
        {10000},
        {1, 9999},
        {2047, 2, 2049, 5902},
        {2048, 2048, 2048, 2048, 1808},
        {100, 4096, 4097, 1707},
        {6000, 1, 3999},
    };
    for (const auto& seq : sequences) {
        HVWFileInfo f;
        ASSERT_EQ(f.OpenPath(W("ten.bin"), false), 0);
        ASSERT_EQ(f.BeginRead(), 0);
        std::string all, got;
        for (std::uint32_t n : seq) {
            ASSERT_EQ(f.GetStorage()->Read(got, n), 0) << n;
            ASSERT_EQ(got.size(), n);
            all += got;
        }
        EXPECT_EQ(all, data);
        std::string keep = "unchanged";
        EXPECT_EQ(f.GetStorage()->Read(keep, 1), ErrEndOfData());
        EXPECT_EQ(keep, "unchanged");
    }
    // Asking for more than remains fails and leaves the destination alone.
    Put(N("five.txt"), "12345");
    HVWFileInfo f;
    ASSERT_EQ(f.OpenPath(W("five.txt"), false), 0);
    ASSERT_EQ(f.BeginRead(), 0);
    std::string dest = "before";
    EXPECT_EQ(f.GetStorage()->Read(dest, 10), ErrEndOfData());
    EXPECT_EQ(dest, "before");
    // The refused request for 10 bytes consumed nothing, so all five are still available without a
    // rewind.
    EXPECT_EQ(f.GetStorage()->Read(dest, 5), 0);
    EXPECT_EQ(dest, "12345");
}

TEST_F(FileIOTest, FileStorageWritesBufferOrBypass) {
    HVWFileInfo f;
    ASSERT_EQ(f.OpenPath(W("out.bin"), true), 0);
    ASSERT_EQ(f.BeginWrite(), 0);
    HVWStorageRecord& r = *f.GetStorage();
    const std::string a = Pattern(3000), b(1500, 'b'), c(1000, 'c');
    // The write path shares one counter set with the rest of the test, so it is cleared here and
    // the totals 1, 2 and 3 below can be read as a running count.
    fs::ResetStats();
    ASSERT_EQ(r.Write(a.data(), 3000), 0); // larger than the buffer: straight to the file
    EXPECT_EQ(fs::Stats().writeCalls, 1u);
    EXPECT_EQ(fs::Stats().lastWriteCount, 3000u);
    ASSERT_EQ(r.Write(b.data(), 1500), 0); // buffered
    EXPECT_EQ(fs::Stats().writeCalls, 1u);
    ASSERT_EQ(r.Write(c.data(), 1000), 0); // the 1500 go first, the 1000 wait
    EXPECT_EQ(fs::Stats().writeCalls, 2u);
    EXPECT_EQ(fs::Stats().lastWriteCount, 1500u);
    EXPECT_EQ(f.buffer->count, 1000u);
    ASSERT_EQ(r.Flush(), 0);
    EXPECT_EQ(fs::Stats().writeCalls, 3u);
    EXPECT_EQ(fs::Stats().lastWriteCount, 1000u);
    ASSERT_EQ(f.EndIO(), 0);
    ASSERT_EQ(f.Close(true), 0);
    EXPECT_EQ(Get(N("out.bin")), a + b + c);
    // Only out.bin may remain: the file used while writing must be gone after a completed save.
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileIOTest, SeekAndEndIOWriteWaitingBytes) {
    HVWFileInfo f;
    ASSERT_EQ(f.SetPath(kFileTypeText, W("seek.bin")), 0);
    ASSERT_EQ(f.Open(true), 0);
    ASSERT_EQ(f.BeginWrite(), 0);
    ASSERT_EQ(WriteStringBytes(*f.GetStorage(), "abcdef"), 0);
    // The second argument 0 counts from the start of the file. "XY" therefore lands on "bc",
    // turning "abcdef" into "aXYdef". Had the six bytes still been waiting when the pointer moved,
    // they would have been written from offset 1.
    ASSERT_EQ(f.Seek(1, 0), 0); // the six bytes reach the file before the pointer moves
    ASSERT_EQ(WriteStringBytes(*f.GetStorage(), "XY"), 0);
    EXPECT_EQ(f.Seek(100, 2), fs::kErrSeek);
    ASSERT_EQ(f.EndIO(), 0); // the waiting "XY" are not dropped with the buffer
    ASSERT_EQ(f.Close(false), 0);
    EXPECT_EQ(Get(N("seek.bin")).substr(0, 6), "aXYdef");
}

// A save must be all or nothing: the old file stays until every byte is written and the object is
// closed or destroyed, and a failure on the way keeps the old contents.
TEST_F(FileIOTest, SavingReplacesTheOldFileOnlyWhenComplete) {
    enum class End { Close, CloseNoFlush, Destroy };
    struct Case {
        const char* what;
        std::int64_t failAfter; // -1: no failure
        End end;
        bool replaced;
    } cases[] = {
        {"successful save", -1, End::Close, true},
        {"successful save, destroyed", -1, End::Destroy, true},
        {"disk full in a straight write", 100, End::Close, false},
        {"disk full in the final flush", 3002, End::Close, false},
        {"disk full, destroyed", 100, End::Destroy, false},
        {"closed without flushing waiting bytes", -1, End::CloseNoFlush, false},
    };
    // 3000 bytes go straight to the file, the 4-byte tail waits in the buffer.
    const std::string head = Pattern(3000), tail = "tail", fresh = head + tail;
    for (const auto& c : cases) {
        // Restored for each case, because a successful one has replaced the contents.
        Put(N("model.mol"), "old contents");
        {
            HVWFileInfo f;
            ASSERT_EQ(f.OpenPath(W("model.mol"), true), 0) << c.what;
            ASSERT_EQ(f.BeginWrite(), 0);
            EXPECT_EQ(Get(N("model.mol")), "old contents") << c.what; // untouched while writing
            // Set only after opening, so that the limit meets the data. With 100 the 3000-byte
            // head already fails; with 3002 the head passes and the 4-byte tail, which would end
            // at 3004, fails when it is flushed.
            fs::FailWritesAfter(c.failAfter);
            ErrCode first = WriteStringBytes(*f.GetStorage(), head);
            if (first == 0) first = WriteStringBytes(*f.GetStorage(), tail);
            if (c.end == End::Close) {
                ErrCode flush = f.GetStorage()->Flush();
                ErrCode endIO = f.EndIO();
                ErrCode close = f.Close(true);
                EXPECT_EQ(first == 0 && flush == 0 && endIO == 0 && close == 0, c.replaced) << c.what;
                if (!c.replaced) {
                    // Flush or EndIO may have returned the error already, but Close must return it
                    // again, so that a caller who checks only Close learns that the save failed.
                    EXPECT_EQ(close, fs::kErrDiskFull) << c.what;
                }
            } else if (c.end == End::CloseNoFlush) {
                // Close(false) reports success although the tail was dropped, and the old file
                // stays because the new contents are incomplete.
                EXPECT_EQ(f.Close(false), 0) << c.what;
            }
            // The limit is lifted while f still exists. In the destroyed case with a full disk the
            // destructor could now write, so it must go by the earlier failure and not replace the
            // file.
            fs::FailWritesAfter(-1);
        }
        // Checked after the inner block, because in the Destroy cases it is the destructor that
        // flushes the tail and puts the new file in place.
        EXPECT_EQ(Get(N("model.mol")), c.replaced ? fresh : std::string("old contents")) << c.what;
        EXPECT_EQ(EntryCount(), 1) << c.what; // no temporary file is left
    }
}

TEST_F(FileIOTest, SavingIntoAMissingFolderReportsThePath) {
    HVWFileInfo f;
    EXPECT_EQ(f.OpenPath(W("nofolder\\x.mol"), true), kErrStored);
    EXPECT_EQ(GetStoredError().code, 3);
    EXPECT_NE(GetStoredError().text.find("nofolder"), std::string::npos);
    HVWFileInfo g; // a new file is created by a successful save
    ASSERT_EQ(g.OpenPath(W("new.mol"), true), 0);
    ASSERT_EQ(g.BeginWrite(), 0);
    ASSERT_EQ(WriteStringBytes(*g.GetStorage(), "x"), 0);
    // There is no EndIO here: Close(true) itself writes the waiting byte.
    ASSERT_EQ(g.Close(true), 0);
    EXPECT_EQ(Get(N("new.mol")), "x");
}

TEST_F(FileIOTest, FileOperations) {
    HVWFileInfo f;
    ASSERT_EQ(f.SetPath(kFileTypeText, W("made.txt")), 0);
    EXPECT_FALSE(f.Exists());
    ASSERT_EQ(f.Create(), 0);
    EXPECT_TRUE(f.Exists());
    EXPECT_EQ(f.fileInformation.fileSize, 0u);
    Put(N("src.txt"), "source");
    HVWFileInfo src;
    ASSERT_EQ(src.SetPath(kFileTypeText, W("src.txt")), 0);
    // made.txt already exists and is empty, so the copy has to overwrite it.
    ASSERT_EQ(f.CopyFileFrom(src), 0);
    EXPECT_EQ(Get(N("made.txt")), "source");
    ASSERT_EQ(f.GetFileInformation(), 0);
    EXPECT_EQ(f.fileInformation.fileSize, 6u);
    EXPECT_EQ(f.fileInformation.numberOfLinks, 1u);
    // Querying the information must not leave the file open.
    EXPECT_FALSE(f.IsOpen());
    ASSERT_EQ(f.Delete(), 0);
    EXPECT_FALSE(f.Exists());
    EXPECT_EQ(f.Delete(), 2);
    EXPECT_EQ(f.GetFileInformation(), 2);
}

TEST_F(FileIOTest, MemIORoundTrip) {
    HVWMemIO io;
    EXPECT_EQ(io.GetStorage(), nullptr);
    io.BeginWrite();
    HVWStorageRecord* w = io.GetStorage();
    ASSERT_EQ(w->Write("ABC", 3), 0);
    std::int64_t size = 0, left = 0;
    EXPECT_EQ(w->GetSize(size), 0);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(w->Rewind(), 0);
    std::string got;
    ASSERT_EQ(w->Read(got, 3), 0);
    EXPECT_EQ(got, "ABC");
    ASSERT_EQ(w->Rewind(), 0);
    EXPECT_EQ(w->Read(got, 4), ErrEndOfData());
    EXPECT_EQ(got, "ABC");
    // Without a rewind this yields "AB", so the failed request for four bytes left the position at
    // the start. One of the three bytes then remains.
    ASSERT_EQ(w->Read(got, 2), 0);
    EXPECT_EQ(got, "AB");
    EXPECT_EQ(w->GetRemaining(left), 0);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(w->Close(), 0);
    EXPECT_EQ(w->Flush(), 0);

    io.BeginRead("xyz");
    ASSERT_EQ(io.GetStorage()->Read(got, 3), 0);
    EXPECT_EQ(got, "xyz");
    io.Reset();
    // After Reset the storage still exists but is empty, unlike before the first BeginWrite, when
    // GetStorage returned null.
    EXPECT_EQ(io.GetStorage()->Read(got, 1), ErrEndOfData());
}

TEST_F(FileIOTest, ExistenceTests) {
    Put(N("file.txt"), "x");
    stdfs::create_directory(N("folder"));
    // An empty path and a bare server name count as neither file nor folder, and a path must not
    // pass both tests at once.
    struct Case {
        std::u16string path;
        bool file, folder;
    } cases[] = {
        {u"", false, false},        {u"\\server", false, false},  {W("file.txt"), true, false},
        {W("folder"), false, true}, {W("missing"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << ToUtf8(c.path);
        EXPECT_EQ(DirectoryExists(c.path), c.folder) << ToUtf8(c.path);
    }
    EXPECT_FALSE(IsDirectoryPathA(""));
    EXPECT_TRUE(IsDirectoryPathA("C:\\"));
    EXPECT_TRUE(IsDirectoryPathA(ToUtf8(W("folder\\"))));
    EXPECT_FALSE(IsDirectoryPathA(ToUtf8(W("file.txt"))));
    EXPECT_FALSE(IsDirectoryPathA("\\\\server\\share"));

    // Given a folder, the call must leave it in place; only the plain file goes.
    DeleteFileIfExists(W("folder"));
    DeleteFileIfExists(W("file.txt"));
    EXPECT_FALSE(stdfs::exists(N("file.txt")));
    EXPECT_TRUE(stdfs::exists(N("folder")));
}

TEST_F(FileIOTest, CFilesAndTheTemporaryFolder) {
    std::FILE* out = OpenCFile(W("c.txt"), u"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("stream", out);
    std::fclose(out);
    std::FILE* in = OpenCFile(W("c.txt"), u"rt");
    ASSERT_NE(in, nullptr);
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 6u);
    std::fclose(in);
    EXPECT_EQ(OpenCFile(W("missing.txt"), u"rb"), nullptr);
    // The file exists, so the null result comes from the unknown mode alone.
    EXPECT_EQ(OpenCFile(W("c.txt"), u"q"), nullptr);

    const char* old = std::getenv("TMPDIR");
    // The text is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. After this, old only tells whether the variable was set.
    std::string saved = old ? old : "";
    // The cast gives the list a single element type. "/var/tmp/" must stay last, since the checks
    // after the loop use the value it leaves, and its slash must not become a doubled backslash.
    for (const char* tmp : {static_cast<const char*>(nullptr), "/var/tmp", "/var/tmp/"}) {
        tmp ? ::setenv("TMPDIR", tmp, 1) : ::unsetenv("TMPDIR");
        EXPECT_TRUE(GetTempDirectory().ends_with("\\"));
        EXPECT_TRUE(GetTempDirectoryW().ends_with(u"\\"));
    }
    EXPECT_EQ(GetTempDirectory(), "C:\\var\\tmp\\");
    HVWFileInfo f;
    f.SetFileName(u"t.dat");
    ASSERT_EQ(f.SetToTempFolder(), 0);
    EXPECT_EQ(f.GetFullPath(), u"C:\\var\\tmp\\t.dat");
    old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
}

// A filter list for the file-type walk.
struct FakeFilter : FileTypeFilter {
    FakeFilter(bool isTemplate, std::vector<std::u16string> exts, std::uint32_t type)
        : isTemplate(isTemplate), exts(std::move(exts)), type(type) {}
    bool IsTemplateFormat() const override { return isTemplate; }
    // Past the last extension an empty string is returned, which tells a caller walking the
    // indices to stop.
    std::u16string GetExtension(int i) const override {
        return i >= 0 && i < static_cast<int>(exts.size()) ? exts[static_cast<std::size_t>(i)] : u"";
    }
    bool HasExtension(std::u16string_view e) const override {
        for (const auto& x : exts) {
            // Lengths are compared first, so the loop below can index both strings with the same
            // k.
            if (x.size() != e.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < x.size(); ++k)
                same = same && std::tolower(static_cast<int>(x[k])) == std::tolower(static_cast<int>(e[k]));
            if (same) return true;
        }
        return false;
    }
    std::uint32_t GetFileTypeCode(int i) const override { return i == 0 ? type : 0; }
    bool isTemplate;
    std::vector<std::u16string> exts;
    std::uint32_t type;
};

TEST_F(FileIOTest, DetermineFileTypeWalksTheFilters) {
    FakeFilter tpl(true, {u"tpl"}, MakeFourCC("TmpL"));
    FakeFilter mdl(false, {u"mol", u"sdf"}, MakeFourCC("MDLm"));
    FakeFilter sybyl(false, {u"MOL2", u"Mol"}, MakeFourCC("SYBm"));
    FakeFilter emptyTemplate(true, {}, 0);
    FileTypeFilterList list = {&tpl, &mdl, &sybyl};
    FileTypeFilterList endsEarly = {&emptyTemplate, &mdl};
    for (const char* name : {"a.mol", "b.SDF", "c.TPL", "d.xyz", "noext"})
        Put(N(name), "x");
    stdfs::create_directory(N("dir.d"));
    Put(N("dir.d/plain"), "x");

    // filterIndex counts from 1, and 0 means that no filter claimed the file. An unclaimed
    // extension gives the text type, while a name without an extension gives type 0.
    struct Case {
        const FileTypeFilterList* list;
        std::string name;
        std::uint32_t type;
        int filterIndex, isTemplate;
    } cases[] = {
        {nullptr, "a.mol", kFileTypeText, 0, 0},
        {&list, "a.mol", MakeFourCC("SYBm"), 3, 0}, // the last claiming filter wins
        {&list, "b.SDF", MakeFourCC("MDLm"), 2, 0},
        {&list, "c.TPL", MakeFourCC("TmpL"), 1, 1},
        {&list, "d.xyz", kFileTypeText, 0, 0},
        {&list, "noext", 0, 0, 0},
        {&list, "dir.d", kFileTypeFolder, 0, 0},
        {&list, "dir.d/plain", 0, 0, 0}, // a dot in a folder name is no extension
        {&endsEarly, "a.mol", kFileTypeText, 0, 0},
    };
    for (const auto& c : cases) {
        SetFileTypeFilterList(c.list);
        HVWFileInfo f;
        ASSERT_EQ(f.SetPath(kFileTypeText, W(c.name)), 0);
        ASSERT_EQ(f.DetermineFileType(), 0) << c.name;
        EXPECT_EQ(f.fileType, c.type) << c.name;
        EXPECT_EQ(f.filterIndex, c.filterIndex) << c.name;
        EXPECT_EQ(f.isTemplateFile, c.isTemplate) << c.name;
    }
    HVWFileInfo missing;
    ASSERT_EQ(missing.SetPath(kFileTypeText, W("none.mol")), 0);
    EXPECT_EQ(missing.DetermineFileType(), 2);
}

TEST_F(FileIOTest, ChooseFolderUsesTheBrowser) {
    std::u16string seenTitle;
    HVWFileInfo target;
    target.SetFileName(u"keep.txt");
    // With no browser installed the call counts as cancelled, so it cannot wait for a user.
    EXPECT_EQ(ChooseFolder(target, nullptr, u"Pick"), ErrCancelled()); // headless: nothing chosen
    SetFolderBrowser([&](std::u16string_view title, std::u16string& folder) -> ErrCode {
        seenTitle = title;
        folder = u"C:\\chosen";
        return 0;
    });
    ASSERT_EQ(ChooseFolder(target, nullptr, u"Please specify the folder"), 0);
    EXPECT_EQ(seenTitle, u"Please specify the folder");
    EXPECT_EQ(target.GetFullPath(), u"C:\\chosen\\keep.txt");
    // A cancelled choice must leave the target as the previous one set it.
    SetFolderBrowser([](std::u16string_view, std::u16string&) { return ErrCancelled(); });
    EXPECT_EQ(ChooseFolder(target, nullptr, 1), ErrCancelled());
    EXPECT_EQ(target.GetFullPath(), u"C:\\chosen\\keep.txt");
}

TEST_F(FileIOTest, FindSupportFileSearchesWindowsThenModuleFolderThenCreates) {
    // String list 60001 with the item "Support".
    static const unsigned char kList[] = {1, 0, 7, 'S', 'u', 'p', 'p', 'o', 'r', 't'};
    // Static storage keeps the table valid for as long as the overlay may refer to it.
    static const compat::res::ResourceEntry kOverlay[] = {
        {MakeFourCC("STRI"), 60001, nullptr, kList, sizeof kList, nullptr}};
    compat::res::SetOverlay(kOverlay);
    stdfs::create_directories(N("win/Support"));
    stdfs::create_directories(N("mod/Support"));
    fs::SetWindowsFolderOverride(W("win"));
    fs::SetModuleFolderOverride(W("mod"));

    HVWFileInfo target;
    target.SetFileName(u"data.xml");
    // Both folders exist at this point, so the result shows that the Windows folder is preferred.
    ASSERT_EQ(target.FindSupportFile(60001, 1, false), 0);
    EXPECT_EQ(target.GetFullPath(), W("win\\Support\\data.xml"));

    stdfs::remove(N("win/Support"));
    ASSERT_EQ(target.FindSupportFile(60001, 1, false), 0);
    EXPECT_EQ(target.GetFullPath(), W("mod\\Support\\data.xml"));

    stdfs::remove(N("mod/Support"));
    // A plain file named Support must not be taken for the folder. Neither place then has one, so
    // the search fails unless it may create it.
    Put(N("win/Support"), "a file in the way");
    EXPECT_EQ(target.FindSupportFile(60001, 1, false), kErrStored);
    ASSERT_EQ(target.FindSupportFile(60001, 1, true), 0); // created in the module folder
    EXPECT_TRUE(stdfs::is_directory(N("mod/Support")));
    EXPECT_EQ(target.GetFullPath(), W("mod\\Support\\data.xml"));

    EXPECT_NE(target.FindSupportFile(60001, 2, false), 0); // no such item
    compat::res::SetOverlay({});
}

} // namespace
