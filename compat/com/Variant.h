// Automation values: BSTR text and VARIANT values as the automation interface hands them over.
// Type tags and status values use the platform's numbering, so values that cross the interface keep their meaning.
#pragma once

#include <cstdint>
#include <string>

namespace compat::com {

using HRESULT = std::int32_t;
using VARTYPE = std::uint16_t;

// Automation text: UTF-16. An empty string also stands for the null text.
using BSTR = std::u16string;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_VARIANT = 12;  // only with VT_BYREF: a reference to another VARIANT
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

constexpr HRESULT S_OK = 0;
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// A tagged automation value. `vt` says which member holds the value; with VT_BYREF the matching reference
// member points at a value owned elsewhere (VT_I4 and VT_ERROR share `intRef`).
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    std::int32_t intValue = 0;  // VT_I4
    HRESULT errorValue = 0;     // VT_ERROR
    BSTR text;                  // VT_BSTR

    std::int32_t* intRef = nullptr;  // VT_BYREF | VT_I4, VT_BYREF | VT_ERROR
    BSTR* textRef = nullptr;         // VT_BYREF | VT_BSTR
    VARIANT* variantRef = nullptr;   // VT_BYREF | VT_VARIANT
};

VARIANT MakeIntVariant(std::int32_t value);
VARIANT MakeTextVariant(BSTR value);
VARIANT MakeErrorVariant(HRESULT value);
VARIANT MakeMissingVariant();  // an omitted optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND
VARIANT MakeRefVariant(std::int32_t* value, VARTYPE type = VT_I4);  // type VT_I4 or VT_ERROR
VARIANT MakeRefVariant(BSTR* value);
VARIANT MakeRefVariant(VARIANT* value);

// Copies `from` into `to` so that `to` holds a value of its own, following a reference: a reference to a
// VARIANT copies that VARIANT, following its own reference to a value once more. Fails with E_INVALIDARG for
// a null reference or a reference to a reference to a VARIANT, and DISP_E_BADVARTYPE for a type tag this
// layer does not hold; `to` is unchanged then.
HRESULT CopyIndirect(const VARIANT& from, VARIANT& to);

}  // namespace compat::com
