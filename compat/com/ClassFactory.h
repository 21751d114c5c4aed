// Class factories and the entry points of an in-process server module, as a host finds them in the
// module's exports.
#pragma once

#include "compat/com/Unknown.h"

namespace compat::com {

inline constexpr IID IID_IClassFactory = MakeGuid("e2455e77-d41e-4a0c-b0b7-9b5dd1a544da");

class IClassFactory : public IUnknown {
public:
    // Makes a new object and answers its interface `iid`; aggregation (a non-null `outer`) is refused with
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    // Keeps the module loaded while locked, whether or not objects live.
    virtual HRESULT LockServer(bool lock) = 0;
};

// The exported entry points of a server module, with C linkage.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

} // namespace compat::com
