/*
 * Reads and writes typed values under a registry key that may be open in two hives at once, the
 * user's and the machine's, at one path. OpenSection builds the path from maker, product and
 * version and hands it to OpenKey, which has to succeed before values can be reached. Reads of
 * single values go through Query, which picks the hive by readFromMachine, and leave the caller's
 * variable alone when they fail; writes go to the user's key. Colours, points, rectangles and
 * colour lists are kept as subkeys, opened by a second tool.
 */
#include "platform/RegistryTool.h"

#include <bit>
#include <cstdio>

namespace {

constexpr std::u16string_view kDefaultName = u"Veranth ActiveX Control";
constexpr std::u16string_view kMaker = u"Halvorne";
constexpr int kMajorVersion = 11;
constexpr int kMinorVersion = 0;

// The result has the form maker\product\11.0, so a change of the version constants leads to
// another key, where settings stored under the old one are not seen.
std::u16string VersionKeyPath(std::u16string_view product) {
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d", kMajorVersion, kMinorVersion);
    std::u16string path(kMaker);
    path += u'\\';
    path += product;
    path += u'\\';
    for (const char* p = version; *p; ++p)
        path += static_cast<char16_t>(*p);
    return path;
}

std::u16string OrDefault(std::u16string_view name) {
    return std::u16string(name.empty() ? kDefaultName : name);
}

// "%3d" of a small positive number, as UTF-16.
std::u16string EntryName(std::size_t i) {
    char buf[32];
    // The width of 3 pads with blanks that belong to the key name: 1 gives "  1", 12 gives " 12"
    // and 1000 gives "1000". Lists already stored depend on it.
    std::snprintf(buf, sizeof buf, "%3zu", i);
    std::u16string out;
    for (const char* p = buf; *p; ++p)
        out += static_cast<char16_t>(*p);
    return out;
}

} // namespace

std::u16string GetDefaultVersionKeyPath() {
    return VersionKeyPath(kDefaultName);
}

RegistryTool::RegistryTool(bool readMachineKey, std::u16string_view applicationName,
                           std::u16string_view productName)
    : applicationName(OrDefault(applicationName)), productName(OrDefault(productName)),
      readMachineKey(readMachineKey) {}

RegistryTool::~RegistryTool() {
    CloseKeys();
}

std::u16string RegistryTool::GetVersionKeyPath() const {
    return VersionKeyPath(productName);
}

std::u16string RegistryTool::GetProductKeyPath() const {
    return u"Software\\" + GetVersionKeyPath();
}

bool RegistryTool::OpenKey(std::u16string_view path, bool readOnly) {
    using compat::reg::Hive;
    using compat::reg::kOk;
    // The old keys are closed first, which also clears currentKeyPath, so the path passed in must
    // not be a view of that string.
    CloseKeys();
    bool result = false;
    // Creation is tried when opening for writing failed; a read-only call does not create the key.
    if (compat::reg::OpenKey(Hive::CurrentUser, path, !readOnly, userKey) == kOk ||
        (!readOnly && compat::reg::CreateKey(Hive::CurrentUser, path, userKey) == kOk)) {
        currentKeyPath = path;
        result = true;
    }
    // The machine's key is opened for reading in either mode. It can make the call succeed while
    // the user's key stays closed, and writes then fail.
    if (readMachineKey && compat::reg::OpenKey(Hive::LocalMachine, path, false, machineKey) == kOk) {
        currentKeyPath = path;
        result = true;
    }
    return result;
}

bool RegistryTool::OpenSection(std::u16string_view section, bool readOnly) {
    std::u16string path = GetProductKeyPath();
    path += u'\\';
    path += section;
    return OpenKey(path, readOnly);
}

bool RegistryTool::CloseKeys() {
    currentKeyPath.clear();
    compat::reg::CloseKey(userKey);
    compat::reg::CloseKey(machineKey);
    return true;
}

bool RegistryTool::Query(std::u16string_view name, compat::reg::Value& value) {
    const compat::reg::Key& key = readFromMachine ? machineKey : userKey;
    return key.open && compat::reg::QueryValue(key, name, value) == compat::reg::kOk;
}

bool RegistryTool::QueryDWord(std::u16string_view name, std::uint32_t& raw) {
    compat::reg::Value value;
    if (!Query(name, value) || value.type != compat::reg::kTypeDword || value.data.size() != 4) return false;
    const auto& d = value.data;
    // The bytes are stored low first: 10 27 00 00 gives 0x2710, or 10000. The top one is made
    // unsigned before its shift, which keeps it out of an int's sign bit.
    raw = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    return true;
}

bool RegistryTool::ReadInt(std::u16string_view name, std::int32_t& value) {
    std::uint32_t raw;
    if (!QueryDWord(name, raw)) return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool RegistryTool::ReadBool(std::u16string_view name, bool& value) {
    std::uint32_t raw;
    if (!QueryDWord(name, raw)) return false;
    value = raw != 0;
    return true;
}

bool RegistryTool::ReadByte(std::u16string_view name, std::uint8_t& value) {
    std::uint32_t raw;
    if (!QueryDWord(name, raw)) return false;
    value = static_cast<std::uint8_t>(raw & 0xFF);
    return true;
}

bool RegistryTool::ReadShort(std::u16string_view name, std::int16_t& value) {
    std::uint32_t raw;
    if (!QueryDWord(name, raw)) return false;
    // The low 16 bits are read as signed: 0xFFFF gives -1 and 0x10001 gives 1.
    value = static_cast<std::int16_t>(raw & 0xFFFF);
    return true;
}

bool RegistryTool::ReadFloat(std::u16string_view name, double& value) {
    std::uint32_t raw;
    if (!QueryDWord(name, raw)) return false;
    // The DWORD carries the bits of a single-precision float, not a number to convert: 0x3F000000
    // is 0.5.
    value = std::bit_cast<float>(raw);
    return true;
}

bool RegistryTool::ReadString(std::u16string_view name, std::u16string& text) {
    compat::reg::Value value;
    // Data without a byte counts as a failure, whereas a lone terminator is a valid empty text.
    if (!Query(name, value) || value.type != compat::reg::kTypeSz || value.data.empty()) return false;
    std::u16string out;
    const auto& d = value.data;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
        char16_t c = static_cast<char16_t>(d[i] | (d[i + 1] << 8));
        if (c == 0) break;
        out += c;
    }
    text = std::move(out);
    return true;
}

bool RegistryTool::SetValue(std::u16string_view name, std::uint32_t type, const void* data,
                            std::size_t size) {
    return userKey.open && compat::reg::SetValue(userKey, name, type, data, size) == compat::reg::kOk;
}

bool RegistryTool::WriteDWord(std::u16string_view name, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    return SetValue(name, compat::reg::kTypeDword, bytes, 4);
}

bool RegistryTool::WriteInt(std::u16string_view name, std::int32_t value) {
    return WriteDWord(name, static_cast<std::uint32_t>(value));
}

bool RegistryTool::WriteString(std::u16string_view name, std::u16string_view text) {
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    // The terminator is part of the stored size: "AB" becomes 41 00 42 00 00 00, six bytes.
    bytes.append(2, '\0');
    return SetValue(name, compat::reg::kTypeSz, bytes.data(), bytes.size());
}

std::u16string RegistryTool::SubKeyPath(std::u16string_view name) const {
    // The path starts at the hive's root because the second tool opens it from there, not relative
    // to this tool's key.
    std::u16string path = currentKeyPath;
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name;
    return path;
}

bool RegistryTool::WriteColorKey(std::u16string_view name, std::uint32_t colour) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), false)) return false;
    // Red is the lowest byte: 0x0080FF40 is stored as 64, 255 and 128. The top byte is not stored.
    sub.WriteInt(u"red", static_cast<std::int32_t>(colour & 0xFF));
    sub.WriteInt(u"green", static_cast<std::int32_t>((colour >> 8) & 0xFF));
    sub.WriteInt(u"blue", static_cast<std::int32_t>((colour >> 16) & 0xFF));
    return true;
}

bool RegistryTool::ReadColorKey(std::u16string_view name, std::uint32_t& colour) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), true)) return false;
    // Starting from the caller's colour lets a missing component keep its value. With 0xFF112233
    // and a stored red of 0 alone, the result is 0xFF112200.
    std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    sub.ReadByte(u"red", red);
    sub.ReadByte(u"green", green);
    sub.ReadByte(u"blue", blue);
    colour = (colour & 0xFF000000u) | red | (green << 8) | (static_cast<std::uint32_t>(blue) << 16);
    return true;
}

bool RegistryTool::WritePointKey(std::u16string_view name, const HVWPoint& point) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), false)) return false;
    sub.WriteInt(u"x", point.x);
    sub.WriteInt(u"y", point.y);
    return true;
}

bool RegistryTool::ReadPointKey(std::u16string_view name, HVWPoint& point) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), true)) return false;
    // A missing coordinate keeps the caller's value, and the result is still true once the subkey
    // opens.
    sub.ReadInt(u"x", point.x);
    sub.ReadInt(u"y", point.y);
    return true;
}

bool RegistryTool::WriteRectKey(std::u16string_view name, const HVWRect& rect) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), false)) return false;
    sub.WriteInt(u"left", rect.left);
    sub.WriteInt(u"top", rect.top);
    sub.WriteInt(u"right", rect.right);
    sub.WriteInt(u"bottom", rect.bottom);
    return true;
}

bool RegistryTool::ReadRectKey(std::u16string_view name, HVWRect& rect) {
    RegistryTool sub;
    if (!sub.OpenKey(SubKeyPath(name), true)) return false;
    sub.ReadInt(u"left", rect.left);
    sub.ReadInt(u"top", rect.top);
    sub.ReadInt(u"right", rect.right);
    sub.ReadInt(u"bottom", rect.bottom);
    return true;
}

bool RegistryTool::WriteColorList(std::u16string_view name, const std::uint32_t* colours, std::size_t count) {
    RegistryTool list;
    if (!list.OpenKey(SubKeyPath(name), false)) return false;
    bool ok = true;
    // Entries are numbered from 1, so colours[0] goes to "  1". One failure does not stop the
    // rest, and entries beyond count from a longer earlier list stay in the registry.
    for (std::size_t i = 1; i <= count; ++i)
        if (!list.WriteColorKey(EntryName(i), colours[i - 1])) ok = false;
    return ok;
}

bool RegistryTool::ReadColorList(std::u16string_view name, std::uint32_t* colours, std::size_t count) {
    RegistryTool list;
    if (!list.OpenKey(SubKeyPath(name), true)) return false;
    bool ok = true;
    // An entry that cannot be opened leaves its element as it was and makes the result false,
    // while later ones are still read.
    for (std::size_t i = 1; i <= count; ++i)
        if (!list.ReadColorKey(EntryName(i), colours[i - 1])) ok = false;
    return ok;
}
