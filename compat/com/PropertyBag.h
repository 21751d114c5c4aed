// Property bags: named values through which a host hands an object its saved properties (the <param> keys
// of a page) and takes them back, and the interface of objects that load and save through one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compat/com/Unknown.h"
#include "compat/com/Variant.h"

namespace compat::com {

inline constexpr IID IID_IPropertyBag = MakeGuid("6dddc025-0c8f-49d6-b8f8-b025a373f55a");
inline constexpr IID IID_IPersistPropertyBag = MakeGuid("b574d227-a742-495a-a174-27d0ffe25398");

class IPropertyBag : public IUnknown {
public:
    // Reads the value of `name` (compared without regard to case). When `value` comes in holding a type
    // other than VT_EMPTY, the stored value is converted to that type. E_PROPERTY_NOT_FOUND when the bag has
    // no such name, the conversion's error when it cannot be converted; `value` is unchanged then.
    virtual HRESULT Read(std::u16string_view name, VARIANT& value) = 0;
    virtual HRESULT Write(std::u16string_view name, const VARIANT& value) = 0;
};

class IPersistPropertyBag : public IUnknown {
public:
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    // A new object with nothing to load: its defaults stand.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag) = 0;
    virtual HRESULT Save(IPropertyBag* bag, bool clearDirty, bool saveAllProperties) = 0;
};

// A property bag in memory, keeping its names in the order they were first written.
class PropertyBag : public IPropertyBag {
public:
    // Made with one reference, which the caller holds.
    static ComPtr<PropertyBag> Create();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT Read(std::u16string_view name, VARIANT& value) override;
    HRESULT Write(std::u16string_view name, const VARIANT& value) override;

    struct Entry {
        std::u16string name;
        VARIANT value;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    // The stored value of `name`, or null.
    const VARIANT* Find(std::u16string_view name) const;

private:
    PropertyBag() = default;
    ~PropertyBag() override = default;
    ULONG refs_ = 1;
    std::vector<Entry> entries_;
    // Each name in upper case, as member names compare, to its place in entries_: a page with many keys
    // costs the same per key as one with few.
    std::unordered_map<std::u16string, std::size_t> index_;
};

} // namespace compat::com
