// Folders and volumes of the machine: listing a folder, the mounted volumes as the drives of a file browser
// (with a serial that changes when a removable medium is changed), and the single-instance lock of a program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compat::fs {

struct FolderEntry {
    std::string name; // UTF-8; never "." or ".."
    bool isFolder = false;
    bool readOnly = false;
};

// The entries of a folder (native path) in the order the system gives them; false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& out);
// Whether the path names something (a file or a folder).
bool PathExists(const std::string& path);

enum class VolumeKind { Fixed, Removable, CdRom, Network, RamDisk };

struct Volume {
    std::string path; // the mount point (native)
    VolumeKind kind = VolumeKind::Fixed;
};

// The volumes a user browses: the root, the home folder, and removable, optical and network mounts.
std::vector<Volume> ListVolumes();
// A number that names the medium mounted at a path (its file system's identity); -1 when it cannot be read.
std::int64_t VolumeSerial(const std::string& path);

// Holds a lock named `name` in the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder) for
// the life of the process; false when another process holds it.
bool AcquireInstanceLock(const std::string& name);

} // namespace compat::fs
