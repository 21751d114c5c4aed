// Automation values: BSTR text, VARIANT values, arrays of bytes, the argument block of a dispatch call and
// the description of an automation error. Type tags and status values use the platform's numbering, so
// values that cross the interface keep their meaning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/HResult.h"
#include "compat/com/IDispatch.h"

namespace compat::com {

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

// Automation text: UTF-16. An empty string also stands for the null text.
using BSTR = std::u16string;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12; // only with VT_BYREF: a reference to another VARIANT
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct SAFEARRAYBOUND {
    std::uint32_t elements = 0;
    std::int32_t lowerBound = 0;
};

// An array of automation values. Only byte elements (VT_UI1) are held here: `data` has one byte per
// element, the first dimension varying fastest.
struct SAFEARRAY {
    VARTYPE elementType = VT_UI1;
    std::vector<SAFEARRAYBOUND> bounds; // one per dimension
    std::vector<std::uint8_t> data;
};

// A one-dimensional byte array with lower bound 0 holding `bytes`.
SAFEARRAY MakeByteArray(const std::string& bytes);
// The element at `index` of a one-dimensional byte array; DISP_E_BADINDEX outside its bounds,
// DISP_E_BADVARTYPE for other element types and E_INVALIDARG for other dimension counts.
HRESULT GetByteElement(const SAFEARRAY& array, std::int32_t index, std::uint8_t& out);

// A tagged automation value. `vt` says which member holds the value; with VT_BYREF the matching reference
// member points at a value owned elsewhere (VT_I4 and VT_ERROR share `intRef`). A VARIANT holding an object
// holds one reference to it; copying the VARIANT takes another.
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    std::int32_t intValue = 0;  // VT_I4
    HRESULT errorValue = 0;     // VT_ERROR
    double doubleValue = 0.0;   // VT_R8
    VARIANT_BOOL boolValue = 0; // VT_BOOL
    BSTR text;                  // VT_BSTR
    ComPtr<IDispatch> dispatch; // VT_DISPATCH (may be null: Nothing)
    SAFEARRAY array;            // VT_ARRAY | VT_UI1

    std::int32_t* intRef = nullptr; // VT_BYREF | VT_I4, VT_BYREF | VT_ERROR
    BSTR* textRef = nullptr;        // VT_BYREF | VT_BSTR
    VARIANT* variantRef = nullptr;  // VT_BYREF | VT_VARIANT
    SAFEARRAY* arrayRef = nullptr;  // VT_BYREF | VT_ARRAY | VT_UI1
};

VARIANT MakeIntVariant(std::int32_t value);
VARIANT MakeDoubleVariant(double value);
VARIANT MakeBoolVariant(bool value);
VARIANT MakeTextVariant(BSTR value);
VARIANT MakeErrorVariant(HRESULT value);
VARIANT MakeDispatchVariant(IDispatch* object);  // takes a reference of its own; null is Nothing
VARIANT AdoptDispatchVariant(IDispatch* object); // takes over the caller's reference
VARIANT MakeArrayVariant(SAFEARRAY array);
VARIANT MakeMissingVariant(); // an omitted optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND
VARIANT MakeRefVariant(std::int32_t* value, VARTYPE type = VT_I4); // type VT_I4 or VT_ERROR
VARIANT MakeRefVariant(BSTR* value);
VARIANT MakeRefVariant(VARIANT* value);
VARIANT MakeRefVariant(SAFEARRAY* value);

bool IsMissing(const VARIANT& value);

// Copies `from` into `to` so that `to` holds a value of its own, following a reference: a reference to a
// VARIANT copies that VARIANT, following its own reference to a value once more. Fails with E_INVALIDARG for
// a null reference or a reference to a reference to a VARIANT, and DISP_E_BADVARTYPE for a type tag this
// layer does not hold; `to` is unchanged then.
HRESULT CopyIndirect(const VARIANT& from, VARIANT& to);

// Converts a value (following references) to `type` (VT_EMPTY, VT_I4, VT_R8, VT_BOOL, VT_BSTR or
// VT_DISPATCH), as the platform coerces arguments: numbers round half to even into integers, texts are read
// in the "C" form with blanks around them allowed ("True" and "False" for booleans, any case), booleans
// become -1 and 0, and texts of numbers and booleans are written back in the same forms. Fails with
// DISP_E_TYPEMISMATCH when the value has no such form, DISP_E_OVERFLOW when the number does not fit (a
// non-finite number never fits an integer), or CopyIndirect's errors; `to` is unchanged then.
HRESULT ChangeType(const VARIANT& from, VARTYPE type, VARIANT& to);

// The argument block of a dispatch call: `args` last argument first, `named` the identifiers of the named
// arguments (they stand first in `args`).
struct DISPPARAMS {
    std::vector<VARIANT> args;
    std::vector<DISPID> named;
};

// What an automation error reports to its caller.
struct EXCEPINFO {
    std::uint16_t code = 0;
    std::u16string source;
    std::u16string description;
    HRESULT scode = 0;
};

} // namespace compat::com
