// Bit set text form, byte form and archive form, including byte forms that do not fit the data or the set.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkSet.h"
#include "mkSetTestSupport.h"

using settest::Consistent;
using settest::Make;
using settest::MemArchive;
using settest::Members;

namespace {

using Bytes = std::vector<std::uint8_t>;

bool IsSizeError(const mkErr2& e) {
    return e.GetError() && e.GetError()->m_code == kmkErrProgramError;
}

// Sends the core output into a string for the life of the object.
class CapturedCoreOutput {
public:
    CapturedCoreOutput() { mkCoreOutput().Attach(m_buffer.rdbuf()); }
    // Runs before m_buffer is destroyed, so the core output is not left pointing at a dead buffer.
    // It goes to std::cerr's buffer afterwards, whatever was attached before the capture.
    ~CapturedCoreOutput() { mkCoreOutput().Attach(std::cerr.rdbuf()); }
    std::string Text() const { return m_buffer.str(); }

private:
    std::stringstream m_buffer;
};

} // namespace

TEST(mkSetFormsTest, TextForms) {
    mkSetFormat counted;
    counted.showCount = true;
    mkSetFormat plain;
    plain.ranges = 0;
    mkSetFormat shortText;
    shortText.maxLength = 3;
    mkSetFormat hex;
    hex.numberFormat = "%X";
    struct Case {
        std::vector<int> members;
        const mkSetFormat* options;
        const char* text;
    };
    const mkSetFormat defaults;
    // Three consecutive members become a range while two stay separate, so {1, 2, 3, 7, 8, 10}
    // reads 1-3,7,8,10. The empty set reads "empty" even when the count is asked for.
    for (const Case& c : std::vector<Case>{
             {{}, &defaults, "empty"},
             {{}, &counted, "empty"},
             {{4, 5}, &defaults, "4,5"},
             {{4, 5, 6}, &defaults, "4-6"},
             {{4, 6}, &defaults, "4,6"},
             {{0}, &defaults, "0"},
             {{1, 2, 3, 7, 8, 10}, &defaults, "1-3,7,8,10"},
             {{1, 2, 3, 7, 8, 10}, &counted, "[#=6] 1-3,7,8,10"},
             {{1, 2, 3, 7, 8, 10}, &plain, "1,2,3,7,8,10"},
             {{10, 20, 30}, &shortText, "10,20..."},
             {{10, 11, 12, 255}, &hex, "A-C,FF"},
         }) {
        EXPECT_EQ(Make(300, c.members).Format(*c.options), c.text);
    }
}

TEST(mkSetFormsTest, PrintingGoesToTheCoreOutput) {
    CapturedCoreOutput capture;
    // Padding follows the colon: with width 5, "ab" gets three spaces plus the usual one. A null
    // label drops colon and padding, and a label longer than the width, as in the third call, is
    // not cut.
    Make(64, {1, 2, 3}).PrintLabelled("ab", 5);
    Make(64, {}).PrintLabelled(nullptr, 5);
    Make(64, {9}).PrintLabelled("longer", 2);
    mkCoreOutput() << Make(64, {4, 6});
    mkCoreOutput().NewLine();
    EXPECT_EQ(capture.Text(), "ab:    1-3\nempty\nlonger: 9\n4,6\n");
}

TEST(mkSetFormsTest, ByteForms) {
    struct Case {
        std::vector<int> members;
        Bytes bytes;
    };
    // Member m is bit m % 8 of byte m / 8, and the form ends at the last non-zero byte: 33 is bit
    // 1 of byte 4, which gives 0x02 after four earlier bytes.
    for (const Case& c : std::vector<Case>{
             {{}, {}},
             {{0}, {0x01}},
             {{8}, {0x00, 0x01}},
             {{31}, {0x00, 0x00, 0x00, 0x80}},
             {{0, 33}, {0x01, 0x00, 0x00, 0x00, 0x02}},
         }) {
        mkSet set = Make(64, c.members);
        // The stray byte must vanish, which shows that ToBytes replaces the contents instead of
        // appending.
        Bytes bytes{0xEE};
        set.ToBytes(bytes);
        EXPECT_EQ(bytes, c.bytes);
        // Members 5 and 60 sit in different words of the set, so a FromBytes that left words
        // beyond the given bytes alone would fail here.
        mkSet back = Make(64, {5, 60});
        back.FromBytes(bytes.data(), bytes.size());
        EXPECT_EQ(Members(back), c.members);
        EXPECT_TRUE(Consistent(back));
    }

    // Trailing zero bytes from outside are tolerated and the highest word stays exact.
    mkSet set(64);
    const Bytes padded{0x02, 0, 0, 0, 0, 0, 0, 0};
    set.FromBytes(padded.data(), padded.size());
    EXPECT_EQ(Members(set), (std::vector<int>{1}));
    EXPECT_TRUE(Consistent(set));
}

TEST(mkSetFormsTest, ByteFormsBeyondTheSetAreRefused) {
    // A member at or above the size would be written past the set's storage or break its size.
    struct Case {
        int size;
        Bytes bytes;
    };
    // In the first case 0x04 is bit 2 of byte 1, so member 8 + 2 = 10. Byte 32 of the second holds
    // member 256. The 40 bytes of the third fill ten words exactly, so there it is members 300 to
    // 319 that exceed the size.
    for (const Case& c : std::vector<Case>{
             {10, {0x00, 0x04}},     // member 10 of a 10-bit set
             {256, Bytes(33, 0x01)}, // word 8 of inline storage
             {300, Bytes(40, 0xFF)}, // past the heap block of 10 words
             {0, {0x01}},
         }) {
        mkSet set = Make(c.size, c.size > 0 ? std::vector<int>{0} : std::vector<int>{});
        const auto before = Members(set);
        try {
            set.FromBytes(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "accepted " << c.bytes.size() << " bytes into " << c.size << " bits";
        } catch (const mkErr2& e) {
            EXPECT_TRUE(IsSizeError(e));
        }
        EXPECT_EQ(Members(set), before);
        EXPECT_TRUE(Consistent(set));
    }
}

TEST(mkSetFormsTest, ArchiveRoundTrips) {
    std::mt19937 gen(7);
    for (int round = 0; round < 200; ++round) {
        const int size = std::uniform_int_distribution<int>(0, 2000)(gen);
        mkSet set(size);
        for (int k = 0; k < 20 && size > 0; ++k)
            set.SetMember(std::uniform_int_distribution<int>(0, size - 1)(gen));
        const bool withSize = round % 2 == 0;

        MemArchive out(hvArchive::kWriting);
        set.Serialize(out, withSize);
        Bytes form;
        set.ToBytes(form);
        // The byte form follows a two-byte length, and the size adds four more bytes in front.
        EXPECT_EQ(out.Bytes().size(), (withSize ? 6u : 2u) + form.size());

        for (bool knowsSize : {true, false}) {
            MemArchive in(hvArchive::kReading, out.Bytes(), knowsSize);
            // At 2000 bits the target can hold the members of whatever size was drawn, which
            // matters when no size is stored. Member 1999 shows whether old contents are replaced.
            mkSet back(2000);
            back.SetMember(1999);
            back.Serialize(in, withSize);
            EXPECT_EQ(back.Size(), withSize ? set.Size() : 2000u);
            EXPECT_EQ(Members(back), Members(set));
            EXPECT_TRUE(Consistent(back));
            EXPECT_EQ(in.Position(), out.Bytes().size());
        }
    }

    // The one-argument slot and mkSerializeSet store the size.
    mkSet set = Make(100, {0, 99});
    MemArchive out(hvArchive::kWriting);
    mkSerializeSet(out, set);
    // Size 100 in four bytes, length 13 in two, both low byte first, then the bytes: 0x01 for
    // member 0, eleven zeros and the byte of member 99.
    Bytes expected{100, 0, 0, 0, 13, 0, 0x01};
    expected.resize(expected.size() + 11, 0);
    expected.push_back(0x08); // member 99: bit 3 of byte 12
    EXPECT_EQ(out.Bytes(), expected);
    MemArchive in(hvArchive::kReading, out.Bytes());
    mkSet back(5);
    static_cast<mkObject&>(back).Serialize(in);
    EXPECT_EQ(back.Size(), 100u);
    EXPECT_EQ(Members(back), (std::vector<int>{0, 99}));
}

TEST(mkSetFormsTest, DamagedArchivesFailWithoutChangingTheSet) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool withSize;
        bool sizeError; // else a stream error
    };
    // One above the maximum set size, little-endian.
    const std::uint32_t over = mkSet::s_maxSize + 1;
    const auto b0 = static_cast<std::uint8_t>(over), b1 = static_cast<std::uint8_t>(over >> 8),
               b2 = static_cast<std::uint8_t>(over >> 16);
    // The sixth case stores size 8 and two bytes whose last holds member 8; the seventh has nine
    // bytes whose last holds member 64, one past the end of the 64-bit reader.
    for (const Case& c : std::vector<Case>{
             {"length beyond the data", {0x10, 0x00, 0x01, 0x02}, false, false},
             {"largest length, no data", {0xFF, 0xFF}, false, false},
             {"truncated length", {0x01}, false, false},
             {"stored size above the maximum", {b0, b1, b2, 0, 0x01, 0x00, 0x01}, true, true},
             {"negative stored size", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, true, true},
             {"member above the stored size", {0x08, 0, 0, 0, 0x02, 0x00, 0x00, 0x01}, true, true},
             {"member above the reader's size", {0x09, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, false, true},
         }) {
        SCOPED_TRACE(c.what);
        for (bool knowsSize : {true, false}) {
            MemArchive in(hvArchive::kReading, c.bytes, knowsSize);
            mkSet set = Make(64, {3});
            bool sizeError = false, failed = false;
            try {
                set.Serialize(in, c.withSize);
            } catch (const mkErr2& e) {
                failed = true;
                sizeError = IsSizeError(e);
            } catch (const std::exception&) {
                failed = true;
            }
            EXPECT_TRUE(failed);
            if (failed) {
                EXPECT_EQ(sizeError, c.sizeError);
            }
            // A stored size must not be applied before the bytes have been accepted, or the sixth
            // case would leave a set of 8 bits.
            EXPECT_EQ(set.Size(), 64u);
            EXPECT_EQ(Members(set), (std::vector<int>{3}));
        }
    }
}

TEST(mkSetFormsTest, WritingRefusesAByteFormTooLongForItsLengthField) {
    // Raises the limit so that the length field is what refuses: member 599999 lies in byte 74999,
    // so the form takes 75000 bytes, while a two-byte length reaches 65535.
    ValueRestorer<std::uint32_t> lifted(mkSet::s_maxSize, 1u << 31);
    mkSet set(600000);
    set.SetMember(599999);
    MemArchive out(hvArchive::kWriting);
    EXPECT_THROW(set.Serialize(out, true), mkErr2);
    // The refusal has to come before the size is written, or four bytes would remain.
    EXPECT_TRUE(out.Bytes().empty());
}
