// A numbered list of bit sets of one common size: ring lists, fragment atom sets, reaction components.
// More sets are stored than are in use, so shrinking and regrowing the count reuses sets; every set in use
// is fixed-size, so assigning into one never changes the common size.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class hvArchive;

class mkSetArray : public mkObject {
public:
    // No storage, count 0, set size 0.
    mkSetArray();
    // `count` empty sets of `setSize` bits (-1: the default set size).
    mkSetArray(int count, int setSize);
    mkSetArray(const mkSetArray& other);
    mkSetArray& operator=(const mkSetArray& other) {
        Assign(other);
        return *this;
    }
    ~mkSetArray() override;

    void Assign(const mkSetArray& other);

    // Number of sets in use and their common size.
    std::uint32_t Count() const { return m_count; }
    std::uint32_t SetSize() const { return m_setSize; }
    // Number of stored sets (in use and spare).
    std::uint32_t StoredCount() const { return static_cast<std::uint32_t>(m_storage.size()); }

    // Set i, 0 <= i < Count(); changed in place by callers.
    mkSet& operator[](std::uint32_t i) { return m_storage[i]; }
    const mkSet& operator[](std::uint32_t i) const { return m_storage[i]; }

    // `count` sets of `setSize` bits (-1: the current size). With clear, sets coming back into use are
    // emptied; without, they keep their members (cut to the set size). A count or size above the maximum
    // set size raises the size error and leaves the array unchanged.
    void Resize(int count, int setSize = -1, bool clear = true);
    // Inserts a copy of the set at index (0 <= index <= Count()). A larger set grows the whole array to its
    // size; a smaller one is grown to the array's size.
    void InsertAt(int index, const mkSet& set);
    // Removes set index (0 <= index < Count()); later sets move down.
    void RemoveAt(int index);
    // The first set in use holding `index`; -1 when none.
    int FindContaining(int index) const;
    // True when every set in use is empty (also for count 0).
    bool AllEmpty() const;
    // A set of the array's size holding every member of every set in use.
    mkSet UnionOfAll() const;
    void ClearAll();
    void Swap(mkSetArray& other);
    // Sorts the sets in use; the order of equal sets is not kept.
    void Sort(const std::function<bool(const mkSet&, const mkSet&)>& less);

    // Archive form: 32-bit count, 32-bit set size, then every set in use without its size.
    void Serialize(hvArchive& archive) override;
    // Text dump to the core output. A null header writes "There are <n> sets in the set array:"; a non-empty
    // one is a format given the count; the item format (default " %3d: ") is given the set number.
    void Dump(const char* header = nullptr, const char* itemFormat = nullptr) const;

private:
    void MarkInUse();
    void UnmarkAll();

    std::vector<mkSet> m_storage;
    std::uint32_t m_count = 0;
    std::uint32_t m_setSize = 0;
};
