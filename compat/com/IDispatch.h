// The automation interface: members found by name through their dispatch identifiers and invoked with
// arguments in automation values (compat/com/Variant.h).
#pragma once

#include <cstdint>
#include <string>

#include "compat/com/Unknown.h"

namespace compat::com {

struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;

using DISPID = std::int32_t;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invoke flags.
constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr IID IID_IDispatch = MakeGuid("ae994696-c948-42f9-b56d-72f42585c018");

class IDispatch : public IUnknown {
public:
    // The number of type descriptions the object offers (0 or 1).
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    // The identifiers of `count` names; names compare without regard to case. An unknown name gives
    // DISPID_UNKNOWN in its slot and DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) = 0;
    // Runs member `id`. The arguments stand in `params` last first, as the platform passes them; a property
    // put carries the new value first with the named argument DISPID_PROPERTYPUT. On DISP_E_EXCEPTION the
    // object fills `exception` when it is given; on an argument error `argError` names the argument.
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, DISPPARAMS& params, VARIANT* result,
                           EXCEPINFO* exception, std::uint32_t* argError) = 0;
};

} // namespace compat::com
