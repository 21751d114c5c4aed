// Registry hives as text files.
//
// File format (UTF-8, one entry per line; blank lines and lines starting with "#" are ignored):
//
//   [Software\Halvorne\Veranth ActiveX Control\11.0\Preference]     a key; its parents exist implicitly
//   "Image Dpi Copy" dword 0x00000060                               a value of the key above
//   "File Last Location" sz "/home/ann/Documents\"
//   "Blob" binary hex:00ff10
//   "Odd" 12 hex:0102                                               any type number, any bytes
//
// A value line is: the quoted name, the type (sz, expand_sz, binary, dword, multi_sz, qword or a decimal
// number) and the data in one of three forms: 0x followed by up to 8 hex digits (4 bytes little-endian), a
// quoted text (UTF-16LE code units followed by one zero unit), or hex: followed by an even number of hex
// digits (the bytes as they are). The writer uses 0x for 4-byte dwords, a quoted text for sz and expand_sz
// data that ends with a zero unit, and hex: for everything else, so every value survives unchanged.
//
// Inside key paths, names and quoted texts, "%" followed by two hex digits stands for one byte of the UTF-8
// form; the writer escapes "%", '"', control characters and lone UTF-16 surrogates (written as the 3-byte
// form of the surrogate code point), and leaves other characters as they are.

#include "compat/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace compat::reg {
namespace {

thread_local std::string tLastError;

Status Fail(Status code, std::string message) {
    tLastError = std::move(message);
    return code;
}

Status Succeed() {
    tLastError.clear();
    return kOk;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// ---- names ---------------------------------------------------------------------------------------------

// Upper-case folding for the common alphabets (Latin, Greek, Cyrillic), independent of any locale.
char16_t FoldChar(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : static_cast<char16_t>(c - 1);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        c = FoldChar(c);
    return out;
}

// The platform's limits on key paths.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxKeyDepth = 512;

// Joins the non-empty components of `path` with single "\". False, with `problem` set, for a path that starts
// with "\", has a component longer than kMaxKeyNameLength or more than kMaxKeyDepth components.
bool NormalisePath(std::u16string_view path, std::u16string& out, std::string& problem) {
    out.clear();
    if (!path.empty() && path.front() == u'\\') {
        problem = "key path starts with \"\\\"";
        return false;
    }
    std::size_t pos = 0, depth = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find(u'\\', pos);
        if (next == std::u16string_view::npos) next = path.size();
        if (next > pos) {
            if (next - pos > kMaxKeyNameLength) {
                problem =
                    "key path has a name longer than " + std::to_string(kMaxKeyNameLength) + " characters";
                return false;
            }
            if (++depth > kMaxKeyDepth) {
                problem = "key path is deeper than " + std::to_string(kMaxKeyDepth) + " levels";
                return false;
            }
            if (!out.empty()) out += u'\\';
            out.append(path.substr(pos, next - pos));
        }
        pos = next + 1;
    }
    return true;
}

// ---- UTF-16 <-> UTF-8 that keeps lone surrogates --------------------------------------------------------

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const char kHex[] = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char b) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

void AppendEscaped(std::string& out, std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        bool lone = false;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            lone = true;
        }
        if (cp >= 0x20 && cp < 0x7F && cp != u'%' && cp != u'"') {
            out += static_cast<char>(cp);
        } else if (cp >= 0xA0 && !lone) {
            AppendUtf8(out, cp);
        } else {
            std::string bytes;
            AppendUtf8(bytes, cp);
            for (unsigned char b : bytes)
                AppendEscapedByte(out, b);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes AppendEscaped. False, with `problem` set, for a bad escape or bytes that are not UTF-8.
bool Unescape(std::string_view in, std::u16string& out, std::string& problem) {
    std::string bytes;
    bytes.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            bytes += in[i];
            continue;
        }
        int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
        int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            problem = "bad \"%\" escape";
            return false;
        }
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        std::size_t len = b < 0x80                  ? 1
                          : (b >= 0xC2 && b < 0xE0) ? 2
                          : (b >= 0xE0 && b < 0xF0) ? 3
                          : (b >= 0xF0 && b < 0xF5) ? 4
                                                    : 0;
        if (len == 0 || len > bytes.size() - i) {
            problem = "text is not UTF-8";
            return false;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) {
                problem = "text is not UTF-8";
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            problem = "text is not UTF-8";
            return false;
        }
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return true;
}

// ---- hive contents ---------------------------------------------------------------------------------------

struct ValueRec {
    std::u16string name;
    Value value;
};

struct KeyRec {
    std::u16string path;
    std::vector<ValueRec> values;                // in the order they were created
    std::map<std::u16string, std::size_t> index; // folded value name -> position in `values`

    const ValueRec* Find(std::u16string_view name) const {
        auto it = index.find(Fold(name));
        return it == index.end() ? nullptr : &values[it->second];
    }
};

// Keys by folded path. Only the keys named in the file or created are stored; their parents exist through
// them, so a path costs its own length however deep it is.
struct HiveData {
    std::map<std::u16string, KeyRec> keys; // "" is the root and always exists
    std::string damage;                    // the first unreadable line; empty when the file read cleanly
};

// Finds or creates the key `path` (normalised); its parents need no entry of their own.
KeyRec& EnsureKey(HiveData& hive, const std::u16string& path) {
    auto [it, inserted] = hive.keys.try_emplace(Fold(path));
    if (inserted) it->second.path = path;
    return it->second;
}

// A key that exists: stored, or the parent of a stored key (then without values of its own).
struct FoundKey {
    const KeyRec* rec = nullptr; // null for a parent that exists only through its children
    std::u16string path;         // as first written
};

bool FindKey(const HiveData& hive, const std::u16string& path, FoundKey& found) {
    const std::u16string folded = Fold(path);
    if (auto it = hive.keys.find(folded); it != hive.keys.end()) {
        found = {&it->second, it->second.path};
        return true;
    }
    const std::u16string prefix = folded + u'\\';
    auto child = hive.keys.lower_bound(prefix);
    if (child == hive.keys.end() || child->first.compare(0, prefix.size(), prefix) != 0) return false;
    found = {nullptr, child->second.path.substr(0, path.size())};
    return true;
}

void PutValue(KeyRec& key, std::u16string_view name, Value value) {
    auto [it, inserted] = key.index.try_emplace(Fold(name), key.values.size());
    if (!inserted) {
        key.values[it->second].value = std::move(value);
        return;
    }
    key.values.push_back({std::u16string(name), std::move(value)});
}

struct TypeName {
    std::uint32_t type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {kTypeSz, "sz"},       {kTypeExpandSz, "expand_sz"}, {kTypeBinary, "binary"},
    {kTypeDword, "dword"}, {kTypeMultiSz, "multi_sz"},   {kTypeQword, "qword"}};

bool ParseType(std::string_view token, std::uint32_t& type) {
    for (const TypeName& t : kTypeNames) {
        if (token == t.name) {
            type = t.type;
            return true;
        }
    }
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), type);
    return ec == std::errc() && end == token.data() + token.size() && !token.empty();
}

bool ParseData(std::string_view token, std::vector<std::uint8_t>& data, std::string& problem) {
    data.clear();
    if (token.size() >= 2 && token[0] == '"' && token.back() == '"') {
        std::u16string text;
        if (!Unescape(token.substr(1, token.size() - 2), text, problem)) return false;
        data.reserve((text.size() + 1) * 2);
        for (char16_t c : text) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
        return true;
    }
    if (token.substr(0, 2) == "0x") {
        std::string_view digits = token.substr(2);
        std::uint32_t v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (digits.empty() || digits.size() > 8 || ec != std::errc() ||
            end != digits.data() + digits.size()) {
            problem = "bad 0x number";
            return false;
        }
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return true;
    }
    if (token.substr(0, 4) == "hex:") {
        std::string_view digits = token.substr(4);
        if (digits.size() % 2 != 0) {
            problem = "odd number of hex digits";
            return false;
        }
        data.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
            if (hi < 0 || lo < 0) {
                problem = "bad hex digit";
                return false;
            }
            data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return true;
    }
    problem = "unrecognised value data";
    return false;
}

bool ParseValueLine(std::string_view line, std::u16string& name, Value& value, std::string& problem) {
    std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) {
        problem = "value name without closing quote";
        return false;
    }
    if (!Unescape(line.substr(1, close - 1), name, problem)) return false;
    std::string_view rest = line.substr(close + 1);
    if (rest.empty() || rest[0] != ' ') {
        problem = "value type missing";
        return false;
    }
    rest.remove_prefix(1);
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos || !ParseType(rest.substr(0, space), value.type)) {
        problem = "bad value type";
        return false;
    }
    return ParseData(rest.substr(space + 1), value.data, problem);
}

void ParseHive(std::string_view text, const std::string& file, HiveData& hive) {
    KeyRec* current = nullptr;
    bool skipping = false; // values under an unreadable key line are dropped without further messages
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line[0] == '#') continue;

        std::string problem;
        if (line[0] == '[') {
            std::u16string raw, path;
            if (line.back() != ']') {
                problem = "key line without closing \"]\"";
            } else if (Unescape(line.substr(1, line.size() - 2), raw, problem) &&
                       NormalisePath(raw, path, problem)) {
                current = &EnsureKey(hive, path);
                skipping = false;
                continue;
            }
            current = nullptr;
            skipping = true;
        } else if (line[0] == '"') {
            if (skipping) continue;
            std::u16string name;
            Value value;
            if (current == nullptr) {
                problem = "value line before any key line";
                skipping = true;
            } else if (ParseValueLine(line, name, value, problem)) {
                PutValue(*current, name, std::move(value));
                continue;
            }
        } else {
            problem = "unrecognised line";
        }
        if (hive.damage.empty()) hive.damage = file + ": line " + std::to_string(lineNo) + ": " + problem;
    }
}

std::string SerializeHive(const HiveData& hive) {
    std::string out =
        "# Veranth registry hive: [key path] lines, then \"name\" type data lines for the key's values.\n";
    for (const auto& [folded, key] : hive.keys) {
        if (key.values.empty()) {
            // A key without values whose children are listed exists through them.
            if (folded.empty()) continue;
            auto child = hive.keys.lower_bound(folded + u'\\');
            if (child != hive.keys.end() && child->first.compare(0, folded.size() + 1, folded + u'\\') == 0)
                continue;
        }
        out += '[';
        AppendEscaped(out, key.path);
        out += "]\n";
        for (const ValueRec& v : key.values) {
            out += '"';
            AppendEscaped(out, v.name);
            out += "\" ";
            const char* typeName = nullptr;
            for (const TypeName& t : kTypeNames)
                if (t.type == v.value.type) typeName = t.name;
            out += typeName ? std::string(typeName) : std::to_string(v.value.type);
            out += ' ';
            const std::vector<std::uint8_t>& d = v.value.data;
            bool text = (v.value.type == kTypeSz || v.value.type == kTypeExpandSz) && d.size() >= 2 &&
                        d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0;
            if (v.value.type == kTypeDword && d.size() == 4) {
                std::uint32_t x =
                    d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
                char buf[16];
                auto res = std::to_chars(buf, buf + sizeof buf, x, 16);
                std::string digits(buf, res.ptr);
                out += "0x" + std::string(8 - digits.size(), '0') + digits;
            } else if (text) {
                std::u16string units;
                units.reserve(d.size() / 2 - 1);
                for (std::size_t i = 0; i + 2 < d.size(); i += 2)
                    units += static_cast<char16_t>(d[i] | (d[i + 1] << 8));
                out += '"';
                AppendEscaped(out, units);
                out += '"';
            } else {
                out += "hex:";
                for (std::uint8_t b : d) {
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
            }
            out += '\n';
        }
    }
    return out;
}

// ---- files
// -------------------------------------------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

const char* HiveFileName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKCU.reg.txt" : "HKLM.reg.txt";
}
const char* LockFileName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKCU.reg.lock" : "HKLM.reg.lock";
}

// What identifies a version of a file to stat: a write in place changes its times, a replacement its inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    static FileStamp Of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && Same(modified, o.modified) &&
               Same(changed, o.changed);
    }
    static bool Same(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

// The last text read from each hive file and what it parsed into. An access whose file holds the same text
// takes the parsed hive instead of parsing it again. A file whose stamp is unchanged and had last changed
// some time before it was read (see SettledAt) is not even read again: any later write gives it a later
// modification time, and setting the times back changes its status-change time. Guarded by gMutex.
struct CachedHive {
    std::string file;
    std::string text;
    std::string read; // room for the next reading, kept so that reading again allocates nothing
    bool present = false;
    FileStamp stamp;
    bool settled = false;
    HiveData data;
};
CachedHive gCache[2];

CachedHive& CacheOf(Hive which) {
    return gCache[which == Hive::CurrentUser ? 0 : 1];
}

// How long a file's times must precede its reading for its stamp alone to tell it apart from any later
// version. File times come from a coarse clock: on a file system that keeps nanoseconds (a modification
// time with digits below the millisecond) that clock ticks at least every 10 ms, so a tenth of a second is
// ample; times kept in whole seconds or coarser need some seconds.
constexpr long kSettleNanosFine = 100'000'000;
constexpr time_t kSettleSeconds = 2;

bool SettledAt(const FileStamp& stamp, const timespec& readAt) {
    // The status-change time follows every write and every setting of the times, so the later of the two
    // times is when the file last changed.
    auto nanos = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    const long long changed = std::max(nanos(stamp.modified), nanos(stamp.changed));
    const bool fine = stamp.modified.tv_nsec % 1'000'000 != 0 || stamp.changed.tv_nsec % 1'000'000 != 0;
    if (!fine) return changed / 1'000'000'000LL + kSettleSeconds < readAt.tv_sec;
    return changed + kSettleNanosFine < nanos(readAt);
}

// The contents of a hive file; a missing file is an empty hive. The result stays valid until the next call.
Status LoadHive(Hive which, const HiveData*& hive) {
    std::string folder = HiveFolder();
    if (folder.empty())
        return Fail(kIoFailed, "no folder for the registry: neither VERANTH_REGISTRY_DIR nor HOME is set");
    std::string file = folder + "/" + HiveFileName(which);
    CachedHive& cache = CacheOf(which);
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    std::string& text = cache.read;
    text.clear();
    bool present = true;
    FileStamp stamp;
    // Whether the file holds the cached text, whose parsed hive then stays.
    bool same = cache.file == file;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            return Fail(kIoFailed, "cannot read registry file " + file + ": " + ErrnoText(errno));
        present = false;
        same = same && !cache.present;
    } else {
        struct stat st;
        if (::fstat(fd.get(), &st) != 0)
            return Fail(kIoFailed, "cannot read registry file " + file + ": " + ErrnoText(errno));
        stamp = FileStamp::Of(st);
        if (same && cache.present && cache.settled && cache.stamp == stamp) {
            hive = &cache.data;
            return kOk;
        }
        // One read of the size the file has, and a byte more, usually reaches its end: a shorter read of a
        // regular file is its end. (The size only guides the first read: the room grows as the data comes.)
        text.resize(static_cast<std::size_t>(std::clamp<off_t>(st.st_size, 0, off_t{1} << 20)) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == text.size()) text.resize(2 * text.size());
            const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(kIoFailed, "cannot read registry file " + file + ": " + ErrnoText(errno));
            got += static_cast<std::size_t>(n);
            if (n == 0 || got < text.size()) break;
        }
        text.resize(got);
        same = same && cache.present && text == cache.text;
    }
    if (!same) {
        cache.data = HiveData();
        cache.data.keys[std::u16string()];
        ParseHive(text, file, cache.data);
        cache.file = std::move(file);
        cache.text.swap(text);
        cache.present = present;
    }
    cache.stamp = stamp;
    cache.settled = present && SettledAt(stamp, readAt);
    hive = &cache.data;
    return kOk;
}

bool MakeFolders(const std::string& folder, std::string& error) {
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create registry folder " + folder + ": " + ErrnoText(errno);
            return false;
        }
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "registry folder " + folder + " is not a folder";
        return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the hive through a temporary file in the same folder, then renames it over the hive file.
// The hive written is what the next access reads: it becomes the cached contents.
Status StoreHive(const std::string& folder, Hive which, HiveData hive) {
    std::string file = folder + "/" + HiveFileName(which);
    std::string temp = file + ".tmp-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return Fail(kIoFailed, "cannot write in registry folder " + folder + ": " + ErrnoText(errno));
    std::string text = SerializeHive(hive);
    bool ok = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    int err = errno;
    if (::close(fd.release()) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(kIoFailed, "cannot write registry file " + file + ": " + ErrnoText(err));
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    CachedHive& cache = CacheOf(which);
    cache.file = std::move(file);
    cache.text = std::move(text);
    cache.present = true;
    cache.settled = false; // the next access compares the text
    cache.data = std::move(hive);
    return kOk;
}

// Applies `change` to the current contents of the user hive and writes it back, holding the hive's lock so
// that a concurrent writer in another process neither loses its change nor overwrites this one.
template <class Change> Status ModifyHive(Hive which, Change&& change) {
    if (which == Hive::LocalMachine) return Fail(kAccessDenied, "the machine registry is read-only");
    std::string folder = HiveFolder();
    if (folder.empty())
        return Fail(kIoFailed, "no folder for the registry: neither VERANTH_REGISTRY_DIR nor HOME is set");
    std::string error;
    if (!MakeFolders(folder, error)) return Fail(kIoFailed, error);
    std::string lockFile = folder + "/" + LockFileName(which);
    Fd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return Fail(kIoFailed, "cannot write in registry folder " + folder + ": " + ErrnoText(errno));
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return Fail(kIoFailed, "cannot lock registry file " + lockFile + ": " + ErrnoText(errno));
    }
    const HiveData* current = nullptr;
    if (Status s = LoadHive(which, current); s != kOk) return s;
    if (!current->damage.empty())
        return Fail(kDamaged, "registry file is damaged and is left unchanged until it is repaired: " +
                                  current->damage);
    HiveData hive = *current;
    change(hive);
    if (Status s = StoreHive(folder, which, std::move(hive)); s != kOk) return s;
    return Succeed();
}

std::mutex gMutex; // one registry call at a time within the process

std::string Narrow8(std::u16string_view s) {
    std::string out;
    AppendEscaped(out, s);
    return out;
}

} // namespace

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

std::string HiveFolder() {
    if (const char* dir = std::getenv("VERANTH_REGISTRY_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/veranth";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/veranth";
    return {};
}

std::string HiveFilePath(Hive hive) {
    std::string folder = HiveFolder();
    return folder.empty() ? folder : folder + "/" + HiveFileName(hive);
}

std::string LastErrorMessage() {
    return tLastError;
}

Status OpenKey(Hive hive, std::u16string_view path, bool writable, Key& key) {
    std::lock_guard<std::mutex> guard(gMutex);
    key = Key();
    std::u16string norm;
    std::string problem;
    if (!NormalisePath(path, norm, problem)) return Fail(kInvalidParameter, "registry " + problem);
    if (writable && hive == Hive::LocalMachine)
        return Fail(kAccessDenied, "the machine registry is read-only");
    const HiveData* data = nullptr;
    if (Status s = LoadHive(hive, data); s != kOk) return s;
    FoundKey found;
    if (!FindKey(*data, norm, found)) return Fail(kNotFound, "no registry key " + Narrow8(norm));
    key.hive = hive;
    key.path = found.path;
    key.writable = writable;
    key.open = true;
    return Succeed();
}

Status CreateKey(Hive hive, std::u16string_view path, Key& key) {
    std::lock_guard<std::mutex> guard(gMutex);
    key = Key();
    std::u16string norm;
    std::string problem;
    if (!NormalisePath(path, norm, problem)) return Fail(kInvalidParameter, "registry " + problem);
    std::u16string stored = norm;
    const HiveData* existing = nullptr;
    if (hive == Hive::CurrentUser && LoadHive(hive, existing) == kOk) {
        FoundKey found;
        if (FindKey(*existing, norm, found)) {
            key = Key{hive, found.path, true, true};
            return Succeed();
        }
    }
    Status s = ModifyHive(hive, [&](HiveData& data) { stored = EnsureKey(data, norm).path; });
    if (s != kOk) return s;
    key.hive = hive;
    key.path = stored;
    key.writable = true;
    key.open = true;
    return kOk;
}

void CloseKey(Key& key) {
    key = Key();
}

Status QueryValue(const Key& key, std::u16string_view name, Value& value) {
    std::lock_guard<std::mutex> guard(gMutex);
    if (!key.open) return Fail(kInvalidParameter, "registry key is not open");
    const HiveData* data = nullptr;
    if (Status s = LoadHive(key.hive, data); s != kOk) return s;
    FoundKey found;
    if (!FindKey(*data, key.path, found)) return Fail(kNotFound, "no registry key " + Narrow8(key.path));
    if (const ValueRec* v = found.rec ? found.rec->Find(name) : nullptr) {
        value = v->value;
        return Succeed();
    }
    return Fail(kNotFound, "no registry value \"" + Narrow8(name) + "\" in " + Narrow8(key.path));
}

Status SetValue(const Key& key, std::u16string_view name, std::uint32_t type, const void* data,
                std::size_t size) {
    std::lock_guard<std::mutex> guard(gMutex);
    if (!key.open) return Fail(kInvalidParameter, "registry key is not open");
    if (!key.writable)
        return Fail(kAccessDenied, "registry key " + Narrow8(key.path) + " is open for reading only");
    if (data == nullptr && size != 0) return Fail(kInvalidParameter, "registry value without data");
    Value value;
    value.type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size != 0) value.data.assign(bytes, bytes + size);
    return ModifyHive(key.hive,
                      [&](HiveData& hive) { PutValue(EnsureKey(hive, key.path), name, std::move(value)); });
}

Status DeleteTree(Hive hive, std::u16string_view path) {
    std::lock_guard<std::mutex> guard(gMutex);
    std::u16string norm;
    std::string problem;
    if (!NormalisePath(path, norm, problem)) return Fail(kInvalidParameter, "registry " + problem);
    if (norm.empty()) return Fail(kInvalidParameter, "registry key path is empty");
    bool found = false;
    const Status s = ModifyHive(hive, [&](HiveData& data) {
        const std::u16string folded = Fold(norm);
        const std::u16string below = folded + u'\\';
        for (auto it = data.keys.begin(); it != data.keys.end();) {
            if (it->first == folded || it->first.compare(0, below.size(), below) == 0) {
                it = data.keys.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
    });
    if (s != kOk) return s;
    if (!found) return Fail(kNotFound, "no registry key " + Narrow8(norm));
    return kOk;
}

Status CheckHive(Hive hive) {
    std::lock_guard<std::mutex> guard(gMutex);
    const HiveData* data = nullptr;
    if (Status s = LoadHive(hive, data); s != kOk) return s;
    if (!data->damage.empty()) return Fail(kDamaged, "registry file is damaged: " + data->damage);
    return Succeed();
}

} // namespace compat::reg
