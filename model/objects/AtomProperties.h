// Named per-atom value tables of a model (computed charges, energies, user values). Each column says
// whether its values depend on the geometry, so that a geometry change can drop the columns it made stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AtomPropertyBase {
public:
    AtomPropertyBase(std::string name, bool dependsOnGeometry)
        : name_(std::move(name)), dependsOnGeometry_(dependsOnGeometry) {}
    virtual ~AtomPropertyBase() = default;

    const std::string& GetName() const { return name_; }
    bool DependsOnGeometry() const { return dependsOnGeometry_; }

private:
    std::string name_;
    bool dependsOnGeometry_;
};

// One column: a value of type T per key (an atom).
template <class Key, class T> class AtomProperty : public AtomPropertyBase {
public:
    using AtomPropertyBase::AtomPropertyBase;

    void Set(Key key, const T& value) { values_[key] = value; }
    const T* Get(Key key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    std::size_t Size() const { return values_.size(); }

private:
    std::map<Key, T> values_;
};

// The list of columns, in the order they were added.
template <class Key> class AtomProperties {
public:
    template <class T> AtomProperty<Key, T>& Add(std::string name, bool dependsOnGeometry) {
        auto column = std::make_unique<AtomProperty<Key, T>>(std::move(name), dependsOnGeometry);
        AtomProperty<Key, T>& ref = *column;
        columns_.push_back(std::move(column));
        return ref;
    }
    std::size_t Count() const { return columns_.size(); }
    AtomPropertyBase* At(std::size_t i) const { return i < columns_.size() ? columns_[i].get() : nullptr; }
    AtomPropertyBase* Find(const std::string& name) const {
        for (const auto& c : columns_)
            if (c->GetName() == name) return c.get();
        return nullptr;
    }
    void RemoveAt(std::size_t i) {
        if (i < columns_.size()) columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void Clear() { columns_.clear(); }

private:
    std::vector<std::unique_ptr<AtomPropertyBase>> columns_;
};
