// A small hash table of plain keys and values in one array, probed linearly and kept at most half full, so
// that a probe ends soon at a free slot: for look-ups made once per atom or group of a large file, where a
// node-based map spends its time allocating and chasing nodes. `Hash` gives a well-mixed size_t of a key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class Key, class Value, class Hash> class OpenTable {
public:
    // Room for `count` keys without growing.
    void Reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count + 2)
            capacity *= 2;
        if (capacity > slots_.size()) Rehash(capacity);
    }

    // The value stored for the key, or null.
    const Value* Find(const Key& key) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[Probe(key)];
        return slot.used ? &slot.value : nullptr;
    }

    // Stores the value for a key not yet in the table; a key already there keeps its first value. Answers
    // whether the value was stored.
    bool Insert(const Key& key, const Value& value) {
        if (2 * (size_ + 1) > slots_.size()) Rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        Slot& slot = slots_[Probe(key)];
        if (slot.used) return false;
        slot = {key, value, true};
        ++size_;
        return true;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };

    // The slot of the key, or the free slot where it would go.
    std::size_t Probe(const Key& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t k = Hash{}(key)&mask;
        while (slots_[k].used && !(slots_[k].key == key))
            k = (k + 1) & mask;
        return k;
    }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.used) slots_[Probe(slot.key)] = slot;
    }

    std::vector<Slot> slots_; // a power of two of them, or none
    std::size_t size_ = 0;
};
