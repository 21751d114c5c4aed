/*
 * Hands a host the two control classes through COM class factories and writes or removes their
 * registry entries. GetClassObject picks the static factory whose class id matches, and that
 * factory's CreateInstance calls its maker function and queries the new control for the requested
 * interface. References and server locks on a factory both go into the module's lock count, which
 * CanUnloadNow reads. Registration, class lookup and creation first make sure the application
 * object has started, and fail when it has not.
 */
#include "control/module/ClassFactories.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "compat/com/Registration.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/module/ModuleCounts.h"
#include "control/module/OrpluginApp.h"

using namespace compat::com;

namespace {

CVeranthCtrl* MakeEmbed() {
    return new CVeranthCtrl;
}
CVeranthCtrl* MakeControl() {
    return new CVeranthCtrl_;
}

} // namespace

CVeranthCtrl::CVeranthCtrlFactory::CVeranthCtrlFactory()
    : ControlClassFactory(veranth::kEmbedClassId, u"VeranthControl.VeranthEmbed", 21004, 115, &MakeEmbed) {}

CVeranthCtrl_::CVeranthCtrl_Factory::CVeranthCtrl_Factory()
    : ControlClassFactory(veranth::kControlClassId, u"VeranthControl11.VeranthCtl", 21001, 114,
                          &MakeControl) {}

namespace {

// Made in this order when the module loads: the embedding control's factory, then the main control's.
CVeranthCtrl::CVeranthCtrlFactory gEmbedFactory;
CVeranthCtrl_::CVeranthCtrl_Factory gControlFactory;
// The registration loops run to kClassFactoryCount, so that constant must match the number of
// entries here.
ControlClassFactory* const gFactories[] = {&gEmbedFactory, &gControlFactory};

} // namespace

HRESULT ControlClassFactory::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// refs_ starts at 1 and nothing here deletes at 0, so the count is only reported; the module lock
// is what a host's reference really holds.
ULONG ControlClassFactory::AddRef() {
    veranth::LockModule();
    return ++refs_;
}

ULONG ControlClassFactory::Release() {
    veranth::UnlockModule();
    return --refs_;
}

HRESULT ControlClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!OrpluginApp::Get().EnsureInitialized()) return E_UNEXPECTED;
    CVeranthCtrl* control = maker_();
    // This temporary reference keeps the control alive through the query; on success the caller's
    // own reference is what remains after the Release.
    control->AddRef();
    const HRESULT hr = control->QueryInterface(iid, out);
    control->Release(); // a failed query destroys the control again
    return hr;
}

HRESULT ControlClassFactory::LockServer(bool lock) {
    if (lock)
        veranth::LockModule();
    else
        veranth::UnlockModule();
    return S_OK;
}

bool ControlClassFactory::UpdateRegistry(bool registering) const {
    if (!registering) return Succeeded(UnregisterClassEntry(clsid_, progId_));
    ClassRegistration entry;
    entry.clsid = clsid_;
    entry.progId = progId_;
    // A missing string resource gives an empty user type name and does not fail the registration.
    entry.userType = compat::res::LoadString(userTypeId_).value_or(u"");
    entry.modulePath = veranth::ModulePath();
    entry.toolboxBitmap = toolboxBitmap_;
    entry.threadingModel = u"Apartment";
    entry.miscStatus = CVeranthCtrl::kMiscStatus;
    entry.libid = veranth::kLibraryId;
    entry.libMajor = veranth::kLibraryMajor;
    entry.libMinor = veranth::kLibraryMinor;
    return Succeeded(RegisterClassEntry(entry));
}

namespace veranth {

ControlClassFactory* const* ClassFactories() {
    return gFactories;
}

// Asks the dynamic loader which file contains RegisterServer, then resolves symbolic links; if
// resolving fails, the loader's own name is used, and if the lookup fails the path is empty.
std::u16string ModulePath() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&RegisterServer), &info) || !info.dli_fname) return {};
    char resolved[4096];
    const char* path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    return compat::text::FromUtf8(path);
}

HRESULT RegisterServer() {
    if (!OrpluginApp::Get().EnsureInitialized()) return E_UNEXPECTED;
    const TypeLibRegistration library{kLibraryId, kLibraryMajor, kLibraryMinor, u"VeranthControl11",
                                      ModulePath()};
    // The type library goes first, so its failure is reported before either class entry is
    // touched.
    if (Failed(RegisterTypeLibrary(library))) return SELFREG_E_TYPELIB;
    for (int i = 0; i < kClassFactoryCount; ++i)
        if (!gFactories[i]->UpdateRegistry(true)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterServer() {
    if (Failed(UnregisterTypeLibrary(kLibraryId, kLibraryMajor, kLibraryMinor))) return SELFREG_E_TYPELIB;
    for (int i = 0; i < kClassFactoryCount; ++i)
        if (!gFactories[i]->UpdateRegistry(false)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!OrpluginApp::Get().EnsureInitialized()) return CO_E_ERRORINDLL;
    // The factory's QueryInterface takes the reference for the caller, which also locks the
    // module.
    for (ControlClassFactory* factory : gFactories)
        if (factory->ClassId() == clsid) return factory->QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
    return CanUnloadModule() ? S_OK : S_FALSE;
}

} // namespace veranth
