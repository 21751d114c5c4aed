// The registry stand-in: keys and typed values in two hives, the user's (writable) and the machine's
// (read-only), each kept as one text file. Key and value names compare without regard to case; key paths use
// "\" between their components.
//
// Hive files live in $VERANTH_REGISTRY_DIR when set, else in $XDG_CONFIG_HOME/veranth, else in
// ~/.config/veranth: "HKCU.reg.txt" for the user, "HKLM.reg.txt" for the machine. Every access reads the file
// again, so values written by other processes are seen (a file whose text has not changed is not parsed
// again); writes are atomic and serialised between processes. Key paths follow the platform's limits: names
// of at most 255 characters, at most 512 levels.
// A hive file with unreadable lines keeps its readable entries for reading and refuses every write, so
// nothing in it is lost. Failures return a status code and leave a message in LastErrorMessage().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compat::reg {

// Status codes are the platform's error numbers.
using Status = std::int32_t;
constexpr Status kOk = 0;
constexpr Status kNotFound = 2;          // no such key or value
constexpr Status kAccessDenied = 5;      // write to a read-only key or to the machine hive
constexpr Status kInvalidParameter = 87; // key not open, bad path
constexpr Status kDamaged = 1009;        // hive file has unreadable lines; it is not written
constexpr Status kIoFailed = 1016;       // hive folder or file cannot be read or written

// Value types, platform numbering. Any other number is kept as it is.
constexpr std::uint32_t kTypeNone = 0;
constexpr std::uint32_t kTypeSz = 1; // UTF-16LE text with its terminating zero
constexpr std::uint32_t kTypeExpandSz = 2;
constexpr std::uint32_t kTypeBinary = 3;
constexpr std::uint32_t kTypeDword = 4; // 4 bytes little-endian
constexpr std::uint32_t kTypeMultiSz = 7;
constexpr std::uint32_t kTypeQword = 11;

enum class Hive { CurrentUser, LocalMachine };

struct Value {
    std::uint32_t type = kTypeNone;
    std::vector<std::uint8_t> data;
};

// An open key. It holds no system resource: each access goes to the hive file.
struct Key {
    Hive hive = Hive::CurrentUser;
    std::u16string path; // components joined by single "\"; empty for the hive's root
    bool writable = false;
    bool open = false;
};

// Opens an existing key. `writable` asks for write access, which the machine hive refuses.
Status OpenKey(Hive hive, std::u16string_view path, bool writable, Key& key);
// Opens a key for writing, creating it and its missing parents.
Status CreateKey(Hive hive, std::u16string_view path, Key& key);
void CloseKey(Key& key);

Status QueryValue(const Key& key, std::u16string_view name, Value& value);
// Creates or replaces the value `name` (empty: the key's default value).
Status SetValue(const Key& key, std::u16string_view name, std::uint32_t type, const void* data,
                std::size_t size);
// Removes the key `path` of the user hive with its values and every key below it; kNotFound when there is no
// such key. The machine hive refuses (kAccessDenied).
Status DeleteTree(Hive hive, std::u16string_view path);

// Reports whether a hive file reads cleanly: kOk (also for a missing file), kDamaged naming the file and the
// first bad line, or kIoFailed.
Status CheckHive(Hive hive);

// The message of the last failed call on this thread; empty after a call that succeeded.
std::string LastErrorMessage();

// The folder of the hive files and the file of one hive; empty when no folder can be found.
std::string HiveFolder();
std::string HiveFilePath(Hive hive);

// Name comparison as the registry does it: without regard to case.
bool SameName(std::u16string_view a, std::u16string_view b);

} // namespace compat::reg
