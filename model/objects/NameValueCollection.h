// Typed named values: one value of one of twelve types (eleven scalars and text) kept under a name, and the
// ordered, owning collection of them that groups and fragments carry for the data items of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects/PropertyValueText.h"

class INameValue {
public:
    explicit INameValue(std::int32_t typeCode) : type(typeCode) {}
    INameValue(const INameValue&) = delete;
    INameValue& operator=(const INameValue&) = delete;
    virtual ~INameValue() = default;

    // The value as text. With a printf format (numeric types only) the number is formatted locale-free;
    // without one integers are decimal and reals have six significant digits. Bool gives "true" or
    // "false", Char and UChar a one-character text, String the text itself.
    virtual std::string ToString(const char* format = nullptr) const = 0;
    // Sets the value from text; false leaves the value unchanged.
    virtual bool FromString(const std::string& text) = 0;
    // The ten numeric types write their value as a double and answer true; the others answer false.
    virtual bool ToDouble(double& out) const = 0;
    virtual std::unique_ptr<INameValue> Clone() const = 0;
    // Address of the stored value, to be read as the type that `type` names.
    virtual void* GetValuePtr() = 0;
    virtual const void* GetValuePtr() const = 0;

    std::int32_t GetType() const { return type; }

    const std::int32_t type;
};

// One instantiation per value type (the twelve types above, explicitly instantiated in the .cpp).
template <class T> class NameValue : public INameValue {
public:
    NameValue() : INameValue(NameValueTypeOf<T>::code), value() {}
    explicit NameValue(T v) : INameValue(NameValueTypeOf<T>::code), value(std::move(v)) {}

    std::string ToString(const char* format = nullptr) const override;
    bool FromString(const std::string& text) override;
    bool ToDouble(double& out) const override;
    std::unique_ptr<INameValue> Clone() const override { return std::make_unique<NameValue<T>>(value); }
    void* GetValuePtr() override { return &value; }
    const void* GetValuePtr() const override { return &value; }

    T value;
};

extern template class NameValue<bool>;
extern template class NameValue<char>;
extern template class NameValue<std::int16_t>;
extern template class NameValue<std::int32_t>;
extern template class NameValue<std::int64_t>;
extern template class NameValue<unsigned char>;
extern template class NameValue<std::uint16_t>;
extern template class NameValue<std::uint32_t>;
extern template class NameValue<std::uint64_t>;
extern template class NameValue<float>;
extern template class NameValue<double>;
extern template class NameValue<std::string>;

// Ordered list of (name, owned value). Names are unique and compared byte for byte; entries keep the order
// in which their names were first stored. Not copyable: a copied group starts with an empty collection.
class NameValueCollection {
public:
    struct Entry {
        std::string name;
        std::unique_ptr<INameValue> value;
    };

    NameValueCollection() = default;
    NameValueCollection(const NameValueCollection&) = delete;
    NameValueCollection& operator=(const NameValueCollection&) = delete;
    // Destroys every value, then the entries.
    virtual ~NameValueCollection();

    // Index of the entry with that name, or -1.
    int Find(std::string_view name) const;
    // The value stored under the name, or null.
    INameValue* GetValue(std::string_view name) const;
    bool IsEmpty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    const Entry& At(std::size_t i) const { return m_entries[i]; }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

    // Takes the value. A new name is appended and the value returned. For an existing name: with replace
    // the old value is destroyed and the new one takes its place (returned); without, the given value is
    // destroyed and null returned. A null value stores nothing.
    INameValue* Set(const std::string& name, std::unique_ptr<INameValue> value, bool replace);
    // Makes a value of the type code from text by the lenient rules (never fails for a known code) and
    // stores it through Set; an unknown code stores nothing and returns null.
    INameValue* SetFromText(const std::string& name, std::int32_t typeCode, const std::string& text,
                            bool replace);
    // Stores a String value holding the text through Set.
    INameValue* SetText(const std::string& name, const std::string& text, bool replace);
    // Destroys every entry.
    void Clear();

private:
    std::vector<Entry> m_entries;
};

// A new value of the type code made from text by the lenient rules of SetFromText: Bool is true only for
// the text "true"; Char and UChar take the first character (0 for empty text); Short, Int and UShort parse
// a 32-bit integer (0 when unreadable) narrowed to their width; UInt, Long and ULong parse the leading
// integer at 64-bit width (0 when unreadable or outside the 64-bit range), UInt keeping the low 32 bits;
// Float and Double parse a real (0 when unreadable); String takes the text. Null for an unknown code.
std::unique_ptr<INameValue> MakeNameValueFromText(std::int32_t typeCode, const std::string& text);
