// The JPEG codec's buffer layout, its limits and its failures, which come back as messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "compat/jpeg/Jpeg.h"

namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Jpeg, RoundTripKeepsTheBufferLayout) {
    const int w = 16, h = 8;
    std::vector<std::uint8_t> bgr(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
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
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / bgr.size() + 1e-9));
    EXPECT_GT(psnr, 40.0);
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
    const std::vector<std::uint8_t> pixel(3, 0);
    EXPECT_FALSE(compat::jpeg::WriteImage(pixel.data(), 0, 1, 90, out, error));
}

} // namespace
