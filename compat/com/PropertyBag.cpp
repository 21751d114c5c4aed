/*
 * Keeps named values in a list in first-written order, with an index from each upper-cased name to
 * its place in that list. Write stores a copy under the folded name, and Read and Find fold the
 * same way, so "Url" and "URL" reach one entry. Entries are never removed, which keeps the indexed
 * places valid.
 */
#include "compat/com/PropertyBag.h"

namespace compat::com {

namespace {

// The key under which SameMemberName's equal names meet: ASCII letters in upper case.
std::u16string FoldedName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return folded;
}

} // namespace

ComPtr<PropertyBag> PropertyBag::Create() {
    // The object's count starts at 1, so Adopt takes that reference over; the pointer constructor
    // would add a second one that nobody releases.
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
    const auto found = index_.find(FoldedName(name));
    return found == index_.end() ? nullptr : &entries_[found->second].value;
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
    std::u16string key = FoldedName(name);
    if (const auto found = index_.find(key); found != index_.end()) {
        entries_[found->second].value = std::move(copy);
        return S_OK;
    }
    // A rewrite keeps the first spelling and place, while a new entry may move the whole list, so
    // a pointer from Find must not be kept across a Write.
    entries_.push_back({std::u16string(name), std::move(copy)});
    index_.emplace(std::move(key), entries_.size() - 1);
    return S_OK;
}

} // namespace compat::com
