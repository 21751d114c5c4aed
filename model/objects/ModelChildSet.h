// The members of a model group: each object once, in ascending address order, the order in which every walk
// over a group's children goes. The pointers lie in sorted runs of at most kRunLimit entries, so that a
// member that comes after all others (as objects made one after another mostly do) is a push onto the last
// run, and one that lands elsewhere moves at most one run's entries; a look-up is a binary search over the
// runs' last entries, then within one run. A set of up to kRunLimit members holds its one run in itself.
// Blocks of up to kChildStorageBytes (a residue's members, the list of a large set's first runs) come from
// one pool, which hands freed slots out again; larger ones from the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "model/objects/FixedSizePool.h"

class ModelObject;

inline constexpr std::size_t kChildStorageBytes = 128;
void* TakeChildStorage();
void GiveBackChildStorage(void* block);

template <class T> struct ChildStorageAllocator {
    using value_type = T;
    ChildStorageAllocator() = default;
    template <class U> ChildStorageAllocator(const ChildStorageAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (!kClassPoolsUseHeap && n * sizeof(T) <= kChildStorageBytes)
            return static_cast<T*>(TakeChildStorage());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!kClassPoolsUseHeap && n * sizeof(T) <= kChildStorageBytes)
            GiveBackChildStorage(p);
        else
            ::operator delete(p);
    }
    template <class U> bool operator==(const ChildStorageAllocator<U>&) const { return true; }
};

class ModelChildSet {
    using Run = std::vector<ModelObject*, ChildStorageAllocator<ModelObject*>>;

public:
    static constexpr std::size_t kRunLimit = 512;

    // Forward, over the members in address order; inserting or erasing a member invalidates it.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ModelObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = ModelObject* const*;
        using reference = ModelObject* const&;

        const_iterator() = default;
        reference operator*() const { return *m_at; }
        const_iterator& operator++() {
            if (++m_at == m_run->data() + m_run->size()) {
                ++m_run;
                m_at = m_run == m_end ? nullptr : m_run->data();
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class ModelChildSet;
        const_iterator(const Run* run, const Run* end)
            : m_run(run), m_end(end), m_at(run == end ? nullptr : run->data()) {}

        const Run* m_run = nullptr;
        const Run* m_end = nullptr;
        ModelObject* const* m_at = nullptr; // null at the end
    };
    using iterator = const_iterator;

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    // No run is ever empty, so the first run's first entry is the first member.
    const_iterator begin() const {
        if (!m_runs.empty()) return const_iterator(m_runs.data(), m_runs.data() + m_runs.size());
        return const_iterator(&m_one, m_one.empty() ? &m_one : &m_one + 1);
    }
    const_iterator end() const { return const_iterator(); }

    // Adds the object; false when it is a member already.
    bool Insert(ModelObject* object) {
        if (m_runs.empty()) {
            if (!AddTo(m_one, object)) return false;
            if (m_one.size() > kRunLimit) {
                // Past one run's room: the two halves become the first two runs of the list.
                const auto half = m_one.begin() + static_cast<std::ptrdiff_t>(m_one.size() / 2);
                m_runs.emplace_back(m_one.begin(), half);
                m_runs.emplace_back(half, m_one.end());
                Run().swap(m_one);
            }
            return true;
        }
        if (Less(m_runs.back().back(), object)) {
            if (m_runs.back().size() >= kRunLimit) {
                m_runs.emplace_back();
                m_runs.back().reserve(kFirstRoom);
            }
            m_runs.back().push_back(object);
            ++m_size;
            return true;
        }
        const auto run = RunOf(m_runs, object);
        if (!AddTo(*run, object)) return false;
        if (run->size() > kRunLimit) {
            // The upper half becomes a run of its own after this one.
            const auto half = run->begin() + static_cast<std::ptrdiff_t>(run->size() / 2);
            Run upper(half, run->end());
            run->erase(half, run->end());
            m_runs.insert(run + 1, std::move(upper));
        }
        return true;
    }

    // Removes the object; false when it is no member.
    bool Erase(const ModelObject* object) {
        if (m_runs.empty()) return TakeFrom(m_one, object);
        if (Less(m_runs.back().back(), object)) return false;
        const auto run = RunOf(m_runs, object);
        if (!TakeFrom(*run, object)) return false;
        if (run->empty()) m_runs.erase(run);
        return true;
    }

    bool Contains(const ModelObject* object) const {
        if (m_runs.empty()) return Holds(m_one, object);
        if (Less(m_runs.back().back(), object)) return false;
        return Holds(*RunOf(m_runs, object), object);
    }

    // Removes every member for which `drop` holds, keeping the order of the others.
    template <class Drop> void EraseIf(Drop&& drop) {
        m_size -= static_cast<std::size_t>(std::erase_if(m_one, drop));
        for (Run& run : m_runs)
            m_size -= static_cast<std::size_t>(std::erase_if(run, drop));
        std::erase_if(m_runs, [](const Run& run) { return run.empty(); });
    }

    void swap(ModelChildSet& other) noexcept {
        m_one.swap(other.m_one);
        m_runs.swap(other.m_runs);
        std::swap(m_size, other.m_size);
    }

    bool operator==(const ModelChildSet& other) const {
        return m_size == other.m_size && std::equal(begin(), end(), other.begin());
    }

private:
    // Address order, total over all objects.
    static bool Less(const ModelObject* a, const ModelObject* b) {
        return std::less<const ModelObject*>()(a, b);
    }

    // Room taken for a group's first members: a residue's atoms and bonds, in one pool slot.
    static constexpr std::size_t kFirstRoom = kChildStorageBytes / sizeof(ModelObject*);

    // The first run whose last entry is not below the object; the object must not lie above every member.
    // Into the run, in order (the run may be empty); false when it holds the object already.
    bool AddTo(Run& run, ModelObject* object) {
        if (run.empty() || Less(run.back(), object)) {
            if (run.empty()) run.reserve(kFirstRoom);
            run.push_back(object);
        } else {
            const auto at = std::lower_bound(run.begin(), run.end(), object, Less);
            if (*at == object) return false;
            run.insert(at, object);
        }
        ++m_size;
        return true;
    }
    bool TakeFrom(Run& run, const ModelObject* object) {
        const auto at = std::lower_bound(run.begin(), run.end(), object, Less);
        if (at == run.end() || *at != object) return false;
        run.erase(at);
        --m_size;
        return true;
    }
    static bool Holds(const Run& run, const ModelObject* object) {
        const auto at = std::lower_bound(run.begin(), run.end(), object, Less);
        return at != run.end() && *at == object;
    }

    template <class Runs>
    static decltype(std::declval<Runs&>().begin()) RunOf(Runs& runs, const ModelObject* object) {
        return std::lower_bound(runs.begin(), runs.end(), object,
                                [](const Run& run, const ModelObject* o) { return Less(run.back(), o); });
    }

    // Up to kRunLimit members lie in the one run held here; a larger set keeps its runs in the list (and
    // the one run empty).
    Run m_one;
    std::vector<Run, ChildStorageAllocator<Run>> m_runs; // ascending, none empty
    std::size_t m_size = 0;
};
