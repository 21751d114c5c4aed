// The entry points of libveranthctl.so, with C linkage, as a host finds them.
#include "control/module/ClassFactories.h"

using compat::com::CLSID;
using compat::com::HRESULT;
using compat::com::IID;

extern "C" {

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return veranth::RegisterServer();
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return veranth::UnregisterServer();
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** out) {
    return veranth::GetClassObject(clsid, iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return veranth::CanUnloadNow();
}

} // extern "C"
