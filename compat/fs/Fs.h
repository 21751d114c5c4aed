// The file-system stand-in: Windows-style paths over POSIX files.
//
// Paths in this API are UTF-16 and Windows-style: "\" and "/" both separate, and a drive prefix such as "C:"
// maps to a configured folder ("/" unless set), so "C:\data\mol.txt" names /data/mol.txt. A path rooted
// without a drive ("\tmp") is the POSIX root. On disk, names are UTF-8.
//
// Every call that can fail returns a Win32 error number (0 for success), mapped from errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace compat::fs {

// Win32 error numbers used here.
constexpr int kErrInvalidFunction = 1;
constexpr int kErrFileNotFound = 2;
constexpr int kErrPathNotFound = 3;
constexpr int kErrTooManyOpenFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrInvalidHandle = 6;
constexpr int kErrNotEnoughMemory = 8;
constexpr int kErrNotSameDevice = 17;
constexpr int kErrSeek = 25;
constexpr int kErrGenFailure = 31;
constexpr int kErrSharingViolation = 32;
constexpr int kErrHandleEof = 38;
constexpr int kErrFileExists = 80;
constexpr int kErrInvalidParameter = 87;
constexpr int kErrDiskFull = 112;
constexpr int kErrNegativeSeek = 131;
constexpr int kErrDirNotEmpty = 145;
constexpr int kErrAlreadyExists = 183;
constexpr int kErrFilenameTooLong = 206;
constexpr int kErrDirectoryInvalid = 267;
constexpr int kErrIoDevice = 1117;

// errno to a Win32 error number. ENOENT gives 3 (path not found) when `nativePath` is given and its parent
// folder does not exist, else 2.
int ErrorFromErrno(int err, const std::string* nativePath = nullptr);

// ---- Configuration (process-wide; Reset restores the defaults, for tests) ----

// The folder drive `letter` (A-Z, either case) maps to, as a POSIX path. Unset letters map to "/".
void SetDriveFolder(char letter, std::string nativeFolder);
// The module's folder, in place of the executable's folder; empty restores the default.
void SetModuleFolderOverride(std::u16string folder);
// The stand-in "Windows folder"; empty restores the default (<config folder>/veranth/windows).
void SetWindowsFolderOverride(std::u16string folder);
void ResetConfig();

// ---- Paths ----

// A Windows-style path to the POSIX path (UTF-8) it names.
std::string ToNativePath(std::u16string_view path);
// A POSIX path to Windows style: an absolute path under a drive's folder gets that drive ("C:\..."), the
// longest folder winning; separators become "\".
std::u16string FromNativePath(std::string_view nativePath);

// The runtime library's path splitter: drive ("X:"), directory (through the last separator), name (up to
// the last '.' after the directory) and extension (from that '.').
struct SplitParts {
    std::u16string drive, directory, name, extension;
};
SplitParts SplitPath(std::u16string_view path);

// ---- Entries ----

struct Attributes {
    bool isFolder = false;
    bool readOnly = false;
};
// 0 and the entry's attributes, or the error (2 or 3 when it does not exist).
int GetAttributes(std::u16string_view path, Attributes& out);

int CreateFolder(std::u16string_view path); // 183 when something exists there
// Creates a folder only this user can enter (mode 0700) with a fresh random name (prefix + random
// characters) in `parent`; `path` receives its full path.
int CreatePrivateFolder(std::u16string_view parent, std::u16string_view prefix, std::u16string& path);
// Removes an empty folder (145 when it is not empty).
int DeleteFolder(std::u16string_view path);
int DeleteFile(std::u16string_view path); // a file only (a folder gives 5)
// Copies the file `from` over `to`. With `failIfExists` an existing target gives 80. The copy is written to
// a temporary file beside `to` and renamed over it, so a failed copy leaves `to` as it was.
int CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);
// Renames `from` to `to`; with `replace` an existing file at `to` is replaced (atomically), else 183.
int MoveFile(std::u16string_view from, std::u16string_view to, bool replace);

// ---- Open files ----

enum class Access { Read, ReadWrite };
enum class Disposition {
    OpenExisting, // fails with 2 when missing
    OpenAlways,   // creates when missing
    CreateNew,    // fails with 80 when present
};

// The on-disk facts of an open file.
struct FileStat {
    std::uint64_t size = 0;
    bool isFolder = false;
    bool readOnly = false;
    std::uint64_t creationTime = 0; // FILETIME units: 100 ns since 1601-01-01 (status change time here)
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    std::uint32_t volumeSerial = 0;
    std::uint32_t linkCount = 0;
    std::uint64_t fileIndex = 0;
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to `count` bytes; `got` < `count` only at the end of the file.
    int Read(void* buffer, std::size_t count, std::size_t& got);
    // Writes all `count` bytes or fails.
    int Write(const void* bytes, std::size_t count);
    // `origin` 0 start, 1 current, 2 end; `newPosition` receives the new offset.
    int Seek(std::int64_t distance, int origin, std::int64_t& newPosition);
    int Size(std::uint64_t& size);
    int Stat(FileStat& out);
    int Sync(); // pushes the system's buffers to the disk
    int Close();

private:
    friend int OpenFile(std::u16string_view, Access, Disposition, File&);
    friend int CreateUniqueFile(std::u16string_view, std::u16string_view, std::u16string_view, unsigned,
                                File&, std::u16string&);
    friend int CreateReplacementFile(std::u16string_view, File&, std::u16string&, std::u16string&);
    friend int CreateExclusiveFile(std::u16string_view, File&);
    int fd_ = -1;
};

int OpenFile(std::u16string_view path, Access access, Disposition disposition, File& out);
// Creates the file exclusively, for this user only (mode 0600), never following a link: 80 when anything
// exists at the path.
int CreateExclusiveFile(std::u16string_view path, File& out);

// Creates a new file with a fresh random name (prefix + random hex + ".tmp") in `folder`, exclusively (it
// never opens an existing file); `path` receives its full path. The file is open for reading and writing.
int CreateUniqueFile(std::u16string_view folder, std::u16string_view prefix, File& out, std::u16string& path);
// The same with the name ending in `extension` in place of ".tmp", created with permission bits `mode`.
int CreateUniqueFile(std::u16string_view folder, std::u16string_view prefix, std::u16string_view extension,
                     unsigned mode, File& out, std::u16string& path);

// Creates, the same way, the temporary file that is to replace `target` once it is complete: beside the
// file `target` names (a symbolic link is followed), with the permissions of an existing target.
// `resolvedTarget` receives the path to move the temporary file over (MoveFile with replace).
// Replacement files a killed save left beside the target (their process has ended) are deleted first.
int CreateReplacementFile(std::u16string_view target, File& out, std::u16string& tempPath,
                          std::u16string& resolvedTarget);
// Puts the complete, closed replacement file in the target's place: its bytes flushed to the disk, then
// renamed over the target and the folder flushed. 0, or the error with the replacement file deleted.
int CommitReplacementFile(std::u16string_view tempPath, std::u16string_view target);

// ---- Known folders (Windows-style, without trailing separator) ----

std::u16string TempFolder();      // $TMPDIR, else /tmp
std::u16string ConfigFolder();    // $XDG_CONFIG_HOME, else ~/.config
std::u16string DocumentsFolder(); // $XDG_DOCUMENTS_DIR, else ~/Documents
// The folder of the running module (the executable's folder unless overridden).
int ModuleFolder(std::u16string& out);
// The module's own file path: its folder, "\" and its file name.
int ModuleFilePath(std::u16string& out);
std::u16string WindowsFolder();

// ---- Observation and fault injection for tests ----

struct IoStats {
    std::uint64_t readCalls = 0, readBytes = 0;
    std::uint64_t writeCalls = 0, writtenBytes = 0;
    std::uint64_t lastReadCount = 0, lastWriteCount = 0; // sizes asked for by the latest calls
};
const IoStats& Stats();
void ResetStats();
// After `bytes` more bytes were written through File::Write, further writes fail with 112 (disk full);
// a negative value switches the fault off.
void FailWritesAfter(std::int64_t bytes);

} // namespace compat::fs
