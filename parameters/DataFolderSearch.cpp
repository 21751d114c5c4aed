/*
 * Finds folders from registry values and accepts a registry result only when the folder exists. An
 * empty string means failure throughout, so a value that cannot be read and a folder that is gone
 * both lead to the next candidate. GetDataFolder tries the preferences first and then
 * GetDesktopProgramFolder, which itself goes from the install root to the class registration.
 */
#include "parameters/DataFolderSearch.h"

#include <set>

#include "compat/fs/Fs.h"
#include "compat/registry/Registry.h"
#include "compat/text/Text.h"
#include "hvutil/TextUtil.h"
#include "parameters/ParameterSet.h"

namespace {

namespace reg = compat::reg;

// The registry's read buffer holds 255 bytes with the terminating zero.
constexpr std::size_t kLongestValue = 254;
// A class identifier in braces.
constexpr std::size_t kClassIdLength = 38;

bool ReadText(reg::Hive hive, const std::u16string& path, const char* valueName, std::string& text) {
    reg::Key key;
    if (reg::OpenKey(hive, path, false, key) != reg::kOk) return false;
    reg::Value value;
    const reg::Status status = reg::QueryValue(key, compat::text::Widen(valueName ? valueName : ""), value);
    reg::CloseKey(key);
    // The key is closed before the status is looked at, so both outcomes release it.
    if (status != reg::kOk || (value.type != reg::kTypeSz && value.type != reg::kTypeExpandSz)) return false;
    std::u16string wide;
    // The value is UTF-16 with the low byte first: 41 00 42 00 00 00 gives "AB". Reading stops at
    // the first zero character, or at the end of the data if there is none, and an odd last byte
    // is ignored.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        if (c == 0) break;
        wide += c;
    }
    text = compat::text::Narrow(wide);
    // `text` is already filled when an overlong value returns false, so callers must go by the
    // result and not by the text.
    return text.size() <= kLongestValue;
}

std::string PreferenceFolder(const char* product, RegistryRoot root) {
    const std::string key = std::string("Software\\Halvorne\\") + product + "\\" + hv::IntToString(11) + "." +
                            hv::IntToString(0) + "\\Preference";
    return ReadRegistryString(root, key.c_str(), "Vrt Items");
}

std::string ExistingOrEmpty(const std::string& path) {
    return IsExistingFolder(path) ? path : std::string();
}

} // namespace

std::string ReadRegistryString(RegistryRoot root, const char* subKey, const char* valueName) {
    const std::u16string path = compat::text::Widen(subKey ? subKey : "");
    std::string text;
    switch (root) {
    case RegistryRoot::CurrentUser:
        return ReadText(reg::Hive::CurrentUser, path, valueName, text) ? text : std::string();
    case RegistryRoot::LocalMachine:
        return ReadText(reg::Hive::LocalMachine, path, valueName, text) ? text : std::string();
    case RegistryRoot::ClassesRoot:
        // The merged view of the classes: the user's registrations over the machine's.
        for (reg::Hive hive : {reg::Hive::CurrentUser, reg::Hive::LocalMachine})
            if (ReadText(hive, u"Software\\Classes\\" + path, valueName, text)) return text;
        return {};
    }
    return {};
}

bool IsExistingFolder(const std::string& path) {
    if (path.empty()) return false;
    std::string p = path;
    // "C:\" keeps its backslash, because "C:" alone means the current folder of that drive.
    // "C:\Data\" becomes "C:\Data", and a lone "\" becomes empty and is refused below.
    const bool driveRoot = p.size() == 3 && p[1] == ':';
    if (!driveRoot && p.back() == '\\') p.pop_back();
    if (p.empty()) return false;
    compat::fs::Attributes attributes;
    if (compat::fs::GetAttributes(compat::text::Widen(p), attributes) != 0) return false;
    return attributes.isFolder;
}

std::string GetDataFolder() {
    // A folder set beforehand is returned as it is, without a check that it exists.
    if (!gDataFolder.empty()) return gDataFolder;
    std::string candidate;
    // Both roots of the first product are tried before the second product, so a machine-wide entry
    // of the first wins over a user entry of the second.
    for (const char* product : {"Veranth", "Calvosine"}) {
        for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
            candidate = ExistingOrEmpty(PreferenceFolder(product, root));
            if (!candidate.empty()) return candidate;
        }
    }
    const std::string program = GetDesktopProgramFolder();
    // `candidate` is empty here, since a filled one has already been returned. It stays empty when
    // there is no program folder.
    if (IsExistingFolder(program)) candidate = JoinPath(program, "Vrt Items");
    return ExistingOrEmpty(candidate);
}

std::string GetDesktopProgramFolder() {
    std::string candidate;
    const std::string root = GetSuiteInstallRoot();
    if (IsExistingFolder(root)) candidate = JoinPath(root, "Veranth");
    // This also covers a missing install root: `candidate` is then empty, and an empty path is no
    // existing folder.
    if (!IsExistingFolder(candidate)) candidate = GetProgramFolderFromProgID("Veranth.Document");
    return ExistingOrEmpty(candidate);
}

std::string GetSuiteInstallRoot() {
    const std::string key = "SOFTWARE\\Halvorne\\Orvandi\\" + hv::IntToString(11) + "." + hv::IntToString(0);
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        const std::string folder = ReadRegistryString(root, key.c_str(), "InstallRoot");
        if (IsExistingFolder(folder)) return folder;
    }
    return {};
}

std::string GetProgramFolderFromProgID(const char* progID) {
    if (!progID) return {};
    std::string classId =
        ReadRegistryString(RegistryRoot::ClassesRoot, (std::string(progID) + "\\CLSID").c_str(), "");
    // Only the length is checked, which also refuses the empty string of a failed read.
    if (classId.size() != kClassIdLength) return {};
    // Each class may name the class it converts to; a class seen before ends the chain, so a cycle of
    // links cannot keep the search going.
    std::set<std::string> seen{classId};
    for (;;) {
        const std::string next = ReadRegistryString(RegistryRoot::ClassesRoot,
                                                    ("CLSID\\" + classId + "\\AutoConvertTo").c_str(), "");
        // With A converting to B and B back to A, the first pass moves to B. The second finds A
        // already in `seen` and stops, so the server of B is used. A class without a link gives an
        // empty text and ends the chain the same way.
        if (next.size() != kClassIdLength || !seen.insert(next).second) break;
        classId = next;
    }
    const std::string server =
        ReadRegistryString(RegistryRoot::ClassesRoot, ("CLSID\\" + classId + "\\LocalServer32").c_str(), "");
    // The folder is what stands before the last backslash; a server named without a path yields
    // nothing.
    const std::size_t slash = server.rfind('\\');
    if (slash == std::string::npos) return {};
    return ExistingOrEmpty(server.substr(0, slash));
}
