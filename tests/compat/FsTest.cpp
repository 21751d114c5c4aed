/*
 * Exercises the file layer on real files: path mapping, Win32 error numbers, handles, moves and
 * copies, and the known folders. The calls under test take Windows-style paths from W, while N,
 * Put and Get reach the same files natively, so results are checked without relying on the layer
 * itself. Most calls return 0 or a Win32 error number and hand results back through reference
 * arguments. Drive folders, overrides, counters and the write limit are shared by the whole
 * process, so the fixture resets them around each test.
 */
#include "compat/fs/Fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "compat/text/Text.h"

namespace fs = compat::fs;
namespace stdfs = std::filesystem;
using compat::text::FromUtf8;
using compat::text::ToUtf8;

namespace {

// A scratch folder, removed afterwards; the configuration is reset around each test.
class FsTest : public ::testing::Test {
protected:
    // The counters are zeroed here and not in TearDown, so a test that checks exact counts relies
    // on this call. A write limit of -1 means no limit.
    void SetUp() override {
        fs::ResetConfig();
        fs::ResetStats();
        fs::FailWritesAfter(-1);
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/fstest.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        fs::ResetConfig();
        fs::FailWritesAfter(-1);
        stdfs::remove_all(dir_);
    }
    // The Windows-style path of a name inside the scratch folder.
    std::u16string W(const std::string& name) const { return fs::FromNativePath(dir_ + "/" + name); }
    // N(name) and W(name) name the same file, once for the system and once for the layer under
    // test.
    std::string N(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // when Put returns. An existing file is overwritten.
    static void Put(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    // A missing file reads as an empty string, so tests that care about existence ask
    // stdfs::exists instead.
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir_;
};

// Sets an environment variable for a scope.
class EnvVar {
public:
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. A null value removes the variable. Only the pointer to the name is kept, so the
    // name must outlive the object; the tests pass literals.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means the variable did not exist, which is different from existing with an
    // empty value, so it is removed again.
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The drive letter is given in lower case and the folder with a trailing slash, yet "D:" must give
// "/srv/disk". "D:rel" is taken from the drive's folder, as if it were "D:\rel", while a path
// without a drive or leading separator stays relative.
TEST_F(FsTest, WindowsPathsMapToConfiguredDriveFolders) {
    fs::SetDriveFolder('d', "/srv/disk/");
    struct Case {
        std::u16string path;
        std::string native;
    } cases[] = {
        {u"C:\\data\\mol.txt", "/data/mol.txt"},
        {u"c:/data/mol.txt", "/data/mol.txt"},
        {u"C:", "/"},
        {u"C:\\", "/"},
        {u"D:\\x\\y.pdb", "/srv/disk/x/y.pdb"},
        {u"D:", "/srv/disk"},
        {u"D:rel", "/srv/disk/rel"},
        {u"rel\\sub\\f", "rel/sub/f"},
        {u"\\tmp\\a", "/tmp/a"},
        {u"C:\\Gr\u00fc\u00dfe\\\u6587.txt", "/Gr\xc3\xbc\xc3\x9f"
                                             "e/\xe6\x96\x87.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::ToNativePath(c.path), c.native) << ToUtf8(c.path);

    // Back to Windows style: the longest drive folder wins, C: covers the rest.
    EXPECT_EQ(fs::FromNativePath("/srv/disk/x/y.pdb"), u"D:\\x\\y.pdb");
    EXPECT_EQ(fs::FromNativePath("/srv/disk"), u"D:\\");
    // A drive folder matches only up to a whole path step: "/srv/diskette" begins with "/srv/disk"
    // but is not inside it, so C: takes it.
    EXPECT_EQ(fs::FromNativePath("/srv/diskette"), u"C:\\srv\\diskette");
    EXPECT_EQ(fs::FromNativePath("/"), u"C:\\");
    EXPECT_EQ(fs::FromNativePath("rel/f"), u"rel\\f");
}

TEST_F(FsTest, DriveFolderOfCReplacesTheRoot) {
    fs::SetDriveFolder('C', dir_);
    Put(N("mol.txt"), "x");
    fs::Attributes a;
    EXPECT_EQ(fs::GetAttributes(u"C:\\mol.txt", a), 0);
    EXPECT_FALSE(a.isFolder);
    EXPECT_EQ(fs::FromNativePath(N("mol.txt")), u"C:\\mol.txt");
    // Once C: stands for the scratch folder, no drive covers this path. It comes back rooted but
    // without a drive letter.
    EXPECT_EQ(fs::FromNativePath("/elsewhere/f"), u"\\elsewhere\\f");
}

// The directory keeps its last separator and the extension its dot, so joining the four parts
// gives the path again. Only the last dot counts, and only after the last separator: "x.tar.gz"
// splits into "x.tar" and ".gz", while "a/b.c/d" has no extension.
TEST_F(FsTest, SplitPathLikeTheRuntimeSplitter) {
    struct Case {
        std::u16string path, drive, directory, name, extension;
    } cases[] = {
        {u"C:\\data\\mol.txt", u"C:", u"\\data\\", u"mol", u".txt"},
        {u"C:mol", u"C:", u"", u"mol", u""},
        {u"a/b.c/d", u"", u"a/b.c/", u"d", u""},
        {u"x.tar.gz", u"", u"", u"x.tar", u".gz"},
        {u"\\dir\\", u"", u"\\dir\\", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        auto p = fs::SplitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << ToUtf8(c.path);
        EXPECT_EQ(p.directory, c.directory) << ToUtf8(c.path);
        EXPECT_EQ(p.name, c.name) << ToUtf8(c.path);
        EXPECT_EQ(p.extension, c.extension) << ToUtf8(c.path);
    }
}

// ENOENT alone does not say whether the file or its folder is missing. With a path, the parent
// folder decides: 2 if it exists, 3 if not. Without a path the answer is 2.
TEST_F(FsTest, ErrnoMapsToWin32Numbers) {
    std::string inExisting = N("missing.txt");
    std::string inMissing = N("nofolder/missing.txt");
    struct Case {
        int err;
        const std::string* path;
        int win32;
    } cases[] = {
        {ENOENT, &inExisting, 2}, {ENOENT, &inMissing, 3},      {ENOENT, nullptr, 2},
        {ENOTDIR, nullptr, 3},    {EACCES, nullptr, 5},         {EPERM, nullptr, 5},
        {EROFS, nullptr, 5},      {EEXIST, nullptr, 80},        {ENOSPC, nullptr, 112},
        {EDQUOT, nullptr, 112},   {EBUSY, nullptr, 32},         {ETXTBSY, nullptr, 32},
        {EMFILE, nullptr, 4},     {ENAMETOOLONG, nullptr, 206}, {ENOTEMPTY, nullptr, 145},
        {0, nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::ErrorFromErrno(c.err, c.path), c.win32) << c.err;
}

TEST_F(FsTest, OpenReportsWin32Errors) {
    fs::File f;
    EXPECT_EQ(fs::OpenFile(W("missing.txt"), fs::Access::Read, fs::Disposition::OpenExisting, f), 2);
    EXPECT_EQ(fs::OpenFile(W("nofolder\\x.txt"), fs::Access::Read, fs::Disposition::OpenExisting, f), 3);
    // OpenAlways creates a missing file but not a missing folder, so this still fails with 3.
    EXPECT_EQ(fs::OpenFile(W("nofolder\\x.txt"), fs::Access::ReadWrite, fs::Disposition::OpenAlways, f), 3);
    EXPECT_EQ(fs::OpenFile(W(""), fs::Access::Read, fs::Disposition::OpenExisting, f), 5); // a folder
    Put(N("there.txt"), "abc");
    EXPECT_EQ(fs::OpenFile(W("there.txt"), fs::Access::ReadWrite, fs::Disposition::CreateNew, f), 80);
    // None of the failed opens above may leave the handle open.
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(fs::CreateFolder(W("sub")), 0);
    // A folder that already exists gives 183, whereas CreateNew on an existing file gives 80
    // above.
    EXPECT_EQ(fs::CreateFolder(W("sub")), 183);
    EXPECT_EQ(fs::CreateFolder(W("no\\deeper")), 3);
    // Deleting a file does not fall back to deleting a folder; the folder is refused with 5.
    EXPECT_EQ(fs::DeleteFile(W("sub")), 5);
    EXPECT_EQ(fs::DeleteFile(W("gone.txt")), 2);
}

TEST_F(FsTest, ReadWriteSeekSizeAndCounters) {
    fs::File f;
    ASSERT_EQ(fs::OpenFile(W("a.bin"), fs::Access::ReadWrite, fs::Disposition::OpenAlways, f), 0);
    EXPECT_EQ(f.Write("hello world", 11), 0);
    std::uint64_t size = 0;
    EXPECT_EQ(f.Size(size), 0);
    EXPECT_EQ(size, 11u);
    std::int64_t pos = -1;
    // The second argument 0 counts the offset from the start of the file.
    EXPECT_EQ(f.Seek(6, 0, pos), 0);
    EXPECT_EQ(pos, 6);
    // A position before the start is refused with 131 and the file position stays at 6, which the
    // read below depends on.
    EXPECT_EQ(f.Seek(-1, 0, pos), 131);
    char buf[16] = {};
    std::size_t got = 0;
    // Only 5 of the 16 bytes asked for are left after position 6. A short read is a success, and
    // the count tells how much arrived.
    EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(buf, got), "world");
    EXPECT_EQ(fs::Stats().writeCalls, 1u);
    EXPECT_EQ(fs::Stats().writtenBytes, 11u);
    EXPECT_EQ(fs::Stats().readCalls, 1u);
    EXPECT_EQ(fs::Stats().readBytes, 5u);
    fs::FileStat st;
    EXPECT_EQ(f.Stat(st), 0);
    EXPECT_EQ(st.size, 11u);
    EXPECT_GT(st.writeTime, 116444736000000000ull); // after 1970 in FILETIME units
    EXPECT_EQ(f.Close(), 0);
    // Writing through a closed handle reports 6 instead of reaching a descriptor that may since
    // belong to another file.
    EXPECT_EQ(f.Write("x", 1), 6);
}

// The limit counts bytes across calls. Of 4 bytes, "abc" uses 3, so "defg" stores only its "d" and
// then fails with 112, and "h" stores nothing. With the limit lifted, "i" follows directly, which
// gives "abcdi".
TEST_F(FsTest, FailWritesAfterSimulatesAFullDisk) {
    fs::File f;
    ASSERT_EQ(fs::OpenFile(W("full.bin"), fs::Access::ReadWrite, fs::Disposition::OpenAlways, f), 0);
    fs::FailWritesAfter(4);
    EXPECT_EQ(f.Write("abc", 3), 0);
    EXPECT_EQ(f.Write("defg", 4), 112);
    EXPECT_EQ(f.Write("h", 1), 112);
    fs::FailWritesAfter(-1);
    EXPECT_EQ(f.Write("i", 1), 0);
    f.Close();
    EXPECT_EQ(Get(N("full.bin")), "abcdi");
}

TEST_F(FsTest, UniqueFilesAreNewAndNeverReused) {
    std::set<std::u16string> names;
    for (int k = 0; k < 20; ++k) {
        fs::File f;
        std::u16string path;
        ASSERT_EQ(fs::CreateUniqueFile(W(""), u"vt", f, path), 0);
        EXPECT_TRUE(names.insert(path).second);
        // Starts at 1 so that the 0 expected below must have been written by Size.
        std::uint64_t size = 1;
        EXPECT_EQ(f.Size(size), 0);
        EXPECT_EQ(size, 0u);
        std::string native = fs::ToNativePath(path);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(native.rfind(dir_ + "/vt", 0), 0u) << native;
        EXPECT_TRUE(native.ends_with(".tmp"));
        // Left in place, so that a later call must pick another name.
    }
    fs::File f;
    std::u16string path;
    EXPECT_EQ(fs::CreateUniqueFile(W("nofolder"), u"vt", f, path), 3);
}

TEST_F(FsTest, PrivateFoldersAndExclusiveFilesAreNewAndOwnOnly) {
    std::u16string folder;
    ASSERT_EQ(fs::CreatePrivateFolder(W(""), u"pic", folder), 0);
    struct stat st {};
    ASSERT_EQ(::stat(fs::ToNativePath(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps only the permission bits; 0700 gives the owner full access and everyone else
    // none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::ToNativePath(folder).rfind(dir_ + "/pic", 0), 0u);

    const std::u16string file = folder + u"\\picture.png";
    fs::File f;
    ASSERT_EQ(fs::CreateExclusiveFile(file, f), 0);
    ASSERT_EQ(::stat(fs::ToNativePath(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    f.Close();
    EXPECT_EQ(fs::CreateExclusiveFile(file, f), fs::kErrFileExists);
    // A link planted at the name is not followed.
    ASSERT_EQ(::symlink(N("elsewhere").c_str(), N("planted").c_str()), 0);
    // The link points to a name that does not exist, so a create that followed it would succeed
    // and make "elsewhere". The call must fail, and the check below confirms that nothing appeared
    // there.
    EXPECT_EQ(fs::CreateExclusiveFile(W("planted"), f), fs::kErrFileExists);
    EXPECT_FALSE(stdfs::exists(N("elsewhere")));

    // A folder must be empty before it can be deleted, so the file goes first and the second
    // attempt succeeds.
    EXPECT_EQ(fs::DeleteFolder(folder), 145); // not empty
    ASSERT_EQ(fs::DeleteFile(file), 0);
    EXPECT_EQ(fs::DeleteFolder(folder), 0);
    EXPECT_FALSE(stdfs::exists(fs::ToNativePath(folder)));
}

// The last arguments have opposite meanings: true lets MoveFile replace the target, but forbids
// CopyFile to do so. The refusals differ too, with 183 from the move and 80 from the copy.
TEST_F(FsTest, MoveAndCopyHonourTheReplaceRule) {
    Put(N("a.txt"), "A");
    Put(N("b.txt"), "B");
    EXPECT_EQ(fs::MoveFile(W("a.txt"), W("b.txt"), false), 183);
    EXPECT_EQ(Get(N("b.txt")), "B");
    EXPECT_EQ(fs::MoveFile(W("a.txt"), W("b.txt"), true), 0);
    EXPECT_EQ(Get(N("b.txt")), "A");
    EXPECT_FALSE(stdfs::exists(N("a.txt")));
    // The earlier move took a.txt away, so the source is missing and no c.txt is created.
    EXPECT_EQ(fs::MoveFile(W("a.txt"), W("c.txt"), true), 2);

    Put(N("src.txt"), std::string(100000, 'q'));
    EXPECT_EQ(fs::CopyFile(W("src.txt"), W("b.txt"), true), 80);
    EXPECT_EQ(Get(N("b.txt")), "A");
    EXPECT_EQ(fs::CopyFile(W("src.txt"), W("b.txt"), false), 0);
    EXPECT_EQ(Get(N("b.txt")), std::string(100000, 'q'));
    EXPECT_EQ(fs::CopyFile(W("nothing.txt"), W("b.txt"), false), 2);
    // No temporary files are left behind.
    int count = 0;
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(dir_))
        ++count;
    // Only b.txt and src.txt remain: a.txt was moved, and neither c.txt nor the failed copies
    // added an entry.
    EXPECT_EQ(count, 2);
}

// Saving through a link must change the file behind it and leave the link in place. The call
// therefore returns the resolved file as the target; renaming the temporary file over the link
// itself would turn the link into an ordinary file.
TEST_F(FsTest, ReplacementFileSitsBesideTheTargetWithItsPermissions) {
    Put(N("real.txt"), "old");
    ::chmod(N("real.txt").c_str(), 0640);
    stdfs::create_symlink(N("real.txt"), N("link.txt"));
    fs::File f;
    std::u16string temp, target;
    ASSERT_EQ(fs::CreateReplacementFile(W("link.txt"), f, temp, target), 0);
    EXPECT_EQ(target, W("real.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(fs::ToNativePath(temp).c_str(), &st), 0);
    // The mode was set explicitly to 0640, so a match shows that it was carried over from the old
    // file and is not just a default.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(f.Write("new", 3), 0);
    f.Close();
    EXPECT_EQ(fs::MoveFile(temp, target, true), 0);
    EXPECT_EQ(Get(N("link.txt")), "new");
    EXPECT_TRUE(stdfs::is_symlink(N("link.txt")));
}

TEST_F(FsTest, KnownFoldersFollowTheEnvironment) {
    {
        // The variables are restored at the end of each block, in reverse order. The expected C:
        // paths depend on the reset configuration, in which C: stands for the root.
        EnvVar tmp("TMPDIR", "/var/tmp/");
        EnvVar cfg("XDG_CONFIG_HOME", "/cfg/home");
        EnvVar docs("XDG_DOCUMENTS_DIR", "/docs/here");
        EXPECT_EQ(fs::TempFolder(), u"C:\\var\\tmp");
        EXPECT_EQ(fs::ConfigFolder(), u"C:\\cfg\\home");
        EXPECT_EQ(fs::DocumentsFolder(), u"C:\\docs\\here");
        EXPECT_EQ(fs::WindowsFolder(), u"C:\\cfg\\home\\veranth\\windows");
    }
    {
        EnvVar tmp("TMPDIR", nullptr);
        // A relative value is ignored, so the folder falls back to ".config" under HOME, just as
        // if the variable were not set.
        EnvVar cfg("XDG_CONFIG_HOME", "relative/ignored");
        EnvVar docs("XDG_DOCUMENTS_DIR", nullptr);
        EnvVar home("HOME", "/home/user");
        EXPECT_EQ(fs::TempFolder(), u"C:\\tmp");
        EXPECT_EQ(fs::ConfigFolder(), u"C:\\home\\user\\.config");
        EXPECT_EQ(fs::DocumentsFolder(), u"C:\\home\\user\\Documents");
    }
    // The override takes the place of the folder otherwise derived from the configuration folder.
    fs::SetWindowsFolderOverride(u"C:\\win");
    EXPECT_EQ(fs::WindowsFolder(), u"C:\\win");
}

TEST_F(FsTest, ModuleFolderIsTheExecutablesUnlessOverridden) {
    std::u16string folder, file;
    ASSERT_EQ(fs::ModuleFolder(folder), 0);
    // The link /proc/self/exe gives the running program's path from the kernel, independent of the
    // layer under test.
    std::string exe = stdfs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(fs::ToNativePath(folder), stdfs::path(exe).parent_path().string());
    ASSERT_EQ(fs::ModuleFilePath(file), 0);
    EXPECT_EQ(fs::ToNativePath(file), exe);

    // The trailing backslash is dropped. Only the folder is overridden: the module's file path
    // keeps the real executable's name.
    fs::SetModuleFolderOverride(u"C:\\opt\\veranth\\");
    ASSERT_EQ(fs::ModuleFolder(folder), 0);
    EXPECT_EQ(folder, u"C:\\opt\\veranth");
    ASSERT_EQ(fs::ModuleFilePath(file), 0);
    EXPECT_EQ(file, u"C:\\opt\\veranth\\" + FromUtf8(stdfs::path(exe).filename().string()));
}

} // namespace
