// Set array: resizing with spare sets, insertion and removal, sorting, the archive form and the dump,
// checked on fixed cases and against a plain model on random operation sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkSetArray.h"
#include "mkSetTestSupport.h"
#include "tests/support/Budget.h"

using settest::Consistent;
using settest::Make;
using settest::MemArchive;
using settest::Members;

namespace {

using Bits = std::vector<bool>;

// Gives the members in ascending order, the form in which Agree compares them with those of the
// real set.
std::vector<int> RefMembers(const Bits& bits) {
    std::vector<int> out;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out.push_back(static_cast<int>(i));
    return out;
}

// A plain model of the array: stored sets (in use first, then spares), count and common size.
struct RefArray {
    // May hold more sets than count. Those past count are spares, which keep their members until
    // they are used again or cleared.
    std::vector<Bits> stored;
    std::size_t count = 0;
    std::size_t setSize = 0;

    // Shrinking only lowers the count and leaves the sets behind as spares. A size of -1 keeps the
    // common size. Growing first takes spares back and adds empty sets only when they run out.
    void Resize(std::size_t n, int size, bool clear) {
        std::size_t s = size == -1 ? setSize : static_cast<std::size_t>(size);
        if (n == count && s == setSize) return;
        while (stored.size() < n)
            stored.emplace_back(s, false);
        // Clearing runs from the old count to the end of the stored sets, not to n, so spares that
        // stay unused are emptied too.
        if (clear && n > count)
            for (std::size_t i = count; i < stored.size(); ++i)
                std::fill(stored[i].begin(), stored[i].end(), false);
        count = n;
        // Only sets in use get the new size. A spare keeps its old length until it returns, and is
        // then cut or padded: after going from five sets of 300 to two of 64, the three spares
        // still have 300 places.
        for (std::size_t i = 0; i < count; ++i)
            stored[i].resize(s, false);
        setSize = s;
    }
};

::testing::AssertionResult Agree(const mkSetArray& array, const RefArray& ref) {
    // Stops at the first difference and describes it. The cheap checks on count and size come
    // first, because the loop indexes both sides by them.
    if (array.Count() != ref.count) return ::testing::AssertionFailure() << "count " << array.Count();
    if (array.SetSize() != ref.setSize)
        return ::testing::AssertionFailure() << "set size " << array.SetSize();
    // The number of spares is not compared with the model; the array only has to store at least as
    // many sets as it uses.
    if (array.StoredCount() < array.Count())
        return ::testing::AssertionFailure() << "fewer stored than in use";
    for (std::uint32_t i = 0; i < array.Count(); ++i) {
        if (array[i].Size() != ref.setSize) return ::testing::AssertionFailure() << "size of set " << i;
        if (!array[i].IsFixedSize()) return ::testing::AssertionFailure() << "set " << i << " not fixed";
        if (Members(array[i]) != RefMembers(ref.stored[i]))
            return ::testing::AssertionFailure() << "members of set " << i << ": " << array[i].Format();
        if (auto ok = Consistent(array[i]); !ok) return ok;
    }
    return ::testing::AssertionSuccess();
}

// Sends the shared core output into a buffer for the lifetime of the object. The destructor
// attaches the buffer of std::cerr, not whatever was attached before, so these objects must not be
// nested. It runs before m_buffer is destroyed, so the output is never left on a dead buffer.
class CapturedCoreOutput {
public:
    CapturedCoreOutput() { mkCoreOutput().Attach(m_buffer.rdbuf()); }
    ~CapturedCoreOutput() { mkCoreOutput().Attach(std::cerr.rdbuf()); }
    std::string Text() const { return m_buffer.str(); }

private:
    std::stringstream m_buffer;
};

} // namespace

TEST(mkSetArrayTest, RandomOperationsAgreeWithAPlainModel) {
    // The fixed seed repeats the same sequence on every run, so the round and step in a failure
    // trace lead back to it.
    std::mt19937 gen(99);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    // Sizes lie on and around the 32-bit word borders and the default size of 256, with 0 as the
    // empty extreme.
    static const int sizes[] = {0, 1, 31, 32, 64, 100, 256, 257, 300, 700};
    auto randomSize = [&] { return sizes[rnd(0, static_cast<int>(std::size(sizes)) - 1)]; };
    // Fills the set and its model together with up to six draws. A repeated draw does no harm, and
    // a set of size 0 gets no draws because it has no valid member.
    auto randomSet = [&](int size, Bits& bits) {
        mkSet set(size);
        bits.assign(static_cast<std::size_t>(size), false);
        for (int k = rnd(0, 6); k > 0 && size > 0; --k) {
            int m = rnd(0, size - 1);
            set.SetMember(m);
            bits[m] = true;
        }
        return set;
    };

    for (int round = 0; round < 150; ++round) {
        // Array and model start empty in each round, so spares build up only from that round's own
        // steps.
        mkSetArray array;
        RefArray ref;
        for (int step = 0; step < 25; ++step) {
            const int op = rnd(0, 7);
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                         std::to_string(op));
            const int count = static_cast<int>(ref.count);
            switch (op) {
            case 0: {
                // One time in four the size is -1, which keeps the common size.
                int n = rnd(0, 6), size = rnd(0, 3) == 0 ? -1 : randomSize();
                bool clear = rnd(0, 1) == 1;
                array.Resize(n, size, clear);
                ref.Resize(static_cast<std::size_t>(n), size, clear);
                break;
            }
            case 1: {
                Bits bits;
                mkSet set = randomSet(randomSize(), bits);
                // The upper bound is count itself, because inserting there appends.
                int at = rnd(0, count);
                array.InsertAt(at, set);
                ref.stored.insert(ref.stored.begin() + at, bits);
                ++ref.count;
                // A set larger than the common size widens the whole array, while a smaller one is
                // padded. Inserting 100 places into an array of 64 makes every set 100, and
                // inserting 32 places leaves it at 64.
                if (bits.size() > ref.setSize) {
                    std::size_t grown = bits.size();
                    ref.setSize = 0; // force the resize path, which keeps the count
                    ref.Resize(ref.count, static_cast<int>(grown), true);
                } else {
                    ref.stored[at].resize(ref.setSize, false);
                }
                break;
            }
            case 2:
                if (count == 0) break;
                {
                    int at = rnd(0, count - 1);
                    array.RemoveAt(at);
                    // The set is dropped and does not become a spare, so its members must not come
                    // back when a later step grows the array without clearing.
                    ref.stored.erase(ref.stored.begin() + at);
                    --ref.count;
                }
                break;
            case 3:
                if (count == 0) break;
                {
                    // Assigning into a set in use keeps the common size.
                    Bits bits;
                    mkSet set = randomSet(randomSize(), bits);
                    int at = rnd(0, count - 1);
                    array[at] = set;
                    // Unlike insertion, assignment never widens the array: members at or above the
                    // common size are lost, and a smaller set is padded.
                    bits.resize(ref.setSize, false);
                    ref.stored[at] = bits;
                }
                break;
            case 4:
                array.Sort([](const mkSet& a, const mkSet& b) { return mkSetCompare(a, b) < 0; });
                // Only the sets in use are sorted; spares keep their places behind them.
                std::sort(ref.stored.begin(), ref.stored.begin() + count, [](const Bits& a, const Bits& b) {
                    auto ma = RefMembers(a), mb = RefMembers(b);
                    // The highest word that is not empty decides first, and an empty set gets -1
                    // and so sorts to the front. {1, 2} comes before {40}, because its highest
                    // word is 0 and not 1.
                    int ha = ma.empty() ? -1 : ma.back() / 32, hb = mb.empty() ? -1 : mb.back() / 32;
                    if (ha != hb) return ha < hb;
                    // With equal highest words, words are compared from the lowest up. {0, 33} has
                    // words 1 and 2, {1, 32} has words 2 and 1, so {0, 33} comes first although
                    // its upper word is larger.
                    for (int w = 0; w <= ha; ++w) {
                        std::uint32_t wa = 0, wb = 0;
                        for (int m : ma)
                            if (m / 32 == w) wa |= 1u << (m % 32);
                        for (int m : mb)
                            if (m / 32 == w) wb |= 1u << (m % 32);
                        if (wa != wb) return wa < wb;
                    }
                    // Equal sets must yield false, since std::sort requires a strict ordering.
                    return false;
                });
                break;
            case 5: {
                MemArchive out(hvArchive::kWriting);
                array.Serialize(out);
                MemArchive in(hvArchive::kReading, out.Bytes(), rnd(0, 1) == 1);
                // The target starts with a random count and size, so loading has to replace
                // earlier content and not only fill an empty array.
                mkSetArray back(rnd(0, 3), randomSize());
                back.Serialize(in);
                ASSERT_TRUE(Agree(back, ref));
                // The reader must consume exactly what was written, or data stored after the array
                // would be read from the wrong place.
                EXPECT_EQ(in.Position(), out.Bytes().size());
                break;
            }
            case 6: {
                mkSetArray copy(array);
                ASSERT_TRUE(Agree(copy, ref));
                mkSetArray other;
                other.Swap(copy);
                // The model is left alone, spares included. A later Resize without clearing
                // therefore agrees only if the array still has the members of its spares after
                // this assignment.
                array = other;
                break;
            }
            default:
                if (count == 0) break;
                array.ClearAll();
                // Only sets in use are emptied in the model; the spares keep their members.
                for (std::size_t i = 0; i < ref.count; ++i)
                    std::fill(ref.stored[i].begin(), ref.stored[i].end(), false);
                break;
            }
            ASSERT_TRUE(Agree(array, ref));

            Bits all(ref.setSize, false);
            bool allEmpty = true;
            for (std::size_t i = 0; i < ref.count; ++i)
                for (int m : RefMembers(ref.stored[i]))
                    all[m] = true, allEmpty = false;
            EXPECT_EQ(array.AllEmpty(), allEmpty);
            mkSet united = array.UnionOfAll();
            EXPECT_EQ(united.Size(), ref.setSize);
            EXPECT_EQ(Members(united), RefMembers(all));
            // Probing starts at -1, which must be reported as not found, and stops at the set size
            // or at 40 to keep each step cheap. The lowest index wins when several sets hold the
            // member.
            for (int probe = -1; probe < static_cast<int>(ref.setSize) && probe < 40; ++probe) {
                int expected = -1;
                for (std::size_t i = 0; i < ref.count && expected == -1; ++i)
                    if (probe >= 0 && ref.stored[i][probe]) expected = static_cast<int>(i);
                EXPECT_EQ(array.FindContaining(probe), expected);
            }
        }
    }
}

TEST(mkSetArrayTest, NamedCases) {
    mkSetArray a;
    a.Resize(3, 100, true);
    EXPECT_EQ(a.Count(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].Size(), 100u);
        EXPECT_TRUE(a[i].IsEmpty());
        EXPECT_TRUE(a[i].IsFixedSize());
    }
    // A size of -1 has no earlier size to keep in a new array, so it gives the default of 256.
    EXPECT_EQ(mkSetArray(2, -1).SetSize(), 256u);

    // Spare sets keep their members unless cleared on the way back.
    for (bool clear : {false, true}) {
        mkSetArray b;
        b.Resize(5, 300, true);
        for (std::uint32_t i = 0; i < 5; ++i)
            b[i].SetMember(static_cast<int>(i) * 10 + 1);
        b.Resize(2, -1, true);
        b.Resize(5, -1, clear);
        for (std::uint32_t i = 2; i < 5; ++i)
            EXPECT_EQ(Members(b[i]),
                      clear ? std::vector<int>{} : std::vector<int>{static_cast<int>(i) * 10 + 1});
    }

    // Growing with clear empties every stored set from the old count up, spares beyond the new count too.
    mkSetArray spares(5, 64);
    for (std::uint32_t i = 0; i < 5; ++i)
        spares[i].SetMember(static_cast<int>(i));
    spares.Resize(2, -1, true);
    spares.Resize(3, -1, true);
    spares.Resize(5, -1, false);
    for (std::uint32_t i = 2; i < 5; ++i)
        EXPECT_TRUE(spares[i].IsEmpty()) << i;

    mkSetArray c(2, 256);
    // Member 299 does not fit into 256 places and is dropped, while the set keeps its fixed size.
    c[0] = Make(300, {3, 299});
    EXPECT_EQ(c[0].Size(), 256u);
    EXPECT_EQ(Members(c[0]), (std::vector<int>{3}));

    mkSetArray d(2, 256);
    d[0].SetMember(1);
    d[1].SetMember(2);
    // Inserting the same kind of oversized set keeps member 299, because the other sets grow to
    // 300 with it.
    d.InsertAt(0, Make(300, {299}));
    ASSERT_EQ(d.Count(), 3u);
    EXPECT_EQ(d.SetSize(), 300u);
    EXPECT_EQ(Members(d[0]), (std::vector<int>{299}));
    EXPECT_EQ(Members(d[1]), (std::vector<int>{1}));
    EXPECT_EQ(Members(d[2]), (std::vector<int>{2}));
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(d[i].Size(), 300u);

    mkSetArray e(1, 256);
    e.InsertAt(1, Make(64, {7}));
    EXPECT_EQ(e[1].Size(), 256u);
    EXPECT_EQ(Members(e[1]), (std::vector<int>{7}));
    // The array has two sets here, so 2 would still be a valid place to insert but is already one
    // too far for removal.
    EXPECT_THROW(e.InsertAt(5, Make(64, {})), std::out_of_range);
    EXPECT_THROW(e.RemoveAt(2), std::out_of_range);

    mkSetArray f(3, 64);
    for (std::uint32_t i = 0; i < 3; ++i)
        f[i].SetMember(static_cast<int>(i) + 1);
    f.RemoveAt(0);
    EXPECT_EQ(f.Count(), 2u);
    EXPECT_EQ(Members(f[0]), (std::vector<int>{2}));
    EXPECT_EQ(Members(f[1]), (std::vector<int>{3}));

    mkSetArray g(4, 64);
    g[1].SetMember(7);
    g[3].SetMember(7);
    EXPECT_EQ(g.FindContaining(7), 1);
    EXPECT_TRUE(mkSetArray().AllEmpty());

    // Yields true only for an mkErr2 that carries the program error code. An action that does not
    // throw yields false, and other exceptions pass through and fail the test.
    auto sizeError = [](auto&& action) {
        try {
            action();
        } catch (const mkErr2& e) {
            return e.GetError() && e.GetError()->m_code == kmkErrProgramError;
        }
        return false;
    };
    mkSetArray h(2, 64);
    h[0].SetMember(5);
    const int over = static_cast<int>(mkSet::s_maxSize) + 1;
    // Count and size are each tried one above the maximum, then a negative count. The checks below
    // show that a refused call leaves count, size and members as they were.
    EXPECT_TRUE(sizeError([&] { h.Resize(over, 64, true); }));
    EXPECT_TRUE(sizeError([&] { h.Resize(2, over, true); }));
    EXPECT_TRUE(sizeError([&] { h.Resize(-2, 64, true); }));
    EXPECT_EQ(h.Count(), 2u);
    EXPECT_EQ(h.SetSize(), 64u);
    EXPECT_EQ(Members(h[0]), (std::vector<int>{5}));
}

TEST(mkSetArrayTest, DamagedArchivesFailBeforeSetsAreRead) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool sizeError;
    };
    // One above the maximum set size, little-endian.
    const std::uint32_t over = mkSet::s_maxSize + 1;
    // Three bytes are taken and the fourth is written as zero in the tables below, which needs the
    // maximum plus one to fit in 24 bits.
    const auto b0 = static_cast<std::uint8_t>(over), b1 = static_cast<std::uint8_t>(over >> 8),
               b2 = static_cast<std::uint8_t>(over >> 16);
    // The form is a four-byte count and a four-byte common size, then for each set a two-byte
    // length and its data bytes. In the last case the data bytes 0 and 1 set bit 8, while a set of
    // size 8 ends at member 7.
    for (const Case& c : std::vector<Case>{
             {"count above the maximum", {b0, b1, b2, 0, 64, 0, 0, 0}, true},
             {"set size above the maximum", {1, 0, 0, 0, b0, b1, b2, 0, 0, 0}, true},
             {"count beyond the data", {0x20, 0x4E, 0, 0, 64, 0, 0, 0, 0, 0}, false},
             {"set byte form beyond the data", {1, 0, 0, 0, 64, 0, 0, 0, 9, 0, 1}, false},
             {"member above the set size", {1, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 1}, true},
         }) {
        SCOPED_TRACE(c.what);
        MemArchive in(hvArchive::kReading, c.bytes);
        mkSetArray array(1, 32);
        array[0].SetMember(4);
        bool failed = false, sizeError = false;
        try {
            array.Serialize(in);
        } catch (const mkErr2& e) {
            failed = true;
            sizeError = e.GetError() && e.GetError()->m_code == kmkErrProgramError;
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        if (failed) {
            EXPECT_EQ(sizeError, c.sizeError);
        }
        // Only the first case is eight bytes long, that is, a header with no set after it.
        if (c.sizeError && c.bytes.size() == 8) {
            // Refused on the header alone: nothing of the array changed.
            EXPECT_EQ(array.Count(), 1u);
            EXPECT_EQ(Members(array[0]), (std::vector<int>{4}));
        }
    }
}

TEST(mkSetArrayTest, HeaderFromAnArchiveWithoutSizeCostsNoMoreThanItsSets) {
    // 20000 sets of 20000 members announced by 8 bytes: the read fails at the first missing set, having made
    // only the sets that were there, and the array is left as it was.
    const std::vector<std::uint8_t> header = {0x20, 0x4E, 0, 0, 0x20, 0x4E, 0, 0, 0, 0, 0};
    // The bits of 20000 sets of 20000 members need 50,000,000 bytes, more than the 32 MiB given
    // here, so making them all up front would break the limit. After the header come one empty set
    // and a single byte, half of the next length, so reading fails at the second set.
    const std::string outcome = testsupport::RunWithin({32u << 20, 20}, [&] {
        MemArchive in(hvArchive::kReading, header, false);
        mkSetArray array(1, 32);
        array[0].SetMember(4);
        try {
            // Running out of memory is the failure this test looks for. It must be caught ahead of
            // std::exception, its base class, or it would pass for the expected read error.
            array.Serialize(in);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return array.Count() == 1 && Members(array[0]) == std::vector<int>{4};
        }
        return false;
    });
    EXPECT_EQ(outcome, "ok");
}

TEST(mkSetArrayTest, DumpWritesTheHeaderAndOneLinePerSet) {
    mkSetArray array(2, 64);
    array[0].SetMember(1);
    array[0].SetMember(2);
    array[1].SetMember(10);
    struct Case {
        const char* header;
        const char* item;
        const char* text;
    };
    // A null header or item gives the default text. An empty header drops the header line
    // altogether, while an empty item falls back to the default numbering. Only %d is replaced, by
    // the count or by the index from 0; the rest is copied as it stands.
    for (const Case& c : std::vector<Case>{
             {nullptr, nullptr, "There are 2 sets in the set array:\n   0: 1,2\n   1: 10\n"},
             {"%d rings", "ring %d: ", "2 rings\nring 0: 1,2\nring 1: 10\n"},
             {"", "", "   0: 1,2\n   1: 10\n"},
             {"%s%n%s", "%s", "%s%n%s\n%s1,2\n%s10\n"}, // foreign conversions are never handed to printf
         }) {
        // A new capture for each case starts with an empty buffer, so the text of one case does
        // not run into the next.
        CapturedCoreOutput capture;
        array.Dump(c.header, c.item);
        EXPECT_EQ(capture.Text(), c.text);
    }
}
