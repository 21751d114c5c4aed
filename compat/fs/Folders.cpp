/*
 * Lists folders, finds the volumes worth showing to a user, derives a number for a mounted medium
 * and takes a per-user program lock. The functions work on native paths and are independent of
 * each other, apart from the existence check that the volume list uses for the home folder.
 * Failures are reported as false or -1 without a reason. The lock is the one lasting effect: it
 * leaves a descriptor open on purpose.
 */
#include "compat/fs/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace compat::fs {

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& out) {
    out.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    // readdir gives bare names, so stat and access need the folder in front, with exactly one
    // slash added if it lacks one.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry e;
        e.name = name;
        struct stat st {};
        // stat follows links, so a link to a folder is listed as a folder. When it fails, as for a
        // link whose target is gone, the entry is still listed with both flags false.
        if (::stat((base + name).c_str(), &st) == 0) {
            e.isFolder = S_ISDIR(st.st_mode);
            e.readOnly = ::access((base + name).c_str(), W_OK) != 0;
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

// Follows links, so a link to a missing target counts as absent; so does a path that may not be
// examined.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// /proc/self/mounts escapes blanks and a few other bytes as octal "\040".
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
            // The three digits are octal: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Skipping
            // 3 here plus the loop's own step passes all four characters.
            const int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
            out += static_cast<char>(v);
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool UnderMediaFolder(const std::string& mount) {
    // The closing slash makes this match mounts below these folders: "/mnt/usb" matches, "/mnt"
    // itself does not.
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
        if (mount.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace

std::vector<Volume> ListVolumes() {
    std::vector<Volume> volumes{{"/", VolumeKind::Fixed}};
    std::set<std::string> seen{"/"};
    // The insertion comes last in the chain, so the home folder is recorded only if it exists, and
    // a HOME of "/" is not listed twice.
    if (const char* home = std::getenv("HOME"); home && *home && PathExists(home) && seen.insert(home).second)
        volumes.push_back({home, VolumeKind::Fixed});
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mount, type;
        if (!(fields >> device >> mount >> type)) continue;
        // Unescaping has to follow the splitting, or a blank inside a mount point would break the
        // path into two fields.
        mount = Unescape(mount);
        VolumeKind kind;
        // The file system type is tested before the location, so a disc mounted under /media/ is a
        // CdRom and not a Removable. Types and places matching none of the tests are left out.
        if (type == "iso9660" || type == "udf")
            kind = VolumeKind::CdRom;
        else if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs")
            kind = VolumeKind::Network;
        else if (UnderMediaFolder(mount))
            kind = VolumeKind::Removable;
        else
            continue;
        if (seen.insert(mount).second) volumes.push_back({mount, kind});
    }
    return volumes;
}

std::int64_t VolumeSerial(const std::string& path) {
    struct statvfs sv {};
    struct stat st {};
    if (::statvfs(path.c_str(), &sv) != 0 || ::stat(path.c_str(), &st) != 0) return -1;
    // Clearing the top bit keeps the result non-negative, so a real serial cannot be mistaken for
    // -1.
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(sv.f_fsid) ^ static_cast<std::uint64_t>(st.st_dev)) &
        0x7FFFFFFFFFFFFFFFull);
}

bool AcquireInstanceLock(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "";
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp");
    }
    // The user id keeps users who share a temporary folder apart: "app" for user 1000 becomes
    // "/tmp/app.1000.lock".
    const std::string path = folder + "/" + name + "." + std::to_string(::getuid()) + ".lock";
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to programs this process
    // starts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // LOCK_NB returns at once instead of waiting. The lock belongs to this one open call, so a
    // second call with the same name fails even within the same process. The file may stay behind;
    // the lock on it is what counts.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true; // the descriptor stays open (and locked) until the process ends
}

} // namespace compat::fs
