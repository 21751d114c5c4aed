// Per-class pool of equal-sized slots carved out of large heap blocks. The first block holds the base
// count of slots and each further block twice as many as the one before; a new block's slots are handed
// out in address order as they are asked for (untouched until then), freed slots go onto a free list kept
// in the freed slots themselves and are handed out again, before any fresh slot, last-in first-out. Blocks
// go back to the heap only through FreeAll, or through ReleaseIfUnused once every slot is free again;
// ReleaseFreePages gives back the pages of the blocks that hold only freed slots.
// Blocks of 2 MiB and more are mapped on their own, aligned to 2 MiB and advised as huge pages: a large
// model then takes one page fault per 2 MiB of fresh atoms instead of one per 4 KiB.
//
// Under AddressSanitizer (or with VERANTH_POOL_USES_HEAP defined) the class allocators take every object
// from the general heap instead of the pool, so the sanitizer still sees each object's lifetime and
// reports use after free; the pools themselves keep working as described.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) && !defined(VERANTH_POOL_USES_HEAP)
#define VERANTH_POOL_USES_HEAP 1
#endif

#if defined(VERANTH_POOL_USES_HEAP)
inline constexpr bool kClassPoolsUseHeap = true;
#else
inline constexpr bool kClassPoolsUseHeap = false;
#endif

template <std::size_t ObjectSize> class FixedSizePool {
    static_assert(ObjectSize >= sizeof(void*), "a free slot holds the link to the next one");

public:
    static constexpr std::size_t kObjectSize = ObjectSize;

    explicit FixedSizePool(int baseCount = 512) : m_baseCount(baseCount > 0 ? baseCount : 1) {
        m_blocks.reserve(16);
    }
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;
    ~FixedSizePool() { FreeAll(); }

    // A free slot of ObjectSize bytes (uninitialised): the last one released, else the next fresh one.
    // Throws std::bad_alloc when no block can be taken; the pool is then unchanged.
    void* Allocate() {
        if (m_freed) {
            void* slot = m_freed;
            std::memcpy(&m_freed, slot, sizeof(void*));
            --m_freedCount;
            ++m_live;
            return slot;
        }
        if (m_fresh == m_freshEnd) Refill();
        void* slot = m_fresh;
        m_fresh += ObjectSize;
        ++m_live;
        return slot;
    }

    // Puts the slot onto the free list (no check that it belongs here or is not already free).
    void Release(void* slot) {
        std::memcpy(slot, &m_freed, sizeof(void*));
        m_freed = slot;
        ++m_freedCount;
        --m_live;
    }

    // Gives every block back, as FreeAll does, when no slot is handed out (true); otherwise changes nothing.
    // A large structure read through a pooled class and torn down leaves its blocks in the pool, which
    // keeps them resident while the next, differently pooled structure is built.
    bool ReleaseIfUnused() {
        if (m_live != 0) return false;
        FreeAll();
        return true;
    }
    // Slots handed out and not released.
    std::size_t GetLiveCount() const { return m_live; }

    // Gives the memory of every page of the blocks that holds only released slots back to the
    // system, while the pool's other slots stay in use: for a structure torn down piece by piece while the
    // next one is built, whose peak would otherwise hold both whole. The slots on those pages leave the
    // free list and are not handed out again until the blocks themselves go (FreeAll, ReleaseIfUnused);
    // the other released slots keep their order on the list. Returns the bytes given back.
    std::size_t ReleaseFreePages() {
        if (!m_freed) return 0;
        std::vector<char*> released;
        released.reserve(m_freedCount);
        for (char* slot = static_cast<char*>(m_freed); slot;) {
            released.push_back(slot);
            std::memcpy(&slot, slot, sizeof(void*));
        }
        // Slots released one after another in address order, as a structure torn down in the order it was
        // built releases them, are on the list the other way round: reversed, they need no sort.
        std::vector<char*> sorted(released.rbegin(), released.rend());
        if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
        // The released slots that lie on a page given back, in address order.
        std::vector<char*> dropped;
        const std::size_t page = PageBytes();
        std::size_t given = 0;
        for (std::size_t k = 0; k < m_blocks.size(); ++k) {
            char* const begin = static_cast<char*>(m_blocks[k]);
            char* const end = begin + BlockBytes(k);
            auto it = std::lower_bound(sorted.begin(), sorted.end(), begin);
            while (it != sorted.end() && *it < end) {
                // A run of released slots side by side, and the whole pages inside it.
                auto last = it;
                while (last + 1 != sorted.end() && *(last + 1) == *last + ObjectSize)
                    ++last;
                const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(*it);
                const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(*last) + ObjectSize;
                const std::uintptr_t first = (from + page - 1) & ~(page - 1), stop = to & ~(page - 1);
                if (stop > first &&
                    ::madvise(reinterpret_cast<void*>(first), stop - first, MADV_DONTNEED) == 0) {
                    given += stop - first;
                    for (auto slot = it; slot != last + 1; ++slot) {
                        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(*slot);
                        if (at < stop && at + ObjectSize > first) dropped.push_back(*slot);
                    }
                }
                it = last + 1;
            }
        }
        if (dropped.empty()) return 0;
        std::sort(dropped.begin(), dropped.end()); // the blocks are in the order taken, not by address
        // The list again, without the dropped slots, in its old order.
        void* list = nullptr;
        std::size_t kept = 0;
        for (auto slot = released.rbegin(); slot != released.rend(); ++slot) {
            if (std::binary_search(dropped.begin(), dropped.end(), *slot)) continue;
            std::memcpy(*slot, &list, sizeof(void*));
            list = *slot;
            ++kept;
        }
        m_freed = list;
        m_freedCount = kept;
        return given;
    }

    // Gives every block back to the heap and empties both lists; live objects are not destroyed.
    void FreeAll() {
        for (std::size_t k = 0; k < m_blocks.size(); ++k)
            GiveBack(m_blocks[k], BlockBytes(k));
        std::vector<void*>().swap(m_blocks);
        m_freed = nullptr;
        m_freedCount = 0;
        m_live = 0;
        m_fresh = m_freshEnd = nullptr;
    }

    int GetBaseCount() const { return m_baseCount; }
    std::size_t GetBlockCount() const { return m_blocks.size(); }
    void* GetBlock(std::size_t k) const { return k < m_blocks.size() ? m_blocks[k] : nullptr; }
    // Slots that can be handed out without a new block: the released ones and the newest block's fresh ones.
    std::size_t GetFreeCount() const {
        return m_freedCount + static_cast<std::size_t>(m_freshEnd - m_fresh) / ObjectSize;
    }

    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

private:
    static std::size_t PageBytes() {
        static const std::size_t bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return bytes;
    }
    std::size_t BlockBytes(std::size_t k) const {
        return (static_cast<std::size_t>(m_baseCount) << k) * ObjectSize;
    }
    static std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

    // A block of `bytes`: from the heap when small, else mapped on its own at a 2 MiB boundary with the
    // huge-page advice (only advice: where the kernel declines, the block has ordinary pages).
    static void* Take(std::size_t bytes) {
        if (bytes < kHugePage) return ::operator new(bytes);
        const std::size_t length = MappedBytes(bytes);
        void* raw =
            ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        const std::uintptr_t end = start + length + kHugePage;
        if (end > aligned + length)
            ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
    static void GiveBack(void* block, std::size_t bytes) {
        if (bytes < kHugePage)
            ::operator delete(block);
        else
            ::munmap(block, MappedBytes(bytes));
    }

    // A new block, twice the last one, whose slots become the fresh ones.
    void Refill() {
        const std::size_t bytes = BlockBytes(m_blocks.size());
        char* block = static_cast<char*>(Take(bytes));
        try {
            m_blocks.push_back(block);
        } catch (...) {
            GiveBack(block, bytes);
            throw;
        }
        m_fresh = block;
        m_freshEnd = block + bytes;
    }

    int m_baseCount;
    void* m_freed = nullptr; // the last slot released; each free slot holds the address of the one before
    std::size_t m_freedCount = 0;
    std::size_t m_live = 0;  // slots handed out and not released
    char* m_fresh = nullptr; // the newest block's next slot never handed out
    char* m_freshEnd = nullptr;
    std::vector<void*> m_blocks; // in the order taken
};

// The pool of a pooled class T, made on first use and torn down (FreeAll) at unload.
template <class T> FixedSizePool<sizeof(T)>& ClassPool();

// Class allocator of a pooled class: requests of exactly sizeof(T) are served by T's pool, any other size
// (a derived class without an allocator of its own) by the general heap. VERANTH_POOLED_ALLOCATOR goes
// into the class body, VERANTH_DECLARE_CLASS_POOL(T) after the class, VERANTH_DEFINE_POOLED_ALLOCATOR(T)
// into one .cpp.
#define VERANTH_POOLED_ALLOCATOR()                                                                           \
public:                                                                                                      \
    static void* operator new(std::size_t size);                                                             \
    static void operator delete(void* p, std::size_t size) noexcept;

#define VERANTH_DECLARE_CLASS_POOL(T) template <> FixedSizePool<sizeof(T)>& ClassPool<T>();

#define VERANTH_DEFINE_POOLED_ALLOCATOR(T)                                                                   \
    template <> FixedSizePool<sizeof(T)>& ClassPool<T>() {                                                   \
        static FixedSizePool<sizeof(T)> pool(512);                                                           \
        return pool;                                                                                         \
    }                                                                                                        \
    void* T::operator new(std::size_t size) {                                                                \
        if (!kClassPoolsUseHeap && size == sizeof(T)) return ClassPool<T>().Allocate();                      \
        return ::operator new(size);                                                                         \
    }                                                                                                        \
    void T::operator delete(void* p, std::size_t size) noexcept {                                            \
        if (!p) return;                                                                                      \
        if (!kClassPoolsUseHeap && size == sizeof(T))                                                        \
            ClassPool<T>().Release(p);                                                                       \
        else                                                                                                 \
            ::operator delete(p);                                                                            \
    }
