/*
 * Exercises the base class of the core objects together with the small helpers around it. An
 * object carries a word that marks it as live, which its destructor overwrites, so a pointer can
 * be tested before use. The other tests cover serialization, deletion through the base, range
 * checks, scoped restoring of variables, and the raising and chaining of errors.
 */
#include "chemcore/objects/mkObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "hvutil/hvArchive.h"

namespace {

// Counts destructor runs so that deletion through the base can be observed.
struct Counted : mkObject {
    // Keeps only a pointer to the caller's counter, which must outlive the object.
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(mkObjectBase, ValidityWordTellsLiveFromDestroyedNullAndForeignMemory) {
    // Raw storage with placement new keeps the bytes available after the destructor has run, so
    // the word it leaves behind can be read.
    alignas(mkObject) unsigned char storage[sizeof(mkObject)];
    auto* object = new (storage) mkObject();
    EXPECT_TRUE(object->IsValid());
    EXPECT_TRUE(mkIsValidObject(object));
    EXPECT_EQ(object->GetObjectType(), 0);
    mkObject copy(*object);
    EXPECT_TRUE(copy.IsValid());
    object->~mkObject();
    bool deadWordStored = false; // the destructor's store survives optimisation
    // Tries each byte offset, because the place of the word within the object is not assumed;
    // memcmp also avoids misaligned reads.
    for (std::size_t i = 0; i + 4 <= sizeof storage; ++i)
        deadWordStored = deadWordStored || std::memcmp(storage + i, &kmkObjectDead, 4) == 0;
    EXPECT_TRUE(deadWordStored);
    EXPECT_FALSE(mkIsValidObject(reinterpret_cast<const mkObject*>(storage)));
    EXPECT_FALSE(mkIsValidObject(nullptr));

    alignas(mkObject) unsigned char foreign[sizeof(mkObject)] = {};
    EXPECT_FALSE(mkIsValidObject(reinterpret_cast<const mkObject*>(foreign)));
}

TEST(mkObjectBase, BaseSerializeRefusesAndLeavesTheArchiveAlone) {
    // Counts the bytes it is given instead of storing them, so a count of zero proves that the
    // refusal came before any output.
    struct NullArchive : hvArchive {
        NullArchive() : hvArchive(kWriting) {}
        void Write(const void*, std::size_t count) override { written += count; }
        void Read(void*, std::size_t) override {}
        std::size_t written = 0;
    } archive;
    mkObject object;
    try {
        mkSerializeObject(archive, object);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "serializ not imp");
    }
    EXPECT_EQ(archive.written, 0u);
}

TEST(mkObjectBase, DeleteAndClearRunsTheSubclassDestructorAndAlwaysClears) {
    int deaths = 0;
    // Held through a base pointer, so the count rises only if the destructor is called virtually.
    mkObject* object = new Counted(&deaths);
    mkDeleteAndClear(object);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(object, nullptr);
    mkDeleteAndClear(object); // null: nothing deleted
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(object, nullptr);
}

TEST(mkObjectBase, InRange) {
    struct Case {
        int value, low, high;
        bool expected;
    };
    // Both ends belong to the range, and a range with low above high contains nothing. The extreme
    // limits would expose a check by subtraction: 0 - INT32_MIN does not fit in an int.
    const Case cases[] = {
        {5, 5, 5, true},
        {4, 5, 3, false},
        {6, 5, 3, false},
        {-3, -5, -1, true},
        {-6, -5, -1, false},
        {0, INT32_MIN, INT32_MAX, true},
        {INT32_MAX, 0, INT32_MAX - 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mkInRange(c.value, c.low, c.high), c.expected)
            << c.value << " in " << c.low << ".." << c.high;
}

TEST(mkObjectBase, ValueRestorerRestoresOnceForIntsAndFlags) {
    int count = 3;
    bool flag = false;
    {
        ValueRestorer intGuard(count, 7);
        ValueRestorer flagGuard(flag, true);
        EXPECT_EQ(count, 7);
        EXPECT_TRUE(flag);
        intGuard.Restore();
        EXPECT_EQ(count, 3);
        count = 11; // changed after an explicit restore: the end of the scope must not write again
        intGuard.Restore();
        EXPECT_EQ(count, 11);
    }
    EXPECT_EQ(count, 11);
    EXPECT_FALSE(flag);

    std::uint32_t limit = 20000; // an unsigned variable takes a plain literal
    {
        // The literal is an int while limit is unsigned, so the guard must accept a value of a
        // different type than the variable.
        ValueRestorer guard(limit, 1 << 30);
        EXPECT_EQ(limit, 1u << 30);
    }
    EXPECT_EQ(limit, 20000u);

    // Also restores when the scope is left by an exception.
    mkGlobals& globals = mkGetGlobals();
    // The flag is compared with its earlier value, whatever that was, instead of assuming it
    // starts out false.
    const bool before = globals.m_validationSuspended;
    try {
        ValueRestorer guard(globals.m_validationSuspended, true);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(globals.m_validationSuspended, before);
}

TEST(mkObjectBase, ThrowAndChainHelpers) {
    try {
        mkThrowErrorCode(kmkErrProgramError, "(Illegal set size)");
        FAIL() << "no exception";
    } catch (const mkErr2& e) {
        ASSERT_NE(e.GetError(), nullptr);
        EXPECT_EQ(e.GetError()->m_code, 2210);
        EXPECT_EQ(e.GetError()->m_severity, kmkSevError);
        EXPECT_STREQ(e.what(), "Program error: (Illegal set size)");
    }

    // Chaining onto null starts a new chain. The next call puts its error in front, so the newest
    // error is the head and the older one hangs from m_next.
    mkErr* single = mkChainError(nullptr, kmkErrRecursing, "perception");
    EXPECT_EQ(single->m_next, nullptr);
    EXPECT_EQ(single->m_message, "(Program error) Recursing in perception");
    mkErr* head = mkChainError(single, kmkErrSelfBond, 3, 4);
    EXPECT_EQ(head->m_next, single);
    EXPECT_EQ(head->m_message, "Atom 3 is bonded to itself (bond 4)");
    delete head; // deletes the chain
}

} // namespace
