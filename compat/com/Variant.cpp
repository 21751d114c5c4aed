/*
 * Builds tagged automation values, resolves by-reference ones into values of their own, and
 * converts them between the supported types. The Make functions set the tag together with the
 * member it selects, and the other functions rely on that pairing. ChangeType first passes its
 * input through CopyIndirect, so its conversion switch deals with plain values and has no
 * by-reference cases. Failures come back as HRESULTs, and the output is assigned only once the
 * result is known.
 */
#include "compat/com/Variant.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace compat::com {

SAFEARRAY MakeByteArray(const std::string& bytes) {
    SAFEARRAY array;
    array.elementType = VT_UI1;
    array.bounds.push_back({static_cast<std::uint32_t>(bytes.size()), 0});
    array.data.assign(bytes.begin(), bytes.end());
    return array;
}

HRESULT GetByteElement(const SAFEARRAY& array, std::int32_t index, std::uint8_t& out) {
    if (array.elementType != VT_UI1) return DISP_E_BADVARTYPE;
    if (array.bounds.size() != 1) return E_INVALIDARG;
    // The subtraction runs in 64 bits because 32 would overflow: index 2147483647 with lower bound
    // -1 gives 2147483648. With lower bound 5, index 7 reads data[2] and index 4 gives -1, a bad
    // index.
    const std::int64_t offset = static_cast<std::int64_t>(index) - array.bounds[0].lowerBound;
    // The declared element count and the stored bytes are separate public fields that can
    // disagree, so the offset must lie within both before data is read.
    if (offset < 0 || offset >= static_cast<std::int64_t>(array.bounds[0].elements) ||
        offset >= static_cast<std::int64_t>(array.data.size()))
        return DISP_E_BADINDEX;
    out = array.data[static_cast<std::size_t>(offset)];
    return S_OK;
}

VARIANT MakeIntVariant(std::int32_t value) {
    VARIANT v;
    v.vt = VT_I4;
    v.intValue = value;
    return v;
}

VARIANT MakeDoubleVariant(double value) {
    VARIANT v;
    v.vt = VT_R8;
    v.doubleValue = value;
    return v;
}

VARIANT MakeBoolVariant(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    // True is stored as -1, not 1.
    v.boolValue = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT MakeTextVariant(BSTR value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.text = std::move(value);
    return v;
}

VARIANT MakeErrorVariant(HRESULT value) {
    VARIANT v;
    v.vt = VT_ERROR;
    v.errorValue = value;
    return v;
}

VARIANT MakeDispatchVariant(IDispatch* object) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.dispatch = ComPtr<IDispatch>(object);
    return v;
}

VARIANT AdoptDispatchVariant(IDispatch* object) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.dispatch = ComPtr<IDispatch>::Adopt(object);
    return v;
}

VARIANT MakeArrayVariant(SAFEARRAY array) {
    VARIANT v;
    // The tag follows the element type, so a byte array gets 0x2000 | 17 = 0x2011, the combination
    // CopyIndirect accepts.
    v.vt = static_cast<VARTYPE>(VT_ARRAY | array.elementType);
    v.array = std::move(array);
    return v;
}

VARIANT MakeMissingVariant() {
    return MakeErrorVariant(DISP_E_PARAMNOTFOUND);
}

VARIANT MakeRefVariant(std::int32_t* value, VARTYPE type) {
    VARIANT v;
    // A type other than VT_ERROR is tagged as VT_I4. The pointer is stored as it is, so the
    // integer must outlive the VARIANT and its copies.
    v.vt = static_cast<VARTYPE>(VT_BYREF | (type == VT_ERROR ? VT_ERROR : VT_I4));
    v.intRef = value;
    return v;
}

VARIANT MakeRefVariant(BSTR* value) {
    VARIANT v;
    v.vt = VT_BYREF | VT_BSTR;
    v.textRef = value;
    return v;
}

VARIANT MakeRefVariant(VARIANT* value) {
    VARIANT v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.variantRef = value;
    return v;
}

VARIANT MakeRefVariant(SAFEARRAY* value) {
    VARIANT v;
    // The tag is fixed here without reading the array, so a null pointer is accepted at this point
    // and reported by CopyIndirect as E_INVALIDARG.
    v.vt = static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | VT_UI1);
    v.arrayRef = value;
    return v;
}

// Looks at the value's own tag and does not follow references: a by-reference VT_ERROR reads as
// present until CopyIndirect has resolved it.
bool IsMissing(const VARIANT& value) {
    return value.vt == VT_ERROR && value.errorValue == DISP_E_PARAMNOTFOUND;
}

// Each case builds a complete temporary before assigning it, so `to` may be the same VARIANT as
// `from` or the one it refers to.
HRESULT CopyIndirect(const VARIANT& from, VARIANT& to) {
    // Clearing the reference bit leaves the type of the value referred to: 0x4003 becomes 3,
    // VT_I4.
    const VARTYPE type = from.vt & static_cast<VARTYPE>(~VT_BYREF);
    if ((from.vt & VT_BYREF) == 0) {
        switch (type) {
        case VT_EMPTY:
            to = VARIANT{};
            return S_OK;
        case VT_I4:
            to = MakeIntVariant(from.intValue);
            return S_OK;
        case VT_R8:
            to = MakeDoubleVariant(from.doubleValue);
            return S_OK;
        case VT_BOOL:
            // Rebuilding the value from a test against zero normalises it: a stored 1 is copied as
            // -1.
            to = MakeBoolVariant(from.boolValue != 0);
            return S_OK;
        case VT_BSTR:
            to = MakeTextVariant(from.text);
            return S_OK;
        case VT_ERROR:
            to = MakeErrorVariant(from.errorValue);
            return S_OK;
        case VT_DISPATCH:
            to = MakeDispatchVariant(from.dispatch.Get());
            return S_OK;
        case VT_ARRAY | VT_UI1:
            to = MakeArrayVariant(from.array);
            return S_OK;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    switch (type) {
    case VT_I4:
    case VT_ERROR:
        if (!from.intRef) return E_INVALIDARG;
        to = type == VT_I4 ? MakeIntVariant(*from.intRef) : MakeErrorVariant(*from.intRef);
        return S_OK;
    case VT_BSTR:
        if (!from.textRef) return E_INVALIDARG;
        to = MakeTextVariant(*from.textRef);
        return S_OK;
    case VT_ARRAY | VT_UI1:
        if (!from.arrayRef) return E_INVALIDARG;
        to = MakeArrayVariant(*from.arrayRef);
        return S_OK;
    case VT_VARIANT: {
        if (!from.variantRef) return E_INVALIDARG;
        const VARIANT& inner = *from.variantRef;
        // Refusing a second VARIANT reference limits the recursion to one extra call, so two
        // VARIANTs that refer to each other cannot loop. An inner reference to an integer or text
        // still passes and is resolved by that call.
        if (inner.vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
        return CopyIndirect(inner, to);
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only the letters A to Z of `text`, so `word` must already be lower case: 'T' (84) becomes
// 't' (116) and matches "true".
bool EqualsNoCase(std::u16string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

// A finite number written in the "C" form, blanks around it allowed.
bool ParseNumber(std::u16string_view text, double& out) {
    text = TrimBlanks(text);
    // std::from_chars does not accept a leading plus sign, so it is dropped first; "+5" is parsed
    // as "5".
    if (!text.empty() && text.front() == u'+') text.remove_prefix(1);
    if (text.empty() || text.size() > 400) return false;
    std::string narrow;
    for (char16_t c : text) {
        if (c >= 0x80) return false;
        narrow += static_cast<char>(c);
    }
    // Only digits, one sign, a point and an exponent: no "inf", "nan" or hexadecimal forms.
    for (char c : narrow)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    double value = 0;
    const char* end = narrow.data() + narrow.size();
    // from_chars ignores the program's locale, so the decimal separator is a point everywhere.
    // Requiring ptr to reach the end rejects trailing characters, as in "12e" or "1.2.3".
    auto [ptr, ec] = std::from_chars(narrow.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

HRESULT DoubleToInt(double value, std::int32_t& out) {
    if (!std::isfinite(value)) return DISP_E_OVERFLOW;
    const double rounded = std::nearbyint(value); // the default rounding: half to even
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and fits, while
    // 2147483647.5 becomes 2147483648 and overflows. The test must precede the cast, which is
    // undefined for a value out of range.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return DISP_E_OVERFLOW;
    out = static_cast<std::int32_t>(rounded);
    return S_OK;
}

std::u16string DoubleToText(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 gives "0.1".
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return u"0";
    return std::u16string(buffer, ptr);
}

std::u16string IntToText(std::int32_t value) {
    char buffer[16];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::u16string(buffer, ptr);
}

} // namespace

HRESULT ChangeType(const VARIANT& from, VARTYPE type, VARIANT& to) {
    VARIANT value;
    // Working on a private copy keeps `to` untouched when a later step fails, and lets the caller
    // convert a VARIANT in place.
    if (const HRESULT hr = CopyIndirect(from, value); Failed(hr)) return hr;
    if (type == VT_EMPTY) {
        to = VARIANT{};
        return S_OK;
    }
    // A value that already has the wanted type is moved across unchanged, so text asked for as
    // VT_BSTR keeps its surrounding blanks. This is also the one way to get an object out as
    // VT_DISPATCH.
    if (value.vt == type) {
        to = std::move(value);
        return S_OK;
    }
    switch (value.vt) {
    // An empty value turns into the zero, false or empty text of the wanted type; empty text, in
    // contrast, fails to convert to a number.
    case VT_EMPTY:
        switch (type) {
        case VT_I4:
            to = MakeIntVariant(0);
            return S_OK;
        case VT_R8:
            to = MakeDoubleVariant(0);
            return S_OK;
        case VT_BOOL:
            to = MakeBoolVariant(false);
            return S_OK;
        case VT_BSTR:
            to = MakeTextVariant(u"");
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    case VT_I4:
        switch (type) {
        case VT_R8:
            to = MakeDoubleVariant(value.intValue);
            return S_OK;
        case VT_BOOL:
            to = MakeBoolVariant(value.intValue != 0);
            return S_OK;
        case VT_BSTR:
            to = MakeTextVariant(IntToText(value.intValue));
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    case VT_R8:
        switch (type) {
        case VT_I4: {
            std::int32_t n = 0;
            if (const HRESULT hr = DoubleToInt(value.doubleValue, n); Failed(hr)) return hr;
            to = MakeIntVariant(n);
            return S_OK;
        }
        case VT_BOOL:
            to = MakeBoolVariant(value.doubleValue != 0);
            return S_OK;
        case VT_BSTR:
            to = MakeTextVariant(DoubleToText(value.doubleValue));
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    case VT_BOOL:
        switch (type) {
        case VT_I4:
            // Follows the stored form of true, so it converts to the integer -1.
            to = MakeIntVariant(value.boolValue ? -1 : 0);
            return S_OK;
        case VT_R8:
            to = MakeDoubleVariant(value.boolValue ? -1 : 0);
            return S_OK;
        case VT_BSTR:
            to = MakeTextVariant(value.boolValue ? u"True" : u"False");
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    case VT_BSTR: {
        const std::u16string_view text = TrimBlanks(value.text);
        // The words are tried first; other text falls through to the number parser, so "-2" is
        // true and "0.0" is false.
        if (type == VT_BOOL) {
            if (EqualsNoCase(text, "true")) {
                to = MakeBoolVariant(true);
                return S_OK;
            }
            if (EqualsNoCase(text, "false")) {
                to = MakeBoolVariant(false);
                return S_OK;
            }
        }
        double number = 0;
        if (type != VT_I4 && type != VT_R8 && type != VT_BOOL) return DISP_E_TYPEMISMATCH;
        if (!ParseNumber(text, number)) return DISP_E_TYPEMISMATCH;
        if (type == VT_R8) {
            to = MakeDoubleVariant(number);
        } else if (type == VT_BOOL) {
            to = MakeBoolVariant(number != 0);
        } else {
            // Text reaches an integer by way of a double and gets the same rounding and range
            // check: "2.5" gives 2, "3.5" gives 4 and "3000000000" overflows.
            std::int32_t n = 0;
            if (const HRESULT hr = DoubleToInt(number, n); Failed(hr)) return hr;
            to = MakeIntVariant(n);
        }
        return S_OK;
    }
    // Errors, objects and arrays convert to no other type except VT_EMPTY, which was handled
    // above.
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace compat::com
