/*
 * Runs file operations for callers that use drive-letter paths and numeric error codes, on top of
 * POSIX and Linux calls. A path is turned into a native one by ToNativePath, the system call is
 * made, and a failure goes through ErrorFromErrno; paths handed back pass through FromNativePath.
 * The drive table, folder overrides, I/O counters and write budget are process-wide. Saving a file
 * takes three steps in order: CreateReplacementFile, writing through the returned File, then
 * CommitReplacementFile with the two paths the first step gave.
 */
#include "compat/fs/Fs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <vector>

#include "compat/text/Text.h"

namespace compat::fs {
namespace {

struct Config {
    std::map<char, std::string> drives; // upper-case letter -> folder
    // An empty string here or in windowsFolder means no override.
    std::u16string moduleFolder;
    std::u16string windowsFolder;
};

// A function-local static is built on first use, so the configuration is ready even for a call
// made during static initialisation.
Config& Cfg() {
    static Config config;
    return config;
}

IoStats gStats;
// Bytes that File::Write may still write before it reports a full disk; -1 means no limit.
std::int64_t gFailAfter = -1;

std::string DriveFolder(char letter) {
    auto& drives = Cfg().drives;
    auto it = drives.find(letter);
    // A letter without an entry maps to the root, so an unconfigured drive still gives a usable
    // path.
    return it == drives.end() ? std::string("/") : it->second;
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Expects a letter: 'c' becomes 'C', while other characters from 'a' upwards would be shifted too.
// IsDriveLetter is the test to make first.
char UpperLetter(char16_t c) {
    return static_cast<char>(c >= u'a' ? c - u'a' + u'A' : c);
}

bool HasDrive(std::u16string_view path) {
    return path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0]);
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a". A bare name gives "." and both "/x"
// and "/" give "/", so the result is not empty and can be opened as a folder.
std::string ParentOf(const std::string& nativePath) {
    std::string p = nativePath;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Unlike ParentOf this does not drop trailing slashes: "/a/b/" gives an empty name.
std::string BaseName(const std::string& nativePath) {
    auto slash = nativePath.rfind('/');
    return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

std::string TrimTrailingSlashes(std::string folder) {
    // The length test keeps "/" from shrinking to an empty string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::uint64_t ToFileTime(const timespec& t) {
    constexpr std::int64_t kEpochDiff = 11644473600LL; // seconds from 1601 to 1970
    // Counts in 100-nanosecond ticks from 1601: the start of 1970 becomes 11644473600 * 10000000 =
    // 116444736000000000. Times before 1601 would be negative and are clamped to 0.
    std::int64_t ticks = (static_cast<std::int64_t>(t.tv_sec) + kEpochDiff) * 10000000LL + t.tv_nsec / 100;
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

void FillStat(const struct stat& st, FileStat& out) {
    out.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    out.isFolder = S_ISDIR(st.st_mode);
    // True when no write bit is set for anyone, so 0444 is read-only and 0644 is not.
    // GetAttributes asks a different question, whether this process may write, so the two can
    // disagree on one file.
    out.readOnly = (st.st_mode & 0222) == 0;
    out.creationTime = ToFileTime(st.st_ctim);
    out.accessTime = ToFileTime(st.st_atim);
    out.writeTime = ToFileTime(st.st_mtim);
    out.volumeSerial = static_cast<std::uint32_t>(st.st_dev);
    out.linkCount = static_cast<std::uint32_t>(st.st_nlink);
    out.fileIndex = static_cast<std::uint64_t>(st.st_ino);
}

// Eight random bytes give sixteen lower-case hex digits. RemoveAbandonedReplacements recognises
// names by that exact length and alphabet, so the two must change together.
std::string RandomHex() {
    std::array<unsigned char, 8> bytes{};
    ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
    // If the system call fails or returns too few bytes, all eight are drawn again from
    // random_device.
    if (got != static_cast<ssize_t>(bytes.size())) {
        std::random_device rd;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rd());
    }
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

// Creates a new file exclusively in `folder`; retries with a fresh name when one is taken.
int CreateUniqueNative(const std::string& folder, const std::string& prefix, mode_t mode, int& fd,
                       std::string& path, const std::string& extension = ".tmp") {
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base += '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + prefix + RandomHex() + extension;
        // O_EXCL makes the existence check and the creation one step, so two processes cannot both
        // get the same name. The umask still narrows `mode`.
        int f = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (f >= 0) {
            fd = f;
            path = std::move(candidate);
            return 0;
        }
        // Only a taken name is worth another try; other errors would recur. `fd` and `path` are
        // left as they were on failure.
        if (errno != EEXIST) return ErrorFromErrno(errno, &candidate);
    }
    return kErrFileExists;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    // These two codes mean that the kernel or file system lacks the exclusive rename; other errors
    // are final.
    if (err != EINVAL && err != ENOSYS) return err == EEXIST ? kErrAlreadyExists : ErrorFromErrno(err, &to);
    // The file system cannot rename exclusively: a hard link is exclusive too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        // link fails if the new name exists, which keeps the no-replace promise. Linux does not
        // hard-link folders, so a folder cannot be moved by this route.
        err = errno;
        return err == EEXIST ? kErrAlreadyExists : ErrorFromErrno(err, &to);
    }
    ::unlink(from.c_str());
    return 0;
}

std::string EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    // Only an absolute path is accepted; a relative or missing value gives an empty string, which
    // callers treat as unset.
    if (v && v[0] == '/') return TrimTrailingSlashes(v);
    return {};
}

std::string HomeFolder() {
    std::string home = EnvFolder("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return TrimTrailingSlashes(pw->pw_dir);
    return "/";
}

std::u16string WindowsStyleFolder(const std::string& native) {
    std::u16string w = FromNativePath(native);
    // A drive root such as "C:\" has three characters and keeps its backslash, because "C:" alone
    // would no longer be a rooted path.
    if (w.size() > 3 && w.back() == u'\\') w.pop_back();
    return w;
}

int ExeNativePath(std::string& out) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return ErrorFromErrno(errno);
    // readlink cuts a long path without an error, so a completely filled buffer is treated as too
    // long. It adds no terminator either, which is why the length is passed to assign.
    if (static_cast<std::size_t>(n) >= buf.size()) return kErrFilenameTooLong;
    out.assign(buf.data(), static_cast<std::size_t>(n));
    return 0;
}

} // namespace

int ErrorFromErrno(int err, const std::string* nativePath) {
    switch (err) {
    case 0:
        return 0;
    case ENOENT: {
        // ENOENT covers two results that callers tell apart. For "/a/b/c.txt" a missing "/a/b"
        // gives path not found, and a missing file in an existing "/a/b" gives file not found.
        // Without a path the answer is file not found. The stat here may change errno, so callers
        // must not read it afterwards.
        if (nativePath) {
            struct stat st {};
            if (::stat(ParentOf(*nativePath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return kErrPathNotFound;
        }
        return kErrFileNotFound;
    }
    case ENOTDIR:
        return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kErrAccessDenied;
    case EEXIST:
        return kErrFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kErrDiskFull;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return kErrSharingViolation;
    case EMFILE:
    case ENFILE:
        return kErrTooManyOpenFiles;
    case EBADF:
        return kErrInvalidHandle;
    case ENOMEM:
        return kErrNotEnoughMemory;
    case ENAMETOOLONG:
        return kErrFilenameTooLong;
    case ENOTEMPTY:
        return kErrDirNotEmpty;
    case EXDEV:
        return kErrNotSameDevice;
    case EINVAL:
        return kErrInvalidParameter;
    case ESPIPE:
        return kErrSeek;
    case EIO:
        return kErrIoDevice;
    case ELOOP:
        return kErrPathNotFound;
    default:
        return kErrGenFailure;
    }
}

// ---- Configuration ----

void SetDriveFolder(char letter, std::string nativeFolder) {
    char up = UpperLetter(static_cast<char16_t>(letter));
    // An empty folder removes the entry, after which the letter maps to "/" again.
    if (nativeFolder.empty())
        Cfg().drives.erase(up);
    else
        Cfg().drives[up] = TrimTrailingSlashes(std::move(nativeFolder));
}

void SetModuleFolderOverride(std::u16string folder) {
    Cfg().moduleFolder = std::move(folder);
}
void SetWindowsFolderOverride(std::u16string folder) {
    Cfg().windowsFolder = std::move(folder);
}
void ResetConfig() {
    // Clears the drives and both folder overrides; the counters and the write budget have their
    // own resets.
    Cfg() = Config{};
}

// ---- Paths ----

std::string ToNativePath(std::u16string_view path) {
    std::u16string p(path);
    for (auto& c : p)
        if (c == u'\\') c = u'/';
    // Without a drive letter only the slashes change, so a relative path stays relative to the
    // process's working folder.
    if (!HasDrive(p)) return compat::text::ToUtf8(p);
    std::string folder = DriveFolder(UpperLetter(p[0]));
    std::string rest = compat::text::ToUtf8(std::u16string_view(p).substr(2));
    if (rest.empty()) return folder;
    // With D: set to "/srv/d", "D:\a.txt" gives "/srv/d/a.txt". A root folder is left out to avoid
    // "//a.txt".
    if (rest.front() == '/') return folder == "/" ? rest : folder + rest;
    // No current folder is kept per drive, so "D:a.txt" means the same as "D:\a.txt".
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

std::u16string FromNativePath(std::string_view nativePath) {
    std::string path(nativePath);
    std::u16string out;
    if (!path.empty() && path.front() == '/') {
        // Candidates: configured drives, and C: at "/" unless C: is configured.
        std::vector<std::pair<char, std::string>> drives;
        // Mirrors DriveFolder, where an unconfigured C: is the root, so that a path converted here
        // leads back to the same file.
        if (!Cfg().drives.count('C')) drives.emplace_back('C', "/");
        for (const auto& d : Cfg().drives)
            drives.push_back(d);
        char best = 0;
        std::size_t bestLen = 0;
        for (const auto& [letter, folder] : drives) {
            // The character after the folder must be a slash, so "/srv/data2" is not taken to lie
            // inside "/srv/data".
            bool match = folder == "/" || path == folder ||
                         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                          path[folder.size()] == '/');
            // The root counts as length 0, which makes it the weakest match and also leaves the
            // leading slash in the remainder: "/etc/x" becomes "C:\etc\x".
            std::size_t len = folder == "/" ? 0 : folder.size();
            // The longest folder wins: with D: at "/srv/d", "/srv/d/x" becomes "D:\x" although C:
            // at "/" matches as well. Equal lengths keep the earlier candidate.
            if (match && (best == 0 || len > bestLen)) {
                best = letter;
                bestLen = len;
            }
        }
        if (best) {
            std::string rest = path.substr(bestLen);
            // The drive's own folder becomes "D:\" rather than "D:".
            if (rest.empty()) rest = "/";
            out = std::u16string(1, static_cast<char16_t>(best)) + u":" + compat::text::FromUtf8(rest);
        }
    }
    // Reached by relative paths, and by absolute ones that no drive covers, as when C: is set to
    // another folder. They keep their form without a letter, which ToNativePath accepts.
    if (out.empty()) out = compat::text::FromUtf8(path);
    for (auto& c : out)
        if (c == u'/') c = u'\\';
    return out;
}

// The four parts joined in order give the path back: "C:\a\b.tar.gz" splits into "C:", "\a\",
// "b.tar" and ".gz".
SplitParts SplitPath(std::u16string_view path) {
    SplitParts parts;
    if (HasDrive(path)) {
        parts.drive = std::u16string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    auto sep = path.find_last_of(u"\\/");
    if (sep != std::u16string_view::npos) {
        parts.directory = std::u16string(path.substr(0, sep + 1));
        path.remove_prefix(sep + 1);
    }
    // The directory is already removed, so a dot in a folder name does not count. A name such as
    // ".profile" is all extension and leaves `name` empty.
    auto dot = path.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        parts.extension = std::u16string(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.name = std::u16string(path);
    return parts;
}

// ---- Entries ----

int GetAttributes(std::u16string_view path, Attributes& out) {
    std::string native = ToNativePath(path);
    if (native.empty()) return kErrPathNotFound;
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return ErrorFromErrno(errno, &native);
    out.isFolder = S_ISDIR(st.st_mode);
    // access checks the real permissions of this process, including a file system mounted
    // read-only, which the mode bits would not show.
    out.readOnly = ::access(native.c_str(), W_OK) != 0;
    return 0;
}

int CreateFolder(std::u16string_view path) {
    std::string native = ToNativePath(path);
    if (::mkdir(native.c_str(), 0777) == 0) return 0;
    // An existing entry is reported as kErrAlreadyExists here, while the shared mapping would give
    // kErrFileExists.
    return errno == EEXIST ? kErrAlreadyExists : ErrorFromErrno(errno, &native);
}

int CreatePrivateFolder(std::u16string_view parent, std::u16string_view prefix, std::u16string& path) {
    std::string base = ToNativePath(parent);
    if (base.empty()) base = ".";
    if (base.back() != '/') base += '/';
    std::string pattern = base + compat::text::ToUtf8(prefix) + "XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder with access for its
    // owner only, so `pattern` holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) return ErrorFromErrno(errno, &pattern);
    path = FromNativePath(pattern);
    return 0;
}

int DeleteFolder(std::u16string_view path) {
    std::string native = ToNativePath(path);
    if (::rmdir(native.c_str()) == 0) return 0;
    // POSIX lets rmdir report a folder that is not empty with either code, so both lead to the
    // same result.
    return errno == ENOTEMPTY || errno == EEXIST ? 145 : ErrorFromErrno(errno, &native);
}

int CreateExclusiveFile(std::u16string_view path, File& out) {
    out.Close();
    std::string native = ToNativePath(path);
    if (native.empty()) return kErrPathNotFound;
    // Fails if anything has the name already, a link included, so the file opened is a new one.
    // Mode 0600 keeps it readable and writable by its owner alone.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? kErrFileExists : ErrorFromErrno(errno, &native);
    out.fd_ = fd;
    return 0;
}

int DeleteFile(std::u16string_view path) {
    std::string native = ToNativePath(path);
    // unlink removes a link itself and not its target. On Linux it refuses a folder with EISDIR,
    // which becomes access denied.
    if (::unlink(native.c_str()) == 0) return 0;
    return ErrorFromErrno(errno, &native);
}

// Copies into a temporary file beside the destination and renames it at the end, so the
// destination name does not show a half-written copy. On failure the temporary file is removed and
// an existing destination stays as it was.
int CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
    std::string src = ToNativePath(from);
    std::string dst = ToNativePath(to);
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrorFromErrno(errno, &src);
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return kErrAccessDenied;
    }
    struct stat dstSt {};
    // An early check that saves copying for nothing. Another process may still create the file
    // meanwhile, so the rename at the end decides.
    if (failIfExists && ::stat(dst.c_str(), &dstSt) == 0) {
        ::close(in);
        return kErrFileExists;
    }
    int out = -1;
    std::string tmp;
    // The destination's own folder is used because a rename works only within one file system. For
    // "b.txt" the name is ".b.txt.", sixteen hex digits and ".tmp".
    int err = CreateUniqueNative(ParentOf(dst), "." + BaseName(dst) + ".", st.st_mode & 0777, out, tmp);
    if (err) {
        ::close(in);
        return err;
    }
    std::vector<char> buf(64 * 1024);
    while (!err) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = ErrorFromErrno(errno);
            break;
        }
        if (n == 0) break;
        std::size_t done = 0;
        // write may take fewer bytes than asked, so the rest is offered again. The break on an
        // error leaves only this loop; the outer one then stops on `err`.
        while (done < static_cast<std::size_t>(n)) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n) - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                err = ErrorFromErrno(errno);
                break;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    ::close(in);
    // Set after the data because the umask narrowed the mode at creation, and because writing can
    // clear the set-user-id and set-group-id bits.
    if (!err) ::fchmod(out, st.st_mode & 07777);
    // The data is flushed before the rename, so that after a crash the new name does not stand for
    // unwritten contents.
    if (!err && ::fsync(out) != 0) err = ErrorFromErrno(errno);
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // hide an earlier error.
    if (::close(out) != 0 && !err) err = ErrorFromErrno(errno);
    if (!err) {
        if (failIfExists) {
            err = RenameNoReplace(tmp, dst);
            // Gives the same code as the early check, whichever of the two found the file.
            if (err == kErrAlreadyExists) err = kErrFileExists;
        } else if (::rename(tmp.c_str(), dst.c_str()) != 0) {
            err = ErrorFromErrno(errno, &dst);
        }
    }
    if (err) ::unlink(tmp.c_str());
    return err;
}

int MoveFile(std::u16string_view from, std::u16string_view to, bool replace) {
    std::string src = ToNativePath(from);
    std::string dst = ToNativePath(to);
    struct stat st {};
    // Checked first so that a missing source is reported against its own path; later errors are
    // judged by the destination. lstat lets a link with a missing target be moved too.
    if (::lstat(src.c_str(), &st) != 0) return ErrorFromErrno(errno, &src);
    if (!replace) return RenameNoReplace(src, dst);
    // Moving to another file system is not turned into a copy; it returns kErrNotSameDevice.
    if (::rename(src.c_str(), dst.c_str()) == 0) return 0;
    return ErrorFromErrno(errno, &dst);
}

// ---- Open files ----

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
    // -1 marks a File without a descriptor. Without this both objects would close the same number.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before it is overwritten, or it would leak; its close error
        // is dropped.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Repeats short reads until `count` bytes are in or the file ends, so success with `got` below
// `count` means end of file. On an error `got` still tells how many bytes had arrived.
int File::Read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (fd_ < 0) return kErrInvalidHandle;
    // Counts calls to this method, not system calls, however many reads the loop needs.
    ++gStats.readCalls;
    gStats.lastReadCount = count;
    auto* p = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = ::read(fd_, p + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    gStats.readBytes += got;
    return 0;
}

int File::Write(const void* bytes, std::size_t count) {
    if (fd_ < 0) return kErrInvalidHandle;
    ++gStats.writeCalls;
    gStats.lastWriteCount = count;
    std::size_t allowed = count;
    bool fail = false;
    // With a budget of 10, a write of 4 leaves 6. A following write of 8 stores 6, brings the
    // budget to 0 and returns kErrDiskFull; later writes of one byte or more fail without storing
    // anything.
    if (gFailAfter >= 0 && static_cast<std::uint64_t>(gFailAfter) < count) {
        allowed = static_cast<std::size_t>(gFailAfter);
        fail = true;
    }
    const auto* p = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < allowed) {
        ssize_t n = ::write(fd_, p + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes written before the error are already in the file, so they are counted before
            // returning.
            gStats.writtenBytes += done;
            return ErrorFromErrno(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    gStats.writtenBytes += done;
    if (gFailAfter >= 0) gFailAfter -= static_cast<std::int64_t>(done);
    return fail ? kErrDiskFull : 0;
}

int File::Seek(std::int64_t distance, int origin, std::int64_t& newPosition) {
    if (fd_ < 0) return kErrInvalidHandle;
    // 1 means from the current position and 2 from the end; other values count from the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd_, static_cast<off_t>(distance), whence);
    // With a valid origin, EINVAL means that the position would lie before the start of the file.
    // `newPosition` is set on success only.
    if (r < 0) return errno == EINVAL ? kErrNegativeSeek : ErrorFromErrno(errno);
    newPosition = static_cast<std::int64_t>(r);
    return 0;
}

int File::Size(std::uint64_t& size) {
    FileStat st;
    int err = Stat(st);
    if (!err) size = st.size;
    return err;
}

int File::Stat(FileStat& out) {
    if (fd_ < 0) return kErrInvalidHandle;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
    FillStat(st, out);
    return 0;
}

int File::Sync() {
    if (fd_ < 0) return kErrInvalidHandle;
    // EINVAL and EROFS say that this kind of file cannot be synchronised, so there is nothing to
    // flush and the call succeeds.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return ErrorFromErrno(errno);
    return 0;
}

int File::Close() {
    if (fd_ < 0) return 0;
    int r = ::close(fd_);
    // The number is forgotten even when close fails: Linux has released it by then, and closing it
    // again could hit a file opened since. A further Close returns 0.
    fd_ = -1;
    return r != 0 && errno != EINTR ? ErrorFromErrno(errno) : 0;
}

int OpenFile(std::u16string_view path, Access access, Disposition disposition, File& out) {
    // The old file is closed before anything can fail, so on an error `out` holds no file.
    out.Close();
    std::string native = ToNativePath(path);
    if (native.empty()) return kErrPathNotFound;
    int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // Other dispositions than these two add no creation flag, so the file must exist already.
    if (disposition == Disposition::OpenAlways) flags |= O_CREAT;
    if (disposition == Disposition::CreateNew) flags |= O_CREAT | O_EXCL;
    int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) return ErrorFromErrno(errno, &native);
    struct stat st {};
    // Linux lets a folder be opened for reading, so it has to be refused here; for writing, open
    // itself fails with EISDIR, which maps to the same code.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kErrAccessDenied;
    }
    out.fd_ = fd;
    return 0;
}

int CreateUniqueFile(std::u16string_view folder, std::u16string_view prefix, File& out,
                     std::u16string& path) {
    return CreateUniqueFile(folder, prefix, u".tmp", 0666, out, path);
}

int CreateUniqueFile(std::u16string_view folder, std::u16string_view prefix, std::u16string_view extension,
                     unsigned mode, File& out, std::u16string& path) {
    out.Close();
    int fd = -1;
    std::string native;
    // `mode` is narrowed by the umask, and an empty folder means the current one. `out` and `path`
    // are filled only after the file exists.
    int err = CreateUniqueNative(ToNativePath(folder), compat::text::ToUtf8(prefix),
                                 static_cast<mode_t>(mode), fd, native, compat::text::ToUtf8(extension));
    if (err) return err;
    out.fd_ = fd;
    path = FromNativePath(native);
    return 0;
}

namespace {

// Deletes the replacement files of `folder` whose names are `prefix`, a process id, "-", sixteen hex digits
// and ".tmp", where that process is no longer running: what a save that was killed left behind.
void RemoveAbandonedReplacements(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    // Names are collected first and deleted after the listing, so the folder does not change while
    // it is being read.
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        // With prefix ".a.txt.", the name ".a.txt.4321-0123456789abcdef.tmp" leaves
        // "4321-0123456789abcdef": the dash is at 4 and 21 - 4 - 1 = 16 characters follow it.
        const std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const std::size_t dash = rest.find('-');
        // At most nine digits keep the number within pid_t. The temporary names of CopyFile have
        // no dash and are passed over.
        if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() - dash - 1 != 16) continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        for (char c : rest.substr(dash + 1))
            digits = digits && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        // This process's own id is left out, since another save of the same target may be in
        // progress here.
        if (!digits || pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and only tests for the process. ESRCH alone proves that it is
        // gone; EPERM means that it runs under another user, and its file is kept.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) abandoned.emplace_back(name);
    }
    ::closedir(dir);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : abandoned) {
        struct stat st {};
        // lstat looks at the entry itself, so links and folders that happen to match are left
        // alone.
        if (::lstat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink((base + name).c_str());
    }
}

} // namespace

int CreateReplacementFile(std::u16string_view target, File& out, std::u16string& tempPath,
                          std::u16string& resolvedTarget) {
    out.Close();
    std::string native = ToNativePath(target);
    if (native.empty()) return kErrPathNotFound;
    struct stat st {};
    mode_t mode = 0666;
    bool exists = ::stat(native.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
        mode = st.st_mode & 07777;
        struct stat lst {};
        if (::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            // A link is resolved to the file behind it, because renaming over the link would
            // replace the link and leave the real file unchanged.
            if (char* real = ::realpath(native.c_str(), nullptr)) {
                native = real;
                std::free(real);
            }
        }
    }
    // The name carries the saving process's id, so that a later save can tell a file a killed save left
    // (its process gone) from one a running save is writing.
    const std::string prefix = "." + BaseName(native) + ".";
    RemoveAbandonedReplacements(ParentOf(native), prefix);
    int fd = -1;
    std::string tmp;
    // Created in the target's folder so that the commit can rename within one file system. For an
    // existing target the file starts with access for its owner only, until the target's mode is
    // applied below.
    if (int err = CreateUniqueNative(ParentOf(native), prefix + std::to_string(::getpid()) + "-",
                                     exists ? 0600 : 0666, fd, tmp))
        return err;
    // fchmod is not subject to the umask, so the new file gets exactly the old one's permission
    // bits.
    if (exists) ::fchmod(fd, mode);
    out.fd_ = fd;
    tempPath = FromNativePath(tmp);
    // The caller passes this path to CommitReplacementFile instead of the one it asked for, or a
    // link would be overwritten after all.
    resolvedTarget = FromNativePath(native);
    return 0;
}

// Takes over the temporary file: it ends up as the target or, on an error, is removed.
int CommitReplacementFile(std::u16string_view tempPath, std::u16string_view target) {
    const std::string tmp = ToNativePath(tempPath), dst = ToNativePath(target);
    int err = 0;
    // The new text reaches the disk before it takes the old file's place, so that a crash or a power cut
    // leaves one file or the other whole, never an empty one.
    const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = ErrorFromErrno(errno, &tmp);
    } else {
        // Syncing through a new descriptor works because fsync flushes the file's data, whichever
        // descriptor wrote it.
        if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = ErrorFromErrno(errno, &tmp);
        ::close(fd);
    }
    if (!err && ::rename(tmp.c_str(), dst.c_str()) != 0) err = ErrorFromErrno(errno, &dst);
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    const std::string folder = ParentOf(dst);
    // The rename is an entry in the folder, so the folder is synchronised to make it last through
    // a power cut. Its result is ignored, as the target has already been replaced.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

// ---- Known folders ----

std::u16string TempFolder() {
    std::string t = EnvFolder("TMPDIR");
    // Used when TMPDIR is unset or not absolute.
    return WindowsStyleFolder(t.empty() ? std::string("/tmp") : t);
}

std::u16string ConfigFolder() {
    std::string c = EnvFolder("XDG_CONFIG_HOME");
    // HomeFolder may return "/", which gives "//.config" here; the system reads the double slash
    // as one.
    if (c.empty()) c = TrimTrailingSlashes(HomeFolder() + "/.config");
    return WindowsStyleFolder(c);
}

std::u16string DocumentsFolder() {
    std::string d = EnvFolder("XDG_DOCUMENTS_DIR");
    if (d.empty()) d = TrimTrailingSlashes(HomeFolder() + "/Documents");
    return WindowsStyleFolder(d);
}

int ModuleFolder(std::u16string& out) {
    if (!Cfg().moduleFolder.empty()) {
        out = Cfg().moduleFolder;
        // Trailing separators are cut from the override, but the three characters of a root such
        // as "C:\" stay.
        while (out.size() > 3 && (out.back() == u'\\' || out.back() == u'/'))
            out.pop_back();
        return 0;
    }
    std::string exe;
    if (int err = ExeNativePath(exe)) return err;
    out = WindowsStyleFolder(ParentOf(exe));
    return 0;
}

int ModuleFilePath(std::u16string& out) {
    std::u16string folder;
    if (int err = ModuleFolder(folder)) return err;
    std::string exe;
    // The name comes from the running program even when the folder is overridden; a fixed name
    // stands in if the program's path cannot be read.
    std::string name = ExeNativePath(exe) == 0 ? BaseName(exe) : std::string("veranthctl.so");
    // A drive root already ends in a backslash, so none is added to it.
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    out = folder + compat::text::FromUtf8(name);
    return 0;
}

std::u16string WindowsFolder() {
    if (!Cfg().windowsFolder.empty()) return Cfg().windowsFolder;
    return ConfigFolder() + u"\\veranth\\windows";
}

// ---- Observation ----

const IoStats& Stats() {
    return gStats;
}
void ResetStats() {
    // Leaves the write budget alone; FailWritesAfter with a negative number lifts that.
    gStats = IoStats{};
}
void FailWritesAfter(std::int64_t bytes) {
    // Negative values all become -1, and 0 makes the next non-empty write fail at once.
    gFailAfter = bytes < 0 ? -1 : bytes;
}

} // namespace compat::fs
