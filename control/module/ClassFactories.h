// The module's two class factories and its server entry points: registration of the type library and both
// classes, the class objects, and whether the module may be unloaded.
#pragma once

#include <cstdint>
#include <string>

#include "compat/com/ClassFactory.h"
#include "control/ctrl/CVeranthCtrl.h"

class ControlClassFactory : public compat::com::IClassFactory {
public:
    using Maker = CVeranthCtrl* (*)();

    ControlClassFactory(const compat::com::CLSID& clsid, const char16_t* progId, std::uint16_t userTypeId,
                        std::int32_t toolboxBitmap, Maker maker)
        : clsid_(clsid), progId_(progId), userTypeId_(userTypeId), toolboxBitmap_(toolboxBitmap),
          maker_(maker) {}
    ControlClassFactory(const ControlClassFactory&) = delete;
    ControlClassFactory& operator=(const ControlClassFactory&) = delete;
    virtual ~ControlClassFactory() = default;

    // The factories are static objects: each reference a host holds keeps the module loaded.
    compat::com::HRESULT QueryInterface(const compat::com::IID& iid, void** out) override;
    compat::com::ULONG AddRef() override;
    compat::com::ULONG Release() override;
    compat::com::HRESULT CreateInstance(compat::com::IUnknown* outer, const compat::com::IID& iid,
                                        void** out) override;
    compat::com::HRESULT LockServer(bool lock) override;

    // Registers the class (true) or removes it and its ProgID (false); answers success.
    bool UpdateRegistry(bool registering) const;
    const compat::com::CLSID& ClassId() const { return clsid_; }
    const char16_t* ProgId() const { return progId_; }

private:
    compat::com::CLSID clsid_;
    const char16_t* progId_;
    std::uint16_t userTypeId_;
    std::int32_t toolboxBitmap_;
    Maker maker_;
    compat::com::ULONG refs_ = 1;
};

class CVeranthCtrl::CVeranthCtrlFactory : public ControlClassFactory {
public:
    CVeranthCtrlFactory();
};

class CVeranthCtrl_::CVeranthCtrl_Factory : public ControlClassFactory {
public:
    CVeranthCtrl_Factory();
};

namespace veranth {

// The factories in the order the module registers them.
ControlClassFactory* const* ClassFactories();
constexpr int kClassFactoryCount = 2;

// The path of the module file that holds the control (the shared library, or the program it is linked into).
std::u16string ModulePath();

// The bodies of the exported entry points.
compat::com::HRESULT RegisterServer();
compat::com::HRESULT UnregisterServer();
compat::com::HRESULT GetClassObject(const compat::com::CLSID& clsid, const compat::com::IID& iid, void** out);
compat::com::HRESULT CanUnloadNow();

} // namespace veranth
