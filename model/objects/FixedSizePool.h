// Per-class pool of equal-sized slots carved out of large heap blocks. The first block holds the base
// count of slots and each further block twice as many as the one before; freed slots go onto a free list
// and are handed out again last-in first-out. Blocks go back to the heap only through FreeAll.
// Blocks of 2 MiB and more are mapped on their own, aligned to 2 MiB and advised as huge pages: a large
// model then takes one page fault per 2 MiB of fresh atoms instead of one per 4 KiB.
//
// Under AddressSanitizer (or with VERANTH_POOL_USES_HEAP defined) the class allocators take every object
// from the general heap instead of the pool, so the sanitizer still sees each object's lifetime and
// reports use after free; the pools themselves keep working as described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__) && !defined(VERANTH_POOL_USES_HEAP)
#define VERANTH_POOL_USES_HEAP 1
#endif

#if defined(VERANTH_POOL_USES_HEAP)
inline constexpr bool kClassPoolsUseHeap = true;
#else
inline constexpr bool kClassPoolsUseHeap = false;
#endif

template <std::size_t ObjectSize>
class FixedSizePool {
public:
    static constexpr std::size_t kObjectSize = ObjectSize;

    explicit FixedSizePool(int baseCount = 512) : m_baseCount(baseCount > 0 ? baseCount : 1) {
        m_blocks.reserve(16);
    }
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;
    ~FixedSizePool() { FreeAll(); }

    // A free slot of ObjectSize bytes (uninitialised). Throws std::bad_alloc when no block can be taken;
    // the pool is then unchanged.
    void* Allocate() {
        if (m_free.empty()) Refill();
        void* slot = m_free.back();
        m_free.pop_back();
        return slot;
    }

    // Puts the slot back on the free list (no check that it belongs here or is not already free).
    void Release(void* slot) {
        m_free.push_back(slot);
    }

    // Gives every block back to the heap and empties both lists; live objects are not destroyed.
    void FreeAll() {
        for (std::size_t k = 0; k < m_blocks.size(); ++k) GiveBack(m_blocks[k], BlockBytes(k));
        std::vector<void*>().swap(m_blocks);
        std::vector<void*>().swap(m_free);
    }

    int GetBaseCount() const { return m_baseCount; }
    std::size_t GetBlockCount() const { return m_blocks.size(); }
    void* GetBlock(std::size_t k) const { return k < m_blocks.size() ? m_blocks[k] : nullptr; }
    std::size_t GetFreeCount() const { return m_free.size(); }

    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

private:
    std::size_t BlockBytes(std::size_t k) const { return (static_cast<std::size_t>(m_baseCount) << k) * ObjectSize; }
    static std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

    // A block of `bytes`: from the heap when small, else mapped on its own at a 2 MiB boundary with the
    // huge-page advice (only advice: where the kernel declines, the block has ordinary pages).
    static void* Take(std::size_t bytes) {
        if (bytes < kHugePage) return ::operator new(bytes);
        const std::size_t length = MappedBytes(bytes);
        void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        const std::uintptr_t end = start + length + kHugePage;
        if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
    static void GiveBack(void* block, std::size_t bytes) {
        if (bytes < kHugePage)
            ::operator delete(block);
        else
            ::munmap(block, MappedBytes(bytes));
    }

    void Refill() {
        const std::size_t n = static_cast<std::size_t>(m_baseCount) << m_blocks.size();
        const std::size_t bytes = n * ObjectSize;
        char* block = static_cast<char*>(Take(bytes));
        try {
            m_blocks.push_back(block);
            try {
                m_free.reserve(2 * n);
            } catch (...) {
                m_blocks.pop_back();
                throw;
            }
        } catch (...) {
            GiveBack(block, bytes);
            throw;
        }
        // Last slot first, so that the block's first slot is handed out first.
        for (std::size_t i = n; i-- > 0;) m_free.push_back(block + i * ObjectSize);
    }

    int m_baseCount;
    std::vector<void*> m_free;   // last entry is handed out first
    std::vector<void*> m_blocks; // in the order taken
};

// The pool of a pooled class T, made on first use and torn down (FreeAll) at unload.
template <class T>
FixedSizePool<sizeof(T)>& ClassPool();

// Class allocator of a pooled class: requests of exactly sizeof(T) are served by T's pool, any other size
// (a derived class without an allocator of its own) by the general heap. VERANTH_POOLED_ALLOCATOR goes
// into the class body, VERANTH_DECLARE_CLASS_POOL(T) after the class, VERANTH_DEFINE_POOLED_ALLOCATOR(T)
// into one .cpp.
#define VERANTH_POOLED_ALLOCATOR()                                                                        \
public:                                                                                                    \
    static void* operator new(std::size_t size);                                                           \
    static void operator delete(void* p, std::size_t size) noexcept;

#define VERANTH_DECLARE_CLASS_POOL(T)                                                                     \
    template <>                                                                                            \
    FixedSizePool<sizeof(T)>& ClassPool<T>();

#define VERANTH_DEFINE_POOLED_ALLOCATOR(T)                                                                \
    template <>                                                                                            \
    FixedSizePool<sizeof(T)>& ClassPool<T>() {                                                             \
        static FixedSizePool<sizeof(T)> pool(512);                                                         \
        return pool;                                                                                       \
    }                                                                                                      \
    void* T::operator new(std::size_t size) {                                                              \
        if (!kClassPoolsUseHeap && size == sizeof(T)) return ClassPool<T>().Allocate();                   \
        return ::operator new(size);                                                                       \
    }                                                                                                      \
    void T::operator delete(void* p, std::size_t size) noexcept {                                          \
        if (!p) return;                                                                                    \
        if (!kClassPoolsUseHeap && size == sizeof(T))                                                      \
            ClassPool<T>().Release(p);                                                                     \
        else                                                                                               \
            ::operator delete(p);                                                                          \
    }
