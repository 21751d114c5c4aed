// Registering server classes and type libraries in the registry stand-in, and finding and loading the
// server of a class the way a host creates an object: class id (or ProgID) -> registered module -> its
// class factory.
//
// Entries go into the user hive under "Software\Classes":
//   CLSID\{clsid}                   (default) the user-type string
//     InprocServer32                (default) the module's path; "ThreadingModel" the threading model
//     ProgID                        (default) the ProgID
//     ToolboxBitmap32               (default) "<module path>, <bitmap id>"
//     MiscStatus                    (default) "0"; subkey "1" (default) the miscellaneous status in decimal
//     TypeLib                       (default) the library's {libid}
//     Version                       (default) the library's version, "11.0"
//     Control                       (empty: the class is a control)
//   <ProgID>                        (default) the user-type string; subkey CLSID (default) the {clsid}
//   TypeLib\{libid}\<major>.<minor> (default) the library's name; subkey "0\linux" (default) the module path
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compat/com/ClassFactory.h"
#include "compat/com/Guid.h"
#include "compat/com/HResult.h"

namespace compat::com {

struct ClassRegistration {
    CLSID clsid;
    std::u16string progId;
    std::u16string userType;
    std::u16string modulePath;
    std::int32_t toolboxBitmap = 0;
    std::u16string threadingModel = u"Apartment";
    std::uint32_t miscStatus = 0;
    GUID libid;
    std::uint16_t libMajor = 0;
    std::uint16_t libMinor = 0;
};

struct TypeLibRegistration {
    GUID libid;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::u16string name;
    std::u16string modulePath;
};

// Each answers S_OK, or E_ACCESSDENIED when the registry refuses a write (its message in
// compat::reg::LastErrorMessage()).
HRESULT RegisterClassEntry(const ClassRegistration& entry);
// Removes the class key and the ProgID key; keys that are already gone count as removed.
HRESULT UnregisterClassEntry(const CLSID& clsid, std::u16string_view progId);
HRESULT RegisterTypeLibrary(const TypeLibRegistration& entry);
// Removes that version of the library with the library's key.
HRESULT UnregisterTypeLibrary(const GUID& libid, std::uint16_t major, std::uint16_t minor);

// Lookups: REGDB_E_CLASSNOTREG when the class or ProgID is not registered.
HRESULT ClassIdFromProgId(std::u16string_view progId, CLSID& clsid);
HRESULT ServerPathOfClass(const CLSID& clsid, std::u16string& modulePath);
// The registered text of a value below "Software\Classes" (the key's default value when `name` is empty);
// false when missing.
bool ReadClassesText(std::u16string_view keyPath, std::u16string_view name, std::u16string& text);

// A server module loaded into the process for as long as the object lives.
class ServerModule {
public:
    ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    // Loads the module at `path` (a POSIX path) and finds its entry points; null with `error` set when the
    // file does not load or lacks DllGetClassObject or DllCanUnloadNow.
    static std::unique_ptr<ServerModule> Load(const std::string& path, std::string& error);

    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) const;
    HRESULT CanUnloadNow() const;
    // Present only when the module exports them; E_NOTIMPL otherwise.
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;
    const std::string& Path() const { return path_; }

private:
    ServerModule() = default;
    void* handle_ = nullptr;
    std::string path_;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    DllRegisterServerFn registerServer_ = nullptr;
    DllUnregisterServerFn unregisterServer_ = nullptr;
};

} // namespace compat::com
