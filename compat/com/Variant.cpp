#include "compat/com/Variant.h"

#include <utility>

namespace compat::com {

VARIANT MakeIntVariant(std::int32_t value) {
    VARIANT v;
    v.vt = VT_I4;
    v.intValue = value;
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

VARIANT MakeMissingVariant() { return MakeErrorVariant(DISP_E_PARAMNOTFOUND); }

VARIANT MakeRefVariant(std::int32_t* value, VARTYPE type) {
    VARIANT v;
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

HRESULT CopyIndirect(const VARIANT& from, VARIANT& to) {
    const VARTYPE type = from.vt & static_cast<VARTYPE>(~VT_BYREF);
    if ((from.vt & VT_BYREF) == 0) {
        switch (type) {
            case VT_EMPTY: to = VARIANT{}; return S_OK;
            case VT_I4: to = MakeIntVariant(from.intValue); return S_OK;
            case VT_BSTR: to = MakeTextVariant(from.text); return S_OK;
            case VT_ERROR: to = MakeErrorVariant(from.errorValue); return S_OK;
            default: return DISP_E_BADVARTYPE;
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
        case VT_VARIANT: {
            if (!from.variantRef) return E_INVALIDARG;
            const VARIANT& inner = *from.variantRef;
            if (inner.vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
            return CopyIndirect(inner, to);
        }
        default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace compat::com
