// Named per-atom value columns of a model (force-field types and charges of a typer, computed energies,
// values read from files). A column holds at most one value per atom, keyed by the atom's identity, under a
// name and a source (who computed the values); a column whose values are only valid for the current
// structure says so, so that the model can drop it when the structure changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/PropertyValueText.h"

template <class Key> class IAtomProperty {
public:
    explicit IAtomProperty(std::int32_t type) : valueType(type) {}
    IAtomProperty(const IAtomProperty&) = delete;
    IAtomProperty& operator=(const IAtomProperty&) = delete;

    // The atom's value as text (empty when the atom holds none); the format is a printf format for the
    // numeric types and is ignored by the others.
    virtual std::string GetValueText(Key atom, const char* format = nullptr) const = 0;
    // Parses the text into the column's type and stores it; false when the text does not parse (nothing
    // changes) or when the atom already held that value.
    virtual bool SetValueText(Key atom, const std::string& text) = 0;
    // Numeric columns write the atom's value and answer true; Bool, Char, UChar and String columns, and
    // atoms without a value, answer false and write nothing.
    virtual bool GetNumericValue(Key atom, double* out) const = 0;
    virtual void ClearValues() = 0;
    virtual bool HasValue(Key atom) const = 0;
    // Appends every atom that holds a value, in the column's key order.
    virtual void GetAtoms(std::vector<Key>& atoms) const = 0;
    virtual ~IAtomProperty() = default;
    // Drops the atom's value; false when it held none. The model calls it for every atom it deletes, so that
    // no value outlives its atom (a later atom at the same address would inherit it).
    virtual bool RemoveValue(Key atom) = 0;

    std::string GetName() const { return name; }
    std::string GetSource() const { return source; }

    std::string name;
    std::string source;
    bool modelDependent = false;
    const std::int32_t valueType;
};

// One class per value type: bool, char, std::int16_t, std::int32_t, std::int64_t, unsigned char,
// std::uint16_t, std::uint32_t, std::uint64_t, float, double, std::string.
template <class Key, class T> class AtomProperty final : public IAtomProperty<Key> {
public:
    AtomProperty() : IAtomProperty<Key>(NameValueTypeOf<T>::code) {}

    std::string GetValueText(Key atom, const char* format = nullptr) const override {
        auto it = values.find(atom);
        return it == values.end() ? std::string() : PropertyValueToText(it->second, format);
    }
    bool SetValueText(Key atom, const std::string& text) override {
        T value{};
        return PropertyValueFromText(text, value) && Set(atom, value);
    }
    bool GetNumericValue(Key atom, double* out) const override {
        if constexpr (kIsNumericValueType<T>) {
            auto it = values.find(atom);
            if (it == values.end()) return false;
            if (out) *out = static_cast<double>(it->second);
            return true;
        } else {
            (void)atom;
            (void)out;
            return false;
        }
    }
    void ClearValues() override { values.clear(); }
    bool HasValue(Key atom) const override { return values.count(atom) != 0; }
    void GetAtoms(std::vector<Key>& atoms) const override {
        for (const auto& entry : values)
            atoms.push_back(entry.first);
    }
    bool RemoveValue(Key atom) override { return values.erase(atom) != 0; }

    // Stores the value; false, changing nothing, when the atom already holds an equal one.
    bool Set(Key atom, const T& value) {
        auto [it, added] = values.try_emplace(atom, value);
        if (added) return true;
        if (it->second == value) return false;
        it->second = value;
        return true;
    }
    // The atom's value; the atom must hold one.
    const T& Get(Key atom) const { return values.at(atom); }

    std::map<Key, T> values;
};

// An empty column of the type code, or null for a code outside 1 to 12.
template <class Key> std::unique_ptr<IAtomProperty<Key>> MakeAtomPropertyColumn(std::int32_t valueType) {
    switch (valueType) {
    case kNameValueBool:
        return std::make_unique<AtomProperty<Key, bool>>();
    case kNameValueChar:
        return std::make_unique<AtomProperty<Key, char>>();
    case kNameValueShort:
        return std::make_unique<AtomProperty<Key, std::int16_t>>();
    case kNameValueInt:
        return std::make_unique<AtomProperty<Key, std::int32_t>>();
    case kNameValueLong:
        return std::make_unique<AtomProperty<Key, std::int64_t>>();
    case kNameValueUChar:
        return std::make_unique<AtomProperty<Key, unsigned char>>();
    case kNameValueUShort:
        return std::make_unique<AtomProperty<Key, std::uint16_t>>();
    case kNameValueUInt:
        return std::make_unique<AtomProperty<Key, std::uint32_t>>();
    case kNameValueULong:
        return std::make_unique<AtomProperty<Key, std::uint64_t>>();
    case kNameValueFloat:
        return std::make_unique<AtomProperty<Key, float>>();
    case kNameValueDouble:
        return std::make_unique<AtomProperty<Key, double>>();
    case kNameValueString:
        return std::make_unique<AtomProperty<Key, std::string>>();
    default:
        return nullptr;
    }
}

// The owned columns, in creation order.
template <class Key> class AtomProperties {
public:
    using Column = IAtomProperty<Key>;

    AtomProperties() = default;
    AtomProperties(const AtomProperties&) = delete;
    AtomProperties& operator=(const AtomProperties&) = delete;

    int GetNumProperties() const { return static_cast<int>(columns_.size()); }
    // Null for an index outside the list.
    const Column* GetPropertyAt(int index) const {
        return InRange(index) ? columns_[Slot(index)].get() : nullptr;
    }
    Column* GetPropertyAt(int index) { return InRange(index) ? columns_[Slot(index)].get() : nullptr; }

    // The first column whose name and source both equal the given texts exactly; null when none.
    Column* FindProperty(const std::string& name, const std::string& source) const {
        for (const auto& column : columns_)
            if (column->name == name && column->source == source) return column.get();
        return nullptr;
    }
    // Appends an empty column of the type code (empty name and source); null, adding nothing, for a code
    // outside 1 to 12.
    Column* CreateProperty(std::int32_t valueType) {
        std::unique_ptr<Column> column = MakeAtomPropertyColumn<Key>(valueType);
        if (!column) return nullptr;
        columns_.push_back(std::move(column));
        return columns_.back().get();
    }
    // Replaces the column of that name and source, if any, by a new empty one of the type code. For an
    // unknown code the old column is gone all the same and the result is null.
    Column* AddProperty(std::int32_t valueType, const std::string& name, const std::string& source) {
        if (Column* old = FindProperty(name, source)) RemoveProperty(old);
        Column* column = CreateProperty(valueType);
        if (column) {
            column->name = name;
            column->source = source;
        }
        return column;
    }
    // Takes the column out of the list (the later ones move up) and destroys it with its values; false for a
    // column that is not in the list.
    bool RemoveProperty(const Column* column) {
        for (auto it = columns_.begin(); it != columns_.end(); ++it) {
            if (it->get() != column) continue;
            columns_.erase(it);
            return true;
        }
        return false;
    }
    // Drops the atom's value in every column.
    void RemoveAtomValues(Key atom) {
        for (const auto& column : columns_)
            column->RemoveValue(atom);
    }
    void Clear() { columns_.clear(); }

private:
    bool InRange(int index) const { return index >= 0 && index < GetNumProperties(); }
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

    std::vector<std::unique_ptr<Column>> columns_;
};
