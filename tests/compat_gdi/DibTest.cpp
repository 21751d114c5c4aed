// Packed device-independent bitmaps: which headers are taken, and the pixels of every form.
#include <gtest/gtest.h>

#include "compat/gdi/Dib.h"
#include "tests/support/Budget.h"

using namespace compat::gdi;

namespace {

// A DIB with an info header of `headerSize` bytes and the given fields; `tail` follows the header.
std::vector<std::uint8_t> Dib(std::uint32_t headerSize, std::int32_t w, std::int32_t h, int bits,
                              std::uint32_t compression, std::uint32_t colorsUsed,
                              const std::vector<std::uint8_t>& tail) {
    // Bytes the writes below don't touch stay zero, so the image size at offset 20 and any header
    // bytes from 36 on read as 0. The last write covers offsets 32 to 35, so headerSize must be at
    // least 36; these tests pass 40, 64 and 108.
    std::vector<std::uint8_t> d(headerSize, 0);
    WriteLe32(d.data(), headerSize);
    WriteLe32(d.data() + 4, static_cast<std::uint32_t>(w));
    // A negative height goes in as two's complement, -2 as 0xFFFFFFFE, and marks rows stored top
    // down.
    WriteLe32(d.data() + 8, static_cast<std::uint32_t>(h));
    WriteLe16(d.data() + 12, 1);
    WriteLe16(d.data() + 14, static_cast<std::uint16_t>(bits));
    WriteLe32(d.data() + 16, compression);
    WriteLe32(d.data() + 32, colorsUsed);
    // The tail has to hold masks, colour table and pixel rows in the order the format lays them
    // out, since nothing is inserted between them here.
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

std::vector<std::uint8_t> Palette(std::initializer_list<Color> colours) {
    std::vector<std::uint8_t> t;
    // Table entries are stored blue, green, red and a zero byte, so the Color 0x0000FF (red)
    // becomes 0, 0, 255, 0.
    for (Color c : colours)
        t.insert(t.end(), {BlueOf(c), GreenOf(c), RedOf(c), 0});
    return t;
}

// The left operand is taken by value, so appending pixel data to a shared palette leaves that
// palette unchanged for the next case.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A fatal ASSERT can't be used in a function that returns a value, so the check is an EXPECT and
// the message goes back to the caller even when the bitmap was wrongly accepted.
std::string Refusal(const std::vector<std::uint8_t>& dib) {
    DibLayout d;
    std::string error;
    EXPECT_FALSE(DescribeDib(dib.data(), dib.size(), d, error));
    return error;
}

TEST(Dib, HeadersAndSizesAreCheckedBeforeUse) {
    // Four bytes are exactly one padded row of a single 24-bit pixel, so the cases with a bad
    // field are not also short of pixel data.
    const std::vector<std::uint8_t> row(4, 0);
    struct Case {
        std::vector<std::uint8_t> dib;
        const char* reason;
    };
    // Each case should fail for its own reason. 10000 x 10000 at 1 bit has sides below 40000 but
    // 100 million pixels. Zero colours used at 8 bits means 256 entries, or 1024 bytes, and only 4
    // follow. 4 x 4 at 24 bits needs 48 bytes. The fields case carries 2 of its 12 mask bytes. The
    // height -2147483647 - 1 is the lowest 32-bit value, whose negation would overflow.
    const Case cases[] = {
        {{12, 0, 0}, "incomplete"},
        {Dib(64, 1, 1, 24, BI_RGB, 0, row), "64 bytes"},
        {Dib(40, 1, 1, 7, BI_RGB, 0, row), "7 bits"},
        {Dib(40, 1, 1, 24, BI_RLE8, 0, row), "compression 1"},
        {Dib(40, 1, 1, 8, 4, 0, row), "compression 4"},
        {Dib(40, 0, 1, 24, BI_RGB, 0, row), "no pixels"},
        {Dib(40, 40000, 1, 24, BI_RGB, 0, row), "too large"},
        {Dib(40, 10000, 10000, 1, BI_RGB, 0, row), "too large"},
        {Dib(40, 1, -2147483647 - 1, 24, BI_RGB, 0, row), "too large"},
        {Dib(40, 1, 1, 8, BI_RGB, 257, row), "257 colours"},
        {Dib(40, 1, 1, 8, BI_RGB, 0, row), "colour table"},
        {Dib(40, 4, 4, 24, BI_RGB, 0, row), "cut short"},
        {Dib(40, 1, 1, 16, BI_BITFIELDS, 0, {0, 0}), "masks"},
        {Dib(40, 2, -2, 8, BI_RLE8, 1, Palette({0})), "top down"},
    };
    // Only a fragment of the message is matched, so its wording may change around the offending
    // number or phrase.
    for (const Case& c : cases)
        EXPECT_NE(Refusal(c.dib).find(c.reason), std::string::npos) << c.reason;
}

TEST(Dib, PixelsOfEveryFormDecode) {
    const Color red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> dib;
        std::vector<Color> pixels; // top-down, 2 x 2
    };
    // Stored rows are padded to 4 bytes, and with a positive height the first stored row is the
    // bottom one. In the 1-bit case 0x40 starts with bits 01, giving red, white at the bottom, and
    // 0x80 starts with 10, giving white, red at the top. In the 16-bit cases a full 5-bit or 6-bit
    // channel must widen to 255, or white would not compare equal.
    const Case cases[] = {
        {"24 bits bottom up", Dib(40, 2, 2, 24, BI_RGB, 0, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}),
         {blue, white, red, green}},
        {"24 bits top down", Dib(40, 2, -2, 24, BI_RGB, 0, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}),
         {red, green, blue, white}},
        {"1 bit", Dib(40, 2, 2, 1, BI_RGB, 2, Palette({red, white}) + std::vector<std::uint8_t>{0x40, 0, 0, 0, 0x80, 0, 0, 0}),
         {white, red, red, white}},
        {"4 bits of 3 colours", Dib(40, 2, 2, 4, BI_RGB, 3, Palette({red, green, blue}) + std::vector<std::uint8_t>{0x12, 0, 0, 0, 0x20, 0, 0, 0}),
         {blue, red, green, blue}},
        {"16 bits 5-5-5", Dib(40, 2, 2, 16, BI_RGB, 0, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}),
         {blue, white, red, green}},
        {"16 bits 5-6-5 in fields", Dib(40, 2, 2, 16, BI_BITFIELDS, 0, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}),
         {blue, white, red, green}},
        {"32 bits in a 108-byte header", [] {
             // With this header size the masks lie inside the header, at offsets 40, 44 and 48, so
             // the tail is pixels only. Dib leaves those offsets zero, which is why they are
             // filled in afterwards. The bytes 0, 0, 255, 0 read as 0x00FF0000, which the first
             // mask picks out as red.
             auto d = Dib(108, 2, 2, 32, BI_BITFIELDS, 0, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
             WriteLe32(d.data() + 40, 0xFF0000);
             WriteLe32(d.data() + 44, 0x00FF00);
             WriteLe32(d.data() + 48, 0x0000FF);
             return d;
         }(), {blue, white, red, green}},
        // RLE8: a run of two, end of line; a delta of (1, 0); an absolute run is needed for 3+ pixels only.
        {"RLE8", Dib(40, 2, 2, 8, BI_RLE8, 3, Palette({white, red, green}) + std::vector<std::uint8_t>{2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1}),
         {white, green, red, red}},
        // RLE4: the bottom row ends at once; the top row is an absolute run of three nibbles.
        {"RLE4 absolute", Dib(40, 2, 2, 4, BI_RLE4, 3, Palette({white, red, green}) + std::vector<std::uint8_t>{0, 0, 0, 3, 0x21, 0x20, 0, 1}),
         {green, red, white, white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        std::string error;
        // A failed decode ends the test here, because the size and pixel checks below would have
        // no valid bitmap to read.
        ASSERT_TRUE(DecodeDib(c.dib.data(), c.dib.size(), b, error)) << error;
        ASSERT_EQ(b.Width(), 2);
        ASSERT_EQ(b.Height(), 2);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(
            (std::vector<Color>{b.GetPixel(0, 0), b.GetPixel(1, 0), b.GetPixel(0, 1), b.GetPixel(1, 1)}),
            c.pixels);
    }
}

TEST(Dib, TwentyFourBitsRoundTripWithPaddedRows) {
    Bitmap b(5, 3);
    // Red varies with x and green with y, so all 15 pixels differ and a mirrored, flipped or
    // shifted picture can't pass.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.SetPixel(x, y, MakeColor(x * 50, y * 100, 7));
    const std::vector<std::uint8_t> dib = EncodeDib24(b);
    // Five pixels take 15 bytes, padded to 16, so the whole is 40 + 48 = 88 bytes.
    EXPECT_EQ(dib.size(), 40u + 3 * 16);
    Bitmap back;
    std::string error;
    ASSERT_TRUE(DecodeDib(dib.data(), dib.size(), back, error));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.GetPixel(x, y), b.GetPixel(x, y));
    Bitmap target(10, 6, 0);
    DeviceContext dc(&target);
    // The result is the number of source rows used, 3, not the 6 rows drawn.
    EXPECT_EQ(dc.StretchDIBits({0, 0, 10, 6}, {0, 0, 5, 3}, dib.data(), dib.size()), 3);
    // At twice the size, the last target pixel (9, 5) comes from the last source pixel (4, 2).
    EXPECT_EQ(target.GetPixel(9, 5), b.GetPixel(4, 2));
    // The byte left out is only padding of the last row, yet the bitmap counts as cut short and 0
    // rows are reported.
    EXPECT_EQ(dc.StretchDIBits({0, 0, 10, 6}, {0, 0, 5, 3}, dib.data(), dib.size() - 1), 0);
}

TEST(Dib, CompressedPixelsMustReachTheEndOfThePicture) {
    const std::vector<std::uint8_t> palette = Palette({MakeColor(255, 255, 255), MakeColor(255, 0, 0)});
    // 16384 x 4096 pixels claimed by 1.5 KB of runs that stop after a few rows: refused from the codes
    // alone, before any pixel memory.
    std::vector<std::uint8_t> runs;
    for (int row = 0; row < 6; ++row) {
        // 64 runs of 255 fill 16320 of the 16384 pixels in a row; the pair 0, 0 then moves on to
        // the next row.
        for (int k = 0; k < 64; ++k)
            runs.insert(runs.end(), {255, 1});
        runs.insert(runs.end(), {0, 0});
    }
    const std::vector<std::uint8_t> hostile = Dib(40, 16384, 4096, 8, BI_RLE8, 2, palette + runs);
    // The picture has 67108864 pixels, twice 32 << 20, so even one byte for each would go over
    // that figure. The lambda folds both conditions into one result: a successful decode or a
    // different message gives false.
    const std::string outcome = testsupport::RunWithin({32u << 20, 10}, [&] {
        Bitmap out;
        std::string error;
        return !DecodeDib(hostile.data(), hostile.size(), out, error) &&
               error == "the bitmap's compressed pixels end before the picture does";
    });
    EXPECT_EQ(outcome, "ok");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> runs;
        bool complete;
    };
    // The picture is 4 x 2. Data may stop early only through an end code or by moving past the
    // top, as the delta of 5 rows does; otherwise the rows must be filled, so 4 + 4 pixels pass
    // and 4 + 3 do not. The last two cases promise more bytes than follow: 4 pixels with 2
    // present, and a delta without its row count.
    const Case cases[] = {
        {"end of bitmap", {2, 1, 0, 1}, true},
        {"a delta past the top", {0, 2, 0, 5}, true},
        {"the top row filled without an end", {4, 1, 0, 0, 4, 1}, true},
        {"the top row short", {4, 1, 0, 0, 3, 1}, false},
        {"the bottom row only", {4, 1, 0, 0}, false},
        {"an absolute run cut short", {0, 0, 0, 4, 1, 1}, false},
        {"a delta cut short", {0, 2, 1}, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> dib = Dib(40, 4, 2, 8, BI_RLE8, 2, palette + c.runs);
        DibLayout d;
        std::string error;
        // DescribeDib alone must give the verdict, so an incomplete picture is caught without
        // decoding into a Bitmap.
        EXPECT_EQ(DescribeDib(dib.data(), dib.size(), d, error), c.complete) << c.what << ": " << error;
    }
}

} // namespace
