// The imaging kit's encoders beyond BMP, PNG and JPEG, read back by ImageMagick: every format names its
// size and shows the picture's pixels; TIFF keeps its resolution, photometric mode and pages; an animated
// GIF keeps its frames, delays, loops and comment; PNG keeps transparency, palettes and resolution.
#include <gtest/gtest.h>

#include <fstream>

#include "compat/imaging/Image.h"
#include "tests/support/PeerShell.h"
#include "tests/support/ScratchFolder.h"

namespace {

using compat::imaging::Image;
using compat::imaging::RGBQuad;
using peershell::Quoted;
using peershell::Shell;

// Four blocks of colour on a 48 x 32 picture, and a white stripe at the top.
Image Blocks() {
    // Rows count from the bottom: y = 0 is the lowest row, while ImageMagick counts from the top.
    // Its row 1 of this picture is therefore y = 30, inside the white stripe.
    Image image;
    image.Create(48, 32, 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            RGBQuad c = x < 24 ? (y < 16 ? RGBQuad{0, 0, 255, 255} : RGBQuad{0, 200, 0, 255})
                               : (y < 16 ? RGBQuad{200, 40, 0, 255} : RGBQuad{20, 20, 20, 255});
            // Comes after the block colours so that it overrides them. The stripe is the four rows
            // 28 to 31, and its white is the fifth colour of the picture, which the GIF and PNG
            // tests make transparent.
            if (y >= 28) c = RGBQuad{255, 255, 255, 255};
            image.SetPixelColor(x, y, c);
        }
    return image;
}

class ImageEncoders : public ScratchFolderTest {
protected:
    // The base class sets up first. A skip raised here keeps the test body from running, so the
    // tests below may take both tools for granted.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (!peershell::HaveTool("identify") || !peershell::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick is not installed";
    }
    std::string Write(const std::vector<std::uint8_t>& bytes, const std::string& name) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before the path goes to an external tool.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The file as ImageMagick decodes it (its first frame), through a PNG.
    Image Decoded(const std::string& path) {
        // The suffix is added to the full name, so blocks.tif becomes blocks.tif.back.png and the
        // file under test is not overwritten.
        const std::string png = path + ".back.png";
        // "[0]" picks the first frame or page, and png24 forces plain RGB whatever the source was,
        // grey, black and white or CMYK, so callers can compare channels directly.
        Shell("convert " + Quoted(path + "[0]") + " -alpha off png24:" + Quoted(png));
        Image back;
        // A check that goes on, since ASSERT cannot be used in a function that returns a value.
        // Callers assert the size before they read pixels.
        EXPECT_TRUE(back.Load(png, compat::imaging::kFormatPng)) << path;
        return back;
    }
};

// The value of a short tag of a little-endian TIFF's first directory; -1 when it is missing.
int FirstIfdTag(const std::vector<std::uint8_t>& t, int tag) {
    // Both readers join bytes with the lowest first, which is why a file that does not begin with
    // 'I' is turned away below.
    auto u16 = [&](std::size_t at) { return t[at] | (t[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at) | (u16(at + 2) << 16)); };
    if (t.size() < 8 || t[0] != 'I') return -1;
    // The eight-byte header holds the byte order, the number 42 and, at offset 4, the position of
    // the first directory.
    const std::size_t ifd = u32(4);
    // A directory is a two-byte count followed by entries of 12 bytes: tag, type, count of values,
    // then the value at offset 8. Entry 0 starts at ifd + 2, so its value is at ifd + 10.
    for (int i = 0; i < u16(ifd); ++i)
        if (u16(ifd + 2 + 12 * static_cast<std::size_t>(i)) == tag)
            return u16(ifd + 2 + 12 * static_cast<std::size_t>(i) + 8);
    return -1;
}

// Integer luminance. The weights add up to 1000, so white stays exactly 255; the green block gives
// 587 * 200 / 1000 = 117 after truncation.
std::uint8_t Grey(const RGBQuad& q) {
    return static_cast<std::uint8_t>((299 * q.red + 587 * q.green + 114 * q.blue) / 1000);
}

TEST_F(ImageEncoders, EveryFormatShowsThePictureAtItsSize) {
    struct Case {
        int format;
        const char* extension;
        const char* magick;
        int tolerance; // per channel; -1: compared by luminance, -2: black or white by luminance
    };
    // The magick column is the format name that identify prints. A tolerance of 0 also holds for
    // JP2 and J2K, so their encoding has to be lossless.
    const Case cases[] = {
        {compat::imaging::kFormatTif, "tif", "TIFF", 0}, {compat::imaging::kFormatJp2, "jp2", "JP2", 0},
        {compat::imaging::kFormatJpc, "j2c", "J2K", 0},  {compat::imaging::kFormatIco, "ico", "ICO", 0},
        {compat::imaging::kFormatTga, "tga", "TGA", 0},  {compat::imaging::kFormatPcx, "pcx", "PCX", 0},
        {compat::imaging::kFormatPnm, "ppm", "PPM", 0},  {compat::imaging::kFormatRas, "ras", "SUN", 0},
        {compat::imaging::kFormatPgx, "pgx", "PGX", -1}, {compat::imaging::kFormatWbmp, "wbmp", "WBMP", -2},
    };
    const Image original = Blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(Image::FormatFromExtension(c.extension), c.format);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(original.Encode(bytes, c.format));
        const std::string path = Write(bytes, std::string("blocks.") + c.extension);
        EXPECT_EQ(Shell("identify -format '%m %w %h\\n' " + Quoted(path)), std::string(c.magick) + " 48 32");
        const Image back = Decoded(path);
        // The loops below read a fixed 48 x 32 area, so a wrong size must end the test here.
        ASSERT_EQ(back.GetWidth(), 48);
        ASSERT_EQ(back.GetHeight(), 32);
        // Mismatches are counted and checked once, so a broken format gives one failure and not up
        // to 1536.
        int off = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const RGBQuad a = original.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
                // A decoded grey picture has equal channels, so red stands for all three. One
                // level of difference is allowed for rounding. In the black and white case just
                // the stripe reaches 128; the four blocks all fall below it.
                if (c.tolerance == -1)
                    off += std::abs(Grey(a) - b.red) > 1;
                else if (c.tolerance == -2)
                    off += (Grey(a) >= 128 ? 255 : 0) != b.red;
                else
                    off += a.red != b.red || a.green != b.green || a.blue != b.blue;
            }
        EXPECT_EQ(off, 0);
    }
}

TEST_F(ImageEncoders, TiffKeepsResolutionPhotometricModeAndPages) {
    Image page = Blocks();
    page.SetXDpi(300);
    page.SetYDpi(300);
    struct Case {
        compat::imaging::TiffOptions options;
        const char* colourspace;
    };
    // The second option is the photometric mode, 2 for RGB and 5 for separated inks; the third is
    // the planar configuration, 1 for interleaved samples and 2 for separate planes.
    for (const Case& c : {Case{{1, 2, 1}, "sRGB"}, Case{{1, 5, 1}, "CMYK"}, Case{{1, 2, 2}, "sRGB"}}) {
        SCOPED_TRACE(c.colourspace);
        page.SetTiffOptions(c.options);
        // Copied after the options are set, so the second page carries the same options and
        // resolution. The changed pixel makes the two pages differ.
        Image second = page;
        second.SetPixelColor(0, 0, RGBQuad{1, 2, 3, 255});
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Image::EncodeFrames({&page, &second}, compat::imaging::kFormatTif, {}, bytes));
        const std::string path = Write(bytes, "pages.tif");
        const std::string page1 = std::string("48 32 300 PixelsPerInch ") + c.colourspace + " " +
                                  (c.options.photometric == 5 ? "separated" : "RGB") + "|";
        // identify prints the format once per page, so a lost page or a page with other properties
        // changes the joined text.
        EXPECT_EQ(Shell("identify -format '%w %h %x %U %[colorspace] %[tiff:photometric]|' " + Quoted(path)),
                  page1 + page1);
        EXPECT_EQ(FirstIfdTag(bytes, 284), c.options.planar); // planar configuration
        EXPECT_EQ(FirstIfdTag(bytes, 259), 1);                // no compression
        const Image back = Decoded(path);
        ASSERT_EQ(back.GetWidth(), 48);
        // The point (40, 20) lies in the dark block, whose channels are all 20. The bound is on
        // the sum of the three differences and leaves room for the conversion to inks and back.
        const RGBQuad top = back.GetPixelColor(40, 20);
        EXPECT_LE(std::abs(top.red - 20) + std::abs(top.green - 20) + std::abs(top.blue - 20), 6);
    }
}

TEST_F(ImageEncoders, AnimatedGifKeepsFramesDelaysLoopsAndComment) {
    std::vector<Image> frames(3, Blocks());
    // The five colours of Blocks, so the reduction below need not approximate. White is entry 4,
    // the index used for transparency.
    const std::vector<RGBQuad> palette = {
        {0, 0, 255, 0}, {0, 200, 0, 0}, {200, 40, 0, 0}, {20, 20, 20, 0}, {255, 255, 255, 0}};
    std::vector<const Image*> list;
    for (int k = 0; k < 3; ++k) {
        // Each frame gets its white pixel in another column of the bottom row, so no two frames
        // are equal.
        frames[static_cast<std::size_t>(k)].SetPixelColor(k, 0, RGBQuad{255, 255, 255, 255});
        // GIF pixels are palette indices, so a 24-bit frame must be reduced before it can be
        // encoded.
        ASSERT_TRUE(frames[static_cast<std::size_t>(k)].ReduceToPalette(palette));
        // GIF delays are in hundredths of a second: 20 is a fifth of a second, and identify prints
        // it as 20.
        frames[static_cast<std::size_t>(k)].SetFrameDelay(20);
        // The list points into the vector, so frames must not grow from here on. Changes made to a
        // frame later, such as the transparent index below, still reach the encoder.
        list.push_back(&frames[static_cast<std::size_t>(k)]);
    }
    frames[0].SetTransIndex(4);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Image::EncodeFrames(list, compat::imaging::kFormatGif, {"Veranth Animated GIF", -1, 2, false},
                                    bytes));
    const std::string path = Write(bytes, "turn.gif");
    // The comment is expected with the first frame alone.
    EXPECT_EQ(Shell("identify -format '%m %w %h %T %c|' " + Quoted(path)),
              "GIF 48 32 20 Veranth Animated GIF|GIF 48 32 20 |GIF 48 32 20 |");
    const std::string verbose = Shell("identify -verbose " + Quoted(path));
    // Zero iterations means that the animation loops without end.
    EXPECT_NE(verbose.find("Iterations: 0"), std::string::npos);
    EXPECT_NE(verbose.find("Dispose: Background"), std::string::npos);
    // Just the first frame was given a transparent index, so the text is cut after its answer.
    EXPECT_EQ(Shell("identify -format '%A|' " + Quoted(path)).substr(0, 5), "True|");
    // A true-colour picture is no GIF frame.
    const Image truecolour = Blocks();
    EXPECT_FALSE(truecolour.Encode(bytes, compat::imaging::kFormatGif));
}

TEST_F(ImageEncoders, PngKeepsTransparencyPaletteAndResolution) {
    Image image = Blocks();
    image.SetXDpi(300);
    image.SetYDpi(300);
    // A 24-bit picture has no palette entry 0; what becomes clear is the colour set on the next
    // line.
    image.SetTransIndex(0);
    image.SetTransColor(RGBQuad{255, 255, 255, 0});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(image.Encode(bytes, compat::imaging::kFormatPng));
    const std::string path = Write(bytes, "clear.png");
    // PNG stores whole dots per metre: 300 dpi becomes 11811, which reads back as 299.9994, hence
    // the rounding.
    EXPECT_EQ(
        Shell("identify -units PixelsPerInch -format '%w %h %[fx:round(resolution.x)] %A %[channels]' " +
              Quoted(path)),
        "48 32 300 True srgba");
    // The white stripe is clear, the blocks opaque.
    EXPECT_EQ(Shell("convert " + Quoted(path) + " -format '%[fx:p{3,1}.a] %[fx:p{3,20}.a]' info:"), "0 1");

    ASSERT_TRUE(image.ReduceToPalette({{255, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}}));
    // Replaces the index 0 set for the 24-bit picture; white is now the third entry of the new
    // palette.
    image.SetTransIndex(2);
    ASSERT_TRUE(image.Encode(bytes, compat::imaging::kFormatPng));
    const std::string paletted = Write(bytes, "paletted.png");
    EXPECT_EQ(Shell("identify -format '%[type] %A' " + Quoted(paletted)), "PaletteAlpha True");
}

} // namespace
