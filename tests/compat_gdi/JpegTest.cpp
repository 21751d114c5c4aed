// The JPEG codec's buffer layout, its limits and its failures, which come back as messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "compat/jpeg/Jpeg.h"
#include "tests/support/Budget.h"

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // A file that can't be opened yields an empty vector rather than an error, so callers assert
    // that the result isn't empty before patching it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Jpeg, RoundTripKeepsTheBufferLayout) {
    const int w = 16, h = 8;
    std::vector<std::uint8_t> bgr(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are packed blue, green, red with no row padding, and row 0 is the top. The
            // four quadrants come out magenta, red, blue and black, so swapped channels or a
            // flipped picture can't match.
            std::uint8_t* p = &bgr[(y * w + x) * 3];
            p[0] = x < 8 ? 255 : 0; // blue on the left
            p[1] = 0;
            p[2] = y < 4 ? 255 : 0; // red at the top
        }
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(compat::jpeg::WriteImage(bgr.data(), w, h, 100, file, error)) << error;
    compat::jpeg::Header header;
    ASSERT_TRUE(compat::jpeg::ReadHeader(file.data(), file.size(), header, error));
    EXPECT_EQ(header.width, w);
    EXPECT_EQ(header.height, h);
    std::vector<std::uint8_t> back(bgr.size());
    ASSERT_TRUE(compat::jpeg::ReadImage(file.data(), file.size(), back.data(), back.size(), error));
    double squared = 0;
    for (std::size_t i = 0; i < bgr.size(); ++i)
        squared += std::pow(double(bgr[i]) - back[i], 2);
    // JPEG is lossy, so closeness is measured instead of equality. 40 dB means a mean squared
    // error of about 6.5, while swapping blue and red would give about 5 dB. The 1e-9 avoids
    // dividing by zero when the bytes come back identical.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / bgr.size() + 1e-9));
    EXPECT_GT(psnr, 40.0);
    // The buffer needs 16 * 8 * 3 = 384 bytes, and 383 must be refused.
    EXPECT_FALSE(compat::jpeg::ReadImage(file.data(), file.size(), back.data(), back.size() - 1, error));
    EXPECT_NE(error.find("too small"), std::string::npos);
}

TEST(Jpeg, FailuresComeBackAsMessages) {
    std::string error;
    compat::jpeg::Header header;
    const std::vector<std::uint8_t> garbage(100, 0x55);
    EXPECT_FALSE(compat::jpeg::ReadHeader(garbage.data(), garbage.size(), header, error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    EXPECT_FALSE(compat::jpeg::ReadHeader(nullptr, 0, header, error));
    // The frame header of the cjpeg fixture made to announce 40000 x 40000 pixels.
    std::vector<std::uint8_t> big = ReadBytes(VERANTH_TEST_DATA "/slatepen/baseline.jpg");
    ASSERT_FALSE(big.empty());
    // FF C0 starts a baseline frame header: two length bytes, one precision byte, then height at i
    // + 5 and width at i + 7, high byte first. 40000 is 0x9C40, so 0x9C and 0x40 are stored. The
    // bound keeps i + 8 inside the data without subtracting from an unsigned size.
    for (std::size_t i = 0; i + 9 < big.size(); ++i)
        if (big[i] == 0xFF && big[i + 1] == 0xC0) {
            big[i + 5] = big[i + 7] = 40000 >> 8;
            big[i + 6] = big[i + 8] = 40000 & 0xFF;
            break;
        }
    EXPECT_FALSE(compat::jpeg::ReadHeader(big.data(), big.size(), header, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(compat::jpeg::WriteImage(nullptr, 4, 4, 90, out, error));
    // A valid pixel pointer leaves the zero width as the only reason to refuse.
    const std::vector<std::uint8_t> pixel(3, 0);
    EXPECT_FALSE(compat::jpeg::WriteImage(pixel.data(), 0, 1, 90, out, error));
}

TEST(Jpeg, PicturesTheDataCannotHoldAreRefused) {
    // The cjpeg fixtures made to claim 8192 x 8192 pixels: refused before anything is decoded.
    for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg"}) {
        std::vector<std::uint8_t> claim = ReadBytes(std::string(VERANTH_TEST_DATA "/slatepen/") + name);
        ASSERT_FALSE(claim.empty()) << name;
        // FF C2 is the progressive counterpart of FF C0, with the size at the same offsets, so one
        // patch serves every fixture. 0x2000 is 8192.
        for (std::size_t i = 0; i + 9 < claim.size(); ++i)
            if (claim[i] == 0xFF && (claim[i + 1] == 0xC0 || claim[i + 1] == 0xC2)) {
                claim[i + 5] = claim[i + 7] = 0x20;
                claim[i + 6] = claim[i + 8] = 0x00;
                break;
            }
        // The expected message names the data's capacity, not the "too large" limit, so 8192 a
        // side must get past that limit and fail on the length of the file.
        const std::string outcome = testsupport::RunWithin({64u << 20, 10}, [&] {
            std::string error;
            compat::jpeg::Header header;
            return !compat::jpeg::ReadHeader(claim.data(), claim.size(), header, error) &&
                   error.find("8192 x 8192 pixels cannot be held in") != std::string::npos;
        });
        EXPECT_EQ(outcome, "ok") << name;
    }
    // A picture of 512 x 512 pixels of noise cut in half is refused where its data ends, not filled from
    // nothing; whole it reads, and without its end marker too.
    constexpr int kSide = 512;
    std::vector<std::uint8_t> noise(kSide * kSide * 3);
    // A fixed seed gives the same noise on every run. The top 8 bits are taken because the low
    // bits of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(compat::jpeg::WriteImage(noise.data(), kSide, kSide, 90, file, error)) << error;
    std::vector<std::uint8_t> pixels(noise.size());
    // Noise compresses poorly, so the picture data makes up nearly all of the file and half of it
    // ends well before the last row.
    EXPECT_FALSE(compat::jpeg::ReadImage(file.data(), file.size() / 2, pixels.data(), pixels.size(), error));
    EXPECT_EQ(error, "the picture's data ends before its last row");
    EXPECT_TRUE(compat::jpeg::ReadImage(file.data(), file.size(), pixels.data(), pixels.size(), error))
        << error;
    // The copy is needed because the next read writes into the same buffer.
    const std::vector<std::uint8_t> whole = pixels;
    // The last two bytes are the end marker FF D9. Every row is complete without it, so the pixels
    // must match the full read exactly.
    EXPECT_TRUE(compat::jpeg::ReadImage(file.data(), file.size() - 2, pixels.data(), pixels.size(), error))
        << error;
    EXPECT_EQ(pixels, whole);
}

} // namespace
