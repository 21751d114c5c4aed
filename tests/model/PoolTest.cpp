#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "model/objects/FixedSizePool.h"

namespace {

struct Slot48 {
    char bytes[48];
};
using Pool48 = FixedSizePool<sizeof(Slot48)>;

class Pooled {
public:
    virtual ~Pooled() = default;
    double payload[3] = {0, 0, 0};
    VERANTH_POOLED_ALLOCATOR()
};

// Larger than Pooled and without an allocator of its own: must bypass Pooled's pool.
class PooledDerived : public Pooled {
public:
    double extra[4] = {0, 0, 0, 0};
};

} // namespace

VERANTH_DECLARE_CLASS_POOL(Pooled)
VERANTH_DEFINE_POOLED_ALLOCATOR(Pooled)

TEST(FixedSizePool, BlocksDoubleAndSlotsWalkEachBlockUpwards) {
    Pool48 pool(512);
    struct Step {
        std::size_t allocations; // total so far
        std::size_t blocks;
        std::size_t freeSlots;
    };
    // 512, then 1024, then 2048 slots.
    const std::vector<Step> steps = {{1, 1, 511}, {512, 1, 0}, {513, 2, 1023}, {1536, 2, 0}, {1537, 3, 2047}};
    std::vector<void*> slots;
    for (const Step& step : steps) {
        while (slots.size() < step.allocations)
            slots.push_back(pool.Allocate());
        EXPECT_EQ(pool.GetBlockCount(), step.blocks) << step.allocations;
        EXPECT_EQ(pool.GetFreeCount(), step.freeSlots) << step.allocations;
    }
    // The first slot of each block is handed out first; consecutive allocations walk the block upwards.
    EXPECT_EQ(slots[0], pool.GetBlock(0));
    EXPECT_EQ(slots[512], pool.GetBlock(1));
    EXPECT_EQ(slots[1536], pool.GetBlock(2));
    for (std::size_t i = 1; i < 512; ++i)
        ASSERT_EQ(static_cast<char*>(slots[i]), static_cast<char*>(slots[i - 1]) + sizeof(Slot48)) << i;
    for (std::size_t i = 513; i < 1536; ++i)
        ASSERT_EQ(static_cast<char*>(slots[i]), static_cast<char*>(slots[i - 1]) + sizeof(Slot48)) << i;
}

TEST(FixedSizePool, ReleasedSlotsComeBackLastInFirstOut) {
    Pool48 pool(512);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Release(a);
    EXPECT_EQ(pool.Allocate(), a);
    pool.Release(c);
    pool.Release(a);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.Allocate(), c);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    (void)b;
}

TEST(FixedSizePool, FreeAllEmptiesAndThePoolStartsOver) {
    Pool48 fresh(512);
    fresh.FreeAll();
    EXPECT_EQ(fresh.GetBlockCount(), 0u);
    EXPECT_EQ(fresh.GetFreeCount(), 0u);

    Pool48 used(512);
    for (int i = 0; i < 600; ++i)
        used.Allocate();
    used.FreeAll();
    EXPECT_EQ(used.GetBlockCount(), 0u);
    EXPECT_EQ(used.GetFreeCount(), 0u);
    used.Allocate();
    EXPECT_EQ(used.GetBlockCount(), 1u); // a first block of the base count again
    EXPECT_EQ(used.GetFreeCount(), 511u);
}

// The blocks go back only once every slot handed out, fresh or reused, has been released; one live slot
// keeps them all.
TEST(FixedSizePool, ReleaseIfUnusedWaitsForTheLastLiveSlot) {
    Pool48 pool(4);
    std::vector<void*> slots;
    for (int i = 0; i < 10; ++i) // two blocks, of 4 and 8 slots
        slots.push_back(pool.Allocate());
    pool.Release(slots[3]);
    slots[3] = pool.Allocate(); // a reused slot counts as live again
    for (std::size_t i = 0; i + 1 < slots.size(); ++i)
        pool.Release(slots[i]);
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    EXPECT_FALSE(pool.ReleaseIfUnused());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Release(slots.back());
    EXPECT_TRUE(pool.ReleaseIfUnused());
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    void* again = pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    pool.Release(again);
}

TEST(FixedSizePool, BlocksOfHugePagesAreAlignedAndWholeToTheEnd) {
    // 512 slots of 6 KiB: a first block of 3 MiB, mapped on its own at a 2 MiB boundary.
    struct Slot6K {
        char bytes[6144];
    };
    FixedSizePool<sizeof(Slot6K)> pool(512);
    std::vector<char*> slots;
    for (int i = 0; i < 513; ++i)
        slots.push_back(static_cast<char*>(pool.Allocate()));
    ASSERT_EQ(pool.GetBlockCount(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool.GetBlock(k)) % decltype(pool)::kHugePage, 0u) << k;
    for (char* slot : slots) { // every byte of every slot is writable
        slot[0] = 1;
        slot[sizeof(Slot6K) - 1] = 2;
    }
    EXPECT_EQ(slots[511][sizeof(Slot6K) - 1], 2);
    pool.FreeAll();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.Allocate(), pool.GetBlock(0)); // and it starts over
}

TEST(FixedSizePool, ClassAllocatorServesOnlyTheClassSize) {
    auto& pool = ClassPool<Pooled>();
    Pooled* own = new Pooled;
    const std::size_t freeAfterOwn = pool.GetFreeCount();
    Pooled* derived = new PooledDerived; // other size: general heap
    EXPECT_EQ(pool.GetFreeCount(), freeAfterOwn);
    delete derived; // sized delete with the derived size: back to the heap, not into the pool
    EXPECT_EQ(pool.GetFreeCount(), freeAfterOwn);
    delete own;
    if (!kClassPoolsUseHeap) { // the sanitizer build takes pooled objects from the heap
        EXPECT_EQ(pool.GetFreeCount(), freeAfterOwn + 1);
        Pooled* again = new Pooled;
        EXPECT_EQ(again, own); // LIFO reuse through the class allocator
        delete again;
    }
}

// Pages that hold only released slots go back to the system while the rest of the pool stays in use: the
// live slots keep their contents, the slots on the pages given back are never handed out again, and the
// other released slots still come back last in first out.
TEST(FixedSizePool, ReleaseFreePagesGivesBackWholeFreePagesOnly) {
    struct Slot1K {
        char bytes[1000]; // not a divisor of the page: slots straddle page boundaries
    };
    FixedSizePool<sizeof(Slot1K)> pool(4096); // one mapped block of about 4 MB
    std::vector<char*> slots;
    for (int i = 0; i < 4096; ++i) {
        slots.push_back(static_cast<char*>(pool.Allocate()));
        std::memset(slots.back(), i % 251, sizeof(Slot1K));
    }
    ASSERT_EQ(pool.GetBlockCount(), 1u);
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto resident = [&](const char* at) {
        unsigned char state = 0;
        void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(at) & ~(page - 1));
        EXPECT_EQ(mincore(start, page, &state), 0);
        return (state & 1) != 0;
    };
    EXPECT_EQ(pool.ReleaseFreePages(), 0u); // nothing released yet
    // Slots 100 to 399 released (300 KB side by side), then a lone slot that fills no page.
    for (int i = 100; i < 400; ++i)
        pool.Release(slots[i]);
    pool.Release(slots[1000]);
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(slots[100]);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(slots[400]);
    const std::uintptr_t first = (from + page - 1) & ~(page - 1), stop = to & ~(page - 1);
    ASSERT_GT(stop, first);
    EXPECT_EQ(pool.ReleaseFreePages(), stop - first);
    EXPECT_FALSE(resident(slots[250]));
    EXPECT_TRUE(resident(slots[50]));
    EXPECT_EQ(pool.GetLiveCount(), 4096u - 301u);
    for (int i : {0, 99, 400, 999, 1001, 4095}) // the live slots are untouched
        EXPECT_EQ(static_cast<unsigned char>(slots[i][sizeof(Slot1K) - 1]), i % 251) << i;
    // The released slots off those pages, in the order they were released, the last first.
    std::vector<void*> kept = {slots[1000]};
    for (int i = 399; i >= 100; --i) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(slots[i]);
        if (at + sizeof(Slot1K) <= first || at >= stop) kept.push_back(slots[i]);
    }
    ASSERT_EQ(pool.GetFreeCount(), kept.size());
    for (void* expected : kept) {
        void* slot = pool.Allocate();
        EXPECT_EQ(slot, expected);
        std::memset(slot, 7, sizeof(Slot1K));
    }
    EXPECT_EQ(pool.ReleaseFreePages(), 0u);
    // The slots given back are not handed out again: a new block comes next.
    EXPECT_EQ(pool.Allocate(), pool.GetBlock(1));
    pool.FreeAll();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}
