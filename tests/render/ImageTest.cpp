// The imaging core (PNG, JPEG, BMP) and the image helpers the OpenGL context draws pictures with.
#include "render/GLDispatch.h"
#include "render/ImageHelpers.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using compat::imaging::Image;
using compat::imaging::RGBQuad;

Image Sample() {
    // The colours rise with x and y up to 180 and 200, so they fit a byte, and no two pixels are
    // equal; a flipped or shifted picture shows. A row is 21 bytes, which BMP pads to 24.
    Image image;
    image.Create(7, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.SetPixelColor(
                x, y,
                RGBQuad{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 200, 255});
    return image;
}

TEST(ImageCodec, RoundTripsByFormat) {
    struct Case {
        int format;
        int tolerance;
    };
    // PNG and BMP lose nothing. JPEG gets a wide margin because the colours change steeply from
    // one pixel to the next.
    for (const Case& c : {Case{compat::imaging::kFormatPng, 0}, Case{compat::imaging::kFormatBmp, 0},
                          Case{compat::imaging::kFormatJpg, 40}}) {
        const Image original = Sample();
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(original.Encode(bytes, c.format)) << c.format;
        Image back;
        // The format is given as unknown, so the decoder has to recognise it from the bytes
        // themselves.
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), compat::imaging::kFormatUnknown)) << c.format;
        ASSERT_EQ(back.GetWidth(), 7);
        ASSERT_EQ(back.GetHeight(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const RGBQuad a = original.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
                EXPECT_LE(std::abs(a.red - b.red), c.tolerance) << c.format << " " << x << "," << y;
                EXPECT_LE(std::abs(a.blue - b.blue), c.tolerance);
            }
    }
}

TEST(ImageCodec, JpegKeepsItsDensity) {
    Image original = Sample();
    // The two densities differ so that swapped axes would be noticed.
    original.SetXDpi(300);
    original.SetYDpi(150);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(original.Encode(bytes, compat::imaging::kFormatJpg));
    Image back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), compat::imaging::kFormatJpg));
    EXPECT_EQ(back.GetXDpi(), 300);
    EXPECT_EQ(back.GetYDpi(), 150);
}

TEST(ImageCodec, PalettedBitmapsKeepTheirIndices) {
    Image image;
    // At one bit per pixel the ninth column starts a second byte, so index (8, 2) tests the step
    // across bytes as well as the last row.
    ASSERT_TRUE(image.Create(9, 3, 1));
    image.SetPixelIndex(0, 0, 1);
    image.SetPixelIndex(8, 2, 1);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(image.Encode(bytes, compat::imaging::kFormatBmp));
    Image back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), compat::imaging::kFormatBmp));
    EXPECT_EQ(back.GetBpp(), 1);
    EXPECT_EQ(back.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(back.GetPixelIndex(8, 2), 1);
    // A pixel that was not set: Create must have filled the picture with index 0.
    EXPECT_EQ(back.GetPixelIndex(4, 1), 0);
}

TEST(ImageCodec, RejectsDamagedAndOversizedInput) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Sample().Encode(bytes, compat::imaging::kFormatBmp));
    // A BMP file header has 14 bytes and the picture header follows. The cuts leave nothing, part
    // of the first header, part of the second, and a file that lacks its last byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{30}, bytes.size() - 1}) {
        Image image;
        EXPECT_FALSE(image.Decode(bytes.data(), cut, compat::imaging::kFormatBmp)) << cut;
        // A failed decode must leave no half-filled picture behind.
        EXPECT_FALSE(image.IsValid());
    }
    std::vector<std::uint8_t> huge = bytes;
    // The width is a little-endian number at offset 18, 14 bytes of file header plus 4. The bytes
    // FF FF FF 00 make 16777215.
    huge[18] = huge[19] = huge[20] = 0xFF; // width 16 million
    huge[21] = 0x00;
    Image image;
    EXPECT_FALSE(image.Decode(huge.data(), huge.size(), compat::imaging::kFormatBmp));
    // Begins like a PNG, but the signature breaks off after its first four bytes.
    const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(image.Decode(garbage, sizeof garbage, compat::imaging::kFormatUnknown));
    // A few hundred bytes whose frame header claims 5894 x 42999 pixels: refused before any pixel memory.
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(Sample().Encode(jpeg, compat::imaging::kFormatJpg));
    // FF C0 marks the baseline frame header. After the marker come a two-byte length and one byte
    // of precision, then the height at i + 5 and the width at i + 7, high byte first. The loop
    // bound keeps i + 8 inside the data.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Height 0xA7FF is 43007 and width 0x1706 is 5894.
            jpeg[i + 5] = 0xA7, jpeg[i + 6] = 0xFF, jpeg[i + 7] = 0x17, jpeg[i + 8] = 0x06;
            break;
        }
    EXPECT_FALSE(image.Decode(jpeg.data(), jpeg.size(), compat::imaging::kFormatJpg));
    // The lookup ignores case, and an extension it does not know gives kFormatUnknown.
    EXPECT_EQ(Image::FormatFromExtension("JPEG"), compat::imaging::kFormatJpg);
    EXPECT_EQ(Image::FormatFromExtension("xyz"), compat::imaging::kFormatUnknown);
}

TEST(ImageCodec, PngSizesTheDataCannotHoldAreRefused) {
    // 65 bytes claiming 65535 x 1024 pixels: more than deflate can pack into the file, refused before any
    // pixel memory. A real picture cut short is refused too; whole it reads.
    static const std::uint8_t kClaim[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0xff, 0xff, 0x00, 0x00, 0x04, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0xbb, 0xda, 0x8b, 0xe8, 0x00,
        0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0xed, 0xc1, 0x81, 0x00, 0x00, 0x00, 0x00, 0xc3,
        0xa0, 0xf9, 0x53, 0x5f, 0xe1, 0x00, 0x55, 0x01, 0x00, 0x00, 0x35, 0x33, 0x4e, 0x23};
    // In this process: the renderer's threads would not survive a fork.
    {
        Image image;
        // Deflate shrinks data by a factor of about 1032 at best, so 65 bytes can yield some 67
        // KB, while the claimed size needs over 8 MB even at one bit per pixel.
        EXPECT_FALSE(image.Decode(kClaim, sizeof kClaim, compat::imaging::kFormatUnknown));
        EXPECT_FALSE(image.IsValid());
    }
    Image noise;
    // The pattern changes from pixel to pixel, so the file stays large and its first half cannot
    // hold the whole picture.
    ASSERT_TRUE(noise.Create(300, 200, 24));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            noise.SetPixelColor(x, y,
                                RGBQuad{static_cast<std::uint8_t>(x * 7 + y),
                                        static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x * y),
                                        255});
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(noise.Encode(png, compat::imaging::kFormatPng));
    Image back;
    EXPECT_FALSE(back.Decode(png.data(), png.size() / 2, compat::imaging::kFormatPng));
    // The same object is used again after the refusal, so a failed decode must not spoil it for
    // the next one.
    ASSERT_TRUE(back.Decode(png.data(), png.size(), compat::imaging::kFormatPng));
    // The corner farthest from the origin, so the size and the row order have to be right as well.
    EXPECT_EQ(back.GetPixelColor(299, 199), noise.GetPixelColor(299, 199));
}

TEST(ImageHelpers, TransparencyAndContentBounds) {
    Image image;
    image.Create(10, 8, 24);
    const RGBQuad back{255, 255, 255, 255}, ink{0, 0, 255, 255};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            image.SetPixelColor(x, y, back);
    image.SetPixelColor(2, 1, ink);
    image.SetPixelColor(6, 4, ink);
    // The right and lower bounds are one past the content: ink at x = 2 and 6 and y = 1 and 4
    // gives 2, 1, 7, 5.
    EXPECT_EQ(GetContentBounds(image, back), (ImageBounds{2, 1, 7, 5}));
    EXPECT_EQ(image.GetTransIndex(), -1); // restored afterwards
    MakeColourTransparent(image, back);
    EXPECT_TRUE(image.IsTransparent());
    EXPECT_TRUE(SameRGB(image.GetTransColor(), back));
    SetImageTransparency(image, false, back);
    EXPECT_FALSE(image.IsTransparent());
    Image blank;
    blank.Create(4, 4, 24);
    // A picture that is all background gives its full size, not an empty rectangle. The new
    // picture counts as black because Create clears its pixels.
    EXPECT_EQ(GetContentBounds(blank, RGBQuad{0, 0, 0, 0}), (ImageBounds{0, 0, 4, 4}));
    Image paletted;
    paletted.Create(2, 2, 8);
    MakeColourTransparent(paletted, RGBQuad{255, 255, 255, 0});
    // With a palette the transparent colour is kept as an index, here the last one of an 8-bit
    // palette.
    EXPECT_EQ(paletted.GetTransIndex(), 255);
}

TEST(ImageHelpers, ArrowBitmapsAreResources) {
    for (std::uint16_t id : {181, 182, 183, 184}) {
        Image image;
        EXPECT_TRUE(LoadBitmapResource(image, id)) << id;
        EXPECT_EQ(image.GetWidth(), 16);
    }
    Image none;
    // The first number past the four arrows: a missing resource is reported by the return value.
    EXPECT_FALSE(LoadBitmapResource(none, 185));
}

TEST(ImageHelpers, DrawImageGLLeavesOutTheTransparentColour) {
    RecordingGLApi gl;
    // The calls are counted and not passed on, since this test sets up no scene or context to draw
    // in.
    gl.forward = false;
    SetGLApi(&gl);
    Image image;
    image.Create(2, 1, 24);
    image.SetPixelColor(0, 0, RGBQuad{0, 0, 255, 255});
    image.SetPixelColor(1, 0, RGBQuad{255, 255, 255, 255});
    // White becomes the transparent colour, so of the two pixels just the first is to show.
    MakeColourTransparent(image, RGBQuad{255, 255, 255, 255});
    DrawImageGL(image, 1, 2, 200);
    // The dispatch holds a pointer to the local recorder, so it is cleared before the recorder
    // goes out of scope. The counts below read the recorder itself and still work.
    SetGLApi(nullptr);
    EXPECT_EQ(gl.Count("DrawPixels"), 1u);
    // Six states saved and restored: depth test, depth function, blending, both factors, alignment.
    EXPECT_EQ(gl.Count("PixelStorei"), 2u);
    EXPECT_EQ(gl.Count("BlendFunc"), 4u);
}

} // namespace
