// Pictures compared with reference PNG files by pixel statistics: a pixel differs when its red, green or
// blue is off by more than a tenth of the range. With VERANTH_WRITE_REFERENCES set, the picture becomes the
// reference instead (look at it before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "compat/gdi/Gdi.h"
#include "compat/imaging/Image.h"

namespace picturecompare {

inline bool LoadPng(const std::string& path, compat::gdi::Bitmap& bitmap) {
    compat::imaging::Image image;
    if (!image.Load(path, compat::imaging::kFormatPng)) return false;
    image.ToBitmap(bitmap);
    return true;
}

// How many pixels differ; every pixel when the sizes differ.
inline std::int64_t DifferentPixels(const compat::gdi::Bitmap& a, const compat::gdi::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return static_cast<std::int64_t>(std::max(a.Width() * a.Height(), b.Width() * b.Height()));
    std::int64_t n = 0;
    constexpr int kLimit = 25;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const auto p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (std::abs(compat::gdi::RedOf(p) - compat::gdi::RedOf(q)) > kLimit ||
                std::abs(compat::gdi::GreenOf(p) - compat::gdi::GreenOf(q)) > kLimit ||
                std::abs(compat::gdi::BlueOf(p) - compat::gdi::BlueOf(q)) > kLimit)
                ++n;
        }
    return n;
}

// The PNG file at `path` shows what the reference shows, but for at most `percent` of its pixels.
inline void ExpectPngMatches(const std::string& path, const std::string& reference, double percent) {
    compat::gdi::Bitmap picture, expected;
    ASSERT_TRUE(LoadPng(path, picture)) << path;
    if (std::getenv("VERANTH_WRITE_REFERENCES")) {
        compat::imaging::Image image;
        ASSERT_TRUE(image.CreateFromBitmap(picture));
        ASSERT_TRUE(image.Save(reference, compat::imaging::kFormatPng)) << reference;
        return;
    }
    ASSERT_TRUE(LoadPng(reference, expected)) << reference;
    const std::int64_t total = static_cast<std::int64_t>(expected.Width()) * expected.Height();
    const std::int64_t off = DifferentPixels(picture, expected);
    EXPECT_LE(static_cast<double>(off) * 100, percent * static_cast<double>(total))
        << path << " against " << reference << ": " << off << " of " << total << " pixels differ";
}

} // namespace picturecompare
