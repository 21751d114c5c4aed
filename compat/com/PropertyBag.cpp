#include "compat/com/PropertyBag.h"

#include "compat/com/TypeInfo.h"

namespace compat::com {

ComPtr<PropertyBag> PropertyBag::Create() {
    return ComPtr<PropertyBag>::Adopt(new PropertyBag);
}

HRESULT PropertyBag::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG PropertyBag::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

const VARIANT* PropertyBag::Find(std::u16string_view name) const {
    for (const Entry& e : entries_)
        if (SameMemberName(e.name, name)) return &e.value;
    return nullptr;
}

HRESULT PropertyBag::Read(std::u16string_view name, VARIANT& value) {
    const VARIANT* stored = Find(name);
    if (!stored) return E_PROPERTY_NOT_FOUND;
    if (value.vt == VT_EMPTY) return CopyIndirect(*stored, value);
    VARIANT converted;
    if (const HRESULT hr = ChangeType(*stored, value.vt, converted); Failed(hr)) return hr;
    value = std::move(converted);
    return S_OK;
}

HRESULT PropertyBag::Write(std::u16string_view name, const VARIANT& value) {
    VARIANT copy;
    if (const HRESULT hr = CopyIndirect(value, copy); Failed(hr)) return hr;
    for (Entry& e : entries_) {
        if (SameMemberName(e.name, name)) {
            e.value = std::move(copy);
            return S_OK;
        }
    }
    entries_.push_back({std::u16string(name), std::move(copy)});
    return S_OK;
}

} // namespace compat::com
