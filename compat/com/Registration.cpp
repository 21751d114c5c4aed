/*
 * Writes class and type library entries below Software\Classes, reads them back, and loads server
 * modules. A host goes from ClassIdFromProgId to ServerPathOfClass to ServerModule::Load, then
 * asks the module for its class object. Writes and deletions touch the user hive alone, while
 * lookups try it first and then the machine hive. The registered path is UTF-16 and Load takes a
 * narrow string, so the caller converts between them.
 */
#include "compat/com/Registration.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "compat/registry/Registry.h"
#include "compat/text/Text.h"

namespace compat::com {
namespace {

constexpr std::u16string_view kClasses = u"Software\\Classes\\";

// Takes digits from the lowest up and inserts each in front: 205 grows as "5", "05", "205".
// Testing after the first pass makes 0 come out as "0" instead of an empty text.
std::u16string Number(std::uint32_t value) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

std::u16string Version(std::uint16_t major, std::uint16_t minor) {
    return Number(major) + u"." + Number(minor);
}

reg::Status SetText(std::u16string_view path, std::u16string_view name, std::u16string_view text) {
    reg::Key key;
    if (const reg::Status s =
            reg::CreateKey(reg::Hive::CurrentUser, std::u16string(kClasses) + std::u16string(path), key);
        s != reg::kOk)
        return s;
    // The value is stored as UTF-16, low byte first, with a closing zero unit, the layout
    // DecodeText reads: "11.0" becomes 10 bytes.
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return reg::SetValue(key, name, reg::kTypeSz, bytes.data(), bytes.size());
}

reg::Status MakeKey(std::u16string_view path) {
    reg::Key key;
    return reg::CreateKey(reg::Hive::CurrentUser, std::u16string(kClasses) + std::u16string(path), key);
}

// The callers' braced lists run every write, left to right, before this looks at a status. A
// failed write therefore does not stop the later ones, and those that succeeded stay in the
// registry.
HRESULT Result(std::initializer_list<reg::Status> statuses) {
    for (reg::Status s : statuses)
        if (s != reg::kOk) return E_ACCESSDENIED;
    return S_OK;
}

// Stops at the first zero unit or at the end of the data, so a missing terminator is accepted and
// an odd last byte is ignored. The bytes 41 00 42 00 give "AB"; `text` changes only on success.
bool DecodeText(const reg::Value& value, std::u16string& text) {
    if (value.type != reg::kTypeSz && value.type != reg::kTypeExpandSz) return false;
    std::u16string out;
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value.data[i] | value.data[i + 1] << 8);
        if (c == 0) break;
        out += c;
    }
    text = std::move(out);
    return true;
}

} // namespace

// A user entry hides the machine's, but a user key that lacks the value, or holds one that is not
// text, lets the search go on to the machine hive.
bool ReadClassesText(std::u16string_view keyPath, std::u16string_view name, std::u16string& text) {
    for (reg::Hive hive : {reg::Hive::CurrentUser, reg::Hive::LocalMachine}) {
        reg::Key key;
        if (reg::OpenKey(hive, std::u16string(kClasses) + std::u16string(keyPath), false, key) != reg::kOk)
            continue;
        reg::Value value;
        if (reg::QueryValue(key, name, value) == reg::kOk && DecodeText(value, text)) return true;
    }
    return false;
}

HRESULT RegisterClassEntry(const ClassRegistration& e) {
    const std::u16string clsid = GuidToString(e.clsid);
    const std::u16string base = u"CLSID\\" + clsid;
    return Result({
        SetText(base, u"", e.userType),
        SetText(base + u"\\InprocServer32", u"", e.modulePath),
        SetText(base + u"\\InprocServer32", u"ThreadingModel", e.threadingModel),
        SetText(base + u"\\ProgID", u"", e.progId),
        SetText(base + u"\\ToolboxBitmap32", u"",
                e.modulePath + u", " + Number(static_cast<std::uint32_t>(e.toolboxBitmap))),
        SetText(base + u"\\MiscStatus", u"", u"0"),
        SetText(base + u"\\MiscStatus\\1", u"", Number(e.miscStatus)),
        SetText(base + u"\\TypeLib", u"", GuidToString(e.libid)),
        SetText(base + u"\\Version", u"", Version(e.libMajor, e.libMinor)),
        MakeKey(base + u"\\Control"),
        SetText(e.progId, u"", e.userType),
        SetText(e.progId + u"\\CLSID", u"", clsid),
    });
}

HRESULT UnregisterClassEntry(const CLSID& clsid, std::u16string_view progId) {
    HRESULT hr = S_OK;
    for (std::u16string path : {u"CLSID\\" + GuidToString(clsid), std::u16string(progId)}) {
        // With an empty ProgID the path would be the classes root itself, and the tree deletion
        // would be aimed at all of the user's classes.
        if (path.empty()) continue;
        const reg::Status s = reg::DeleteTree(reg::Hive::CurrentUser, std::u16string(kClasses) + path);
        if (s != reg::kOk && s != reg::kNotFound) hr = E_ACCESSDENIED;
    }
    return hr;
}

HRESULT RegisterTypeLibrary(const TypeLibRegistration& e) {
    const std::u16string base = u"TypeLib\\" + GuidToString(e.libid) + u"\\" + Version(e.major, e.minor);
    return Result({SetText(base, u"", e.name), SetText(base + u"\\0\\linux", u"", e.modulePath)});
}

HRESULT UnregisterTypeLibrary(const GUID& libid, std::uint16_t major, std::uint16_t minor) {
    const std::u16string library = std::u16string(kClasses) + u"TypeLib\\" + GuidToString(libid);
    const reg::Status s = reg::DeleteTree(reg::Hive::CurrentUser, library + u"\\" + Version(major, minor));
    if (s != reg::kOk && s != reg::kNotFound) return E_ACCESSDENIED;
    // The library's key goes with its version: a library id names one module's library, and the module
    // registers one version of it.
    const reg::Status t = reg::DeleteTree(reg::Hive::CurrentUser, library);
    return t == reg::kOk || t == reg::kNotFound ? S_OK : E_ACCESSDENIED;
}

HRESULT ClassIdFromProgId(std::u16string_view progId, CLSID& clsid) {
    std::u16string text;
    if (progId.empty() || !ReadClassesText(std::u16string(progId) + u"\\CLSID", u"", text))
        return REGDB_E_CLASSNOTREG;
    // Text that does not parse as a GUID counts as an unregistered class.
    return GuidFromString(text, clsid) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT ServerPathOfClass(const CLSID& clsid, std::u16string& modulePath) {
    std::u16string text;
    if (!ReadClassesText(u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32", u"", text) || text.empty())
        return REGDB_E_CLASSNOTREG;
    modulePath = std::move(text);
    return S_OK;
}

// Objects and class factories made by the module run its code, so they must be released before
// this.
ServerModule::~ServerModule() {
    if (handle_) ::dlclose(handle_);
}

std::unique_ptr<ServerModule> ServerModule::Load(const std::string& path, std::string& error) {
    ::dlerror();
    // RTLD_NOW resolves the module's symbols at once, so a missing function fails here and not in
    // a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so the answer of a single call is kept and used.
        const char* why = ::dlerror();
        error = why ? why : "the module does not load";
        return nullptr;
    }
    std::unique_ptr<ServerModule> module(new ServerModule);
    // The object owns the handle from here, so the early return below closes the module through
    // the destructor.
    module->handle_ = handle;
    module->path_ = path;
    module->getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    module->canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    module->registerServer_ = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
    module->unregisterServer_ =
        reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
    if (!module->getClassObject_ || !module->canUnloadNow_) {
        error = path + " is not a server module: it lacks DllGetClassObject or DllCanUnloadNow";
        return nullptr;
    }
    return module;
}

HRESULT ServerModule::GetClassObject(const CLSID& clsid, const IID& iid, void** out) const {
    return getClassObject_(clsid, iid, out);
}

HRESULT ServerModule::CanUnloadNow() const {
    return canUnloadNow_();
}

HRESULT ServerModule::RegisterServer() const {
    return registerServer_ ? registerServer_() : E_NOTIMPL;
}

HRESULT ServerModule::UnregisterServer() const {
    return unregisterServer_ ? unregisterServer_() : E_NOTIMPL;
}

} // namespace compat::com
