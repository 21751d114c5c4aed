/*
 * Checks the bytes hvArchive writes and what it makes of them on reading, using an in-memory
 * archive whose bytes can be inspected. Most tests feed the output of a writing archive to a
 * reading one, which must call the same operations in the same order. Strings start with a count
 * and marks contain a string, so a change to the count form reaches them all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hvutil/hvArchive.h"

namespace {

using MemArchive = hvMemoryArchive;

// The loop variable is unsigned because a negative char would shift to a negative index into
// digits.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(ArchiveStreamTest, CountsUseTheShortestFormAndReadBack) {
    struct Case {
        std::uint32_t value;
        const char* hex;
    };
    // Counts below 255 take one byte, those up to 65533 take FF and two little-endian bytes, and
    // larger ones take FF FF FF and four. So 70000, which is 0x11170, ends in 70 11 01 00. The
    // writer moves to the long form at 65534 already, although that value would fit in two bytes.
    const std::vector<Case> cases = {
        {0, "00"},
        {254, "FE"},
        {255, "FF FF 00"},
        {256, "FF 00 01"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {65535, "FF FF FF FF FF 00 00"},
        {70000, "FF FF FF 70 11 01 00"},
        {0xFFFFFFFFu, "FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MemArchive out(hvArchive::kWriting);
        out.WriteCount(c.value);
        EXPECT_EQ(Hex(out.Bytes()), c.hex);

        MemArchive in(hvArchive::kReading, out.Bytes());
        std::size_t consumed = 0;
        EXPECT_EQ(in.ReadCount(&consumed), c.value);
        EXPECT_EQ(consumed, out.Bytes().size());
    }
}

// WriteCount gives 65534 seven bytes, but the reader must also take FF FE FF as 0xFFFE and stop
// after those three.
TEST(ArchiveStreamTest, ReaderAcceptsThreeByteFormOf65534) {
    MemArchive in(hvArchive::kReading, std::string("\xFF\xFE\xFF", 3));
    std::size_t consumed = 0;
    EXPECT_EQ(in.ReadCount(&consumed), 65534u);
    EXPECT_EQ(consumed, 3u);
}

TEST(ArchiveStreamTest, StringsRoundTrip) {
    // Seven is odd, so each run of 256 indices yields every byte value; the length also forces the
    // seven-byte count.
    std::string binary(70000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7);
    const std::vector<std::string> cases = {
        "", "a", std::string(254, 'x'), std::string(255, 'y'), std::string("nul\0inside", 10), binary};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size());
        MemArchive out(hvArchive::kWriting);
        out.WriteString(text);
        MemArchive in(hvArchive::kReading, out.Bytes());
        // The old text proves that reading replaces the string, even when the stored one is empty.
        std::string back = "old contents";
        in.ReadString(back);
        EXPECT_EQ(back, text);
        EXPECT_EQ(in.Position(), out.Bytes().size());
    }
    MemArchive empty(hvArchive::kWriting);
    empty.WriteString("");
    EXPECT_EQ(Hex(empty.Bytes()), "00");
}

// A mark is '$' (24) and then the name as a counted string, here 05 and five letters. The
// archive's direction decides whether Mark writes or compares.
TEST(ArchiveStreamTest, MarkWritesDollarAndNameAndChecksOnRead) {
    MemArchive out(hvArchive::kWriting);
    out.Mark("atoms");
    EXPECT_EQ(Hex(out.Bytes()), "24 05 61 74 6F 6D 73");

    MemArchive good(hvArchive::kReading, out.Bytes());
    EXPECT_NO_THROW(good.Mark("atoms"));

    struct Case {
        std::string bytes;
        const char* expected;
    };
    const std::vector<Case> mismatches = {
        {out.Bytes(), "bonds"},                 // other name, same length
        {out.Bytes(), "atom"},                  // shorter name
        {out.Bytes(), "atomsx"},                // longer name
        {"#" + out.Bytes().substr(1), "atoms"}, // wrong mark byte
    };
    for (const Case& c : mismatches) {
        SCOPED_TRACE(c.expected);
        MemArchive in(hvArchive::kReading, c.bytes);
        try {
            in.Mark(c.expected);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Stream read error (at mark \"") + c.expected + "\")");
        }
    }
}

TEST(ArchiveStreamTest, BogusStringLengthFailsWithoutAllocating) {
    const std::string bogus =
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + "abc"; // 4 GiB declared, 3 present
    {
        MemArchive in(hvArchive::kReading, bogus);
        std::string text = "keep";
        try {
            in.ReadString(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Stream read error (", 0), 0u) << e.what();
        }
        EXPECT_EQ(text, "keep");
        EXPECT_EQ(in.LargestRead(), 4u); // only the count itself was read
    }
    {
        // A stream that cannot tell its size: the string grows only with the bytes that arrive.
        MemArchive in(hvArchive::kReading, bogus, false);
        std::string text;
        // With no size to check the count against, the failure comes only when the bytes run out;
        // until then buffer and reads must stay within 1 MiB.
        EXPECT_THROW(in.ReadString(text), std::out_of_range);
        EXPECT_LE(text.capacity(), 1u << 20);
        EXPECT_LE(in.LargestRead(), 1u << 20);
    }
}

TEST(ArchiveStreamTest, TruncatedInputFailsAtEveryOffset) {
    const std::string longText(300, 'L');
    MemArchive out(hvArchive::kWriting);
    out.WriteCount(7);
    out.WriteString("name");
    out.Mark("atoms");
    out.WriteString(longText);
    out.WriteCount(70000);
    out.WriteString("");
    const std::string full = out.Bytes();

    // Must follow the write order above. On a cut stream its expectations still check the values
    // read before the throw.
    auto readAll = [&](MemArchive& in) {
        EXPECT_EQ(in.ReadCount(), 7u);
        std::string s;
        in.ReadString(s);
        EXPECT_EQ(s, "name");
        in.Mark("atoms");
        in.ReadString(s);
        EXPECT_EQ(s, longText);
        EXPECT_EQ(in.ReadCount(), 70000u);
        in.ReadString(s);
        EXPECT_EQ(s, "");
    };
    for (bool knowsSize : {true, false}) {
        MemArchive whole(hvArchive::kReading, full, knowsSize);
        readAll(whole);
        EXPECT_EQ(whole.Position(), full.size());
        // The full stream has 1 + 5 + 7 + 303 + 7 + 1 = 324 bytes. The last cut, 323, drops only
        // the 00 of the closing empty string, and that must throw too instead of passing as empty.
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            SCOPED_TRACE(cut);
            MemArchive in(hvArchive::kReading, full.substr(0, cut), knowsSize);
            EXPECT_THROW(readAll(in), std::exception);
        }
    }
}

} // namespace
