// Pictures: BMP and JPEG files written by ImageMagick and cjpeg load with their pixels; the pictures the
// program writes open in ImageMagick with the raster's pixels; bad files are refused with a message that
// names them, the drawing unchanged.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "SlatepenTestSupport.h"
#include "compat/gdi/Dib.h"
#include "compat/jpeg/Jpeg.h"
#include "slatepen/DibImage.h"

namespace slatepen::testing {
namespace {

// Checks reading and writing of pictures against tools outside the program. Fixtures are read as
// raw bytes, decoded by the program's own readers and compared with portable pixmaps parsed here;
// saved files go the other way, to ImageMagick, and those tests are skipped when it is not
// installed. The command tests queue a path in the host as the user's choice, run the load or save
// command and then check message boxes, pictures and record count. A file that cannot be opened
// reads as an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A binary PPM (P6, maximum 255) as written by ImageMagick and djpeg; grey PGM (P5) too.
Bitmap ReadPnm(const std::string& path) {
    const std::vector<std::uint8_t> b = ReadBytes(path);
    std::size_t i = 0;
    // Skips white space, then collects one token and stops on the byte right after it. The header
    // must hold no comment lines, since their words would be taken for numbers.
    auto word = [&] {
        while (i < b.size() && std::isspace(b[i]))
            ++i;
        std::string w;
        while (i < b.size() && !std::isspace(b[i]))
            w += static_cast<char>(b[i++]);
        return w;
    };
    const std::string magic = word();
    const int w = std::stoi(word()), h = std::stoi(word());
    // The maximum is read only to get past it; the samples are used as they are.
    word();
    // Exactly one white-space byte separates the header from the pixels. Skipping more would
    // swallow samples that happen to have the value of a space or a line end.
    ++i;
    const int channels = magic == "P5" ? 1 : 3;
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding. With width 5 and three channels, the pixel
            // at x = 2, y = 1 starts (5 + 2) x 3 = 21 bytes into the data.
            const std::uint8_t* p = &b[i + (static_cast<std::size_t>(y) * w + x) * channels];
            out.SetPixel(x, y,
                         channels == 1 ? compat::gdi::MakeColor(p[0], p[0], p[0])
                                       : compat::gdi::MakeColor(p[0], p[1], p[2]));
        }
    return out;
}

void WritePpm(const std::string& path, const Bitmap& b) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << b.Width() << " " << b.Height() << "\n255\n";
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const Color c = b.GetPixel(x, y);
            // The format wants red, green, blue in that order, so the components are taken out one
            // by one and do not depend on how a Color is packed.
            const char rgb[3] = {static_cast<char>(compat::gdi::RedOf(c)),
                                 static_cast<char>(compat::gdi::GreenOf(c)),
                                 static_cast<char>(compat::gdi::BlueOf(c))};
            out.write(rgb, 3);
        }
}

// Runs a command and answers what it printed on standard output and error.
std::string Shell(const std::string& command) {
    std::string out;
    // Both streams are joined because ImageMagick's compare prints its metric on standard error.
    // If the command cannot be started, the answer is an empty string.
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    // Trailing line ends and spaces are cut so that callers can compare the answer exactly.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool HaveImageMagick() {
    // The shell prints where it finds a command and no path when there is none, so the name in the
    // answer means the tool is present. Both tools are needed.
    return Shell("command -v identify").find("identify") != std::string::npos &&
           Shell("command -v compare").find("compare") != std::string::npos;
}

const std::string kData = VERANTH_TEST_DATA "/slatepen/";

TEST(Pictures, ImageMagickBmpsAndCjpegJpegsLoadWithTheirPixels) {
    for (const char* name : {"core24", "core8", "info24", "info8", "info4", "rle8", "mono1", "v5",
                             "v5alpha32", "baseline", "progressive", "grey"}) {
        // A failed assertion ends the whole test and not just this round, so the trace has to say
        // which fixture it was.
        SCOPED_TRACE(name);
        const bool jpeg = std::string(name) == "baseline" || std::string(name) == "progressive" ||
                          std::string(name) == "grey";
        const std::vector<std::uint8_t> file = ReadBytes(kData + name + (jpeg ? ".jpg" : ".bmp"));
        std::string error;
        const Dib dib =
            jpeg ? ReadJpeg(file.data(), file.size(), error) : ReadBmp(file.data(), file.size(), error);
        ASSERT_FALSE(dib.empty()) << error;
        Bitmap decoded;
        // The readers deliver a bitmap in memory, header and pixels together; decoding it is a
        // second step, which has to succeed before pixels can be compared with the .ppm of the
        // same name.
        ASSERT_TRUE(compat::gdi::DecodeDib(dib.data(), dib.size(), decoded, error)) << error;
        const Bitmap expected = ReadPnm(kData + name + ".ppm");
        EXPECT_EQ(Differences(decoded, expected), 0);
    }
}

TEST(Pictures, JpegRowsArePaddedToFourBytes) {
    std::vector<std::uint8_t> bgr(5 * 3 * 3, 0x80), file;
    std::string error;
    ASSERT_TRUE(compat::jpeg::WriteImage(bgr.data(), 5, 3, 90, file, error));
    const Dib dib = ReadJpeg(file.data(), file.size(), error);
    // Five pixels of three bytes make 15, rounded up to 16. With the 40-byte header the total is
    // 40 + 3 x 16 = 88.
    ASSERT_EQ(dib.size(), 40u + 3u * 16u) << "15 bytes of pixels and 1 of padding a row";
    EXPECT_EQ(DIBWidth(dib), 5);
    EXPECT_EQ(DIBHeight(dib), 3);
}

TEST(Pictures, OnlyInformationHeadersAreWrittenAsBmpAndOnly24BitsAsJpeg) {
    const std::vector<std::uint8_t> core = ReadBytes(kData + "core24.bmp");
    std::string error;
    Dib dib = ReadBmp(core.data(), core.size(), error);
    ASSERT_FALSE(dib.empty());
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(WriteBmp(dib, out, error));
    const std::vector<std::uint8_t> pal = ReadBytes(kData + "info8.bmp");
    Dib eight = ReadBmp(pal.data(), pal.size(), error);
    EXPECT_TRUE(WriteBmp(eight, out, error));
    // The same 8-bit picture that was just accepted as BMP is refused as JPEG, so the refusal
    // comes from its depth and not from the picture itself.
    EXPECT_FALSE(WriteJpeg(eight, 100, out, error));
    EXPECT_NE(error.find("24 bits"), std::string::npos);
}

class PictureCommands : public CanvasTest {
protected:
    // Leaves three records: the ellipse, the pen change and the line in the new colour. Later
    // checks rely on that count of 3.
    void DrawSomething() {
        Tool(cmd::kEllipse);
        Drag({40, 40}, {300, 200});
        Current().fgColor = 0x0000FF;
        canvas->ApplyAndRecord(Apply::Pen);
        Tool(cmd::kLine);
        Drag({10, 300}, {470, 20});
    }
    // The plain path for the shell and for file streams; the host is given the same file through
    // Path().
    std::string Native(const std::string& name) const { return (folder / name).string(); }
};

TEST_F(PictureCommands, SavedBmpOpensInImageMagickWithTheRastersPixels) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    DrawSomething();
    host.files = {Path("screen.bmp")};
    canvas->OnCommand(cmd::kSavePicture);
    ASSERT_EQ(ui().messageBoxes.size(), 1u);
    EXPECT_EQ(ui().messageBoxes[0].request.text, u"保存图片文件完成！");
    EXPECT_EQ(ui().messageBoxes[0].request.caption, u"消息");
    EXPECT_EQ(host.requests[0].filter,
              u"JPEG 格式图片文件 (*.jpg;*.jpeg)|*.jpg;* .jpeg|BMP 格式图片文件(*.bmp;*.dib)|*.bmp; *.dib||");
    EXPECT_EQ(host.requests[0].defaultExtension, u"jpg");
    EXPECT_EQ(Shell("identify -format '%m %w %h %z %[channels]' " + Native("screen.bmp")),
              "BMP3 480 360 8 srgb");
    // The reference is written straight from the work picture and not through the program's BMP
    // writer, so a mistake there cannot hide on both sides.
    WritePpm(Native("expected.ppm"), canvas->workPicture);
    // The AE metric is the number of differing pixels, so "0" means that all are equal. The null:
    // target throws the difference image away.
    EXPECT_EQ(Shell("compare -metric AE " + Native("screen.bmp") + " " + Native("expected.ppm") + " null:"),
              "0");
}

TEST_F(PictureCommands, SavedJpegAtQuality100KeepsAtLeast40Decibels) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    DrawSomething();
    host.files = {Path("screen.JPEG")}; // the extension is compared without regard to case
    canvas->OnCommand(cmd::kSavePicture);
    EXPECT_EQ(Shell("identify -format '%m %w %h %z' " + Native("screen.JPEG")), "JPEG 480 360 8");
    WritePpm(Native("expected.ppm"), canvas->workPicture);
    // JPEG loses detail even at quality 100, so the test asks for a signal-to-noise ratio and not
    // for equal pixels.
    const std::string psnr =
        Shell("compare -metric PSNR " + Native("screen.JPEG") + " " + Native("expected.ppm") + " null:");
    EXPECT_GE(std::stod(psnr), 40.0) << psnr;
}

TEST_F(PictureCommands, LoadedPictureBecomesTheFrozenDesktop) {
    DrawSomething();
    host.files = {compat::text::FromUtf8(kData + "core24.bmp")};
    canvas->OnCommand(cmd::kLoadPicture);
    Settle();
    EXPECT_TRUE(ui().messageBoxes.empty());
    const Bitmap source = ReadPnm(kData + "core24.ppm");
    // 13 x 7 pixels stretched over 480 x 360.
    EXPECT_EQ(canvas->firstPicture.GetPixel(0, 0), source.GetPixel(0, 0));
    EXPECT_EQ(canvas->firstPicture.GetPixel(479, 359), source.GetPixel(12, 6));
    // Each target pixel takes the source pixel its position falls in, rounded down: 240 x 13 / 480
    // = 6.5 gives column 6, and 180 x 7 / 360 = 3.5 gives row 3. In the same way the last pixel,
    // (479, 359), comes from (12, 6).
    EXPECT_EQ(canvas->firstPicture.GetPixel(240, 180), source.GetPixel(240 * 13 / 480, 180 * 7 / 360));
    // The three records are kept but not painted over the new picture, so both pictures are equal.
    EXPECT_EQ(Differences(canvas->workPicture, canvas->firstPicture), 0);
    EXPECT_EQ(canvas->screenMode, 0);
    EXPECT_EQ(canvas->count, 3u) << "the records stay";
}

TEST_F(PictureCommands, BadPicturesAreRefusedWithTheirNameAndTheDrawingStays) {
    DrawSomething();
    const Bitmap work = canvas->workPicture, first = canvas->firstPicture;
    const std::vector<std::uint8_t> good = ReadBytes(kData + "info24.bmp");
    const std::vector<std::uint8_t> pal = ReadBytes(kData + "info8.bmp");
    const std::vector<std::uint8_t> jpeg = ReadBytes(kData + "baseline.jpg");
    // Takes its bytes by value, so the good fixtures stay intact and calls can be nested. Offsets
    // count from the start of the file, whose own header takes 14 bytes: the width is at 18, the
    // height at 22 and the depth at 14 + 14 = 28.
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        compat::gdi::WriteLe32(b.data() + at, v);
        return b;
    };
    // The frame of a JPEG made to claim `side` x `side` pixels.
    auto sideBytes = [](std::vector<std::uint8_t> b, std::uint8_t frame, int side) {
        // Five bytes after the start of the frame marker come the height and then the width, two
        // bytes each with the high one first: 0x2000 is stored as 0x20, 0x00. The bound keeps i +
        // 8 inside the data, and only the first frame found is changed.
        for (std::size_t i = 0; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == frame) {
                b[i + 5] = b[i + 7] = static_cast<std::uint8_t>(side >> 8);
                b[i + 6] = b[i + 8] = static_cast<std::uint8_t>(side & 0xFF);
                break;
            }
        return b;
    };
    std::vector<std::uint8_t> noise;
    {
        // Noise hardly compresses, so half of the file is sure to end well before the last row.
        // The fixed seed gives the same bytes in every run, and the top byte of the state is used
        // because the low bits of such a generator repeat quickly.
        std::vector<std::uint8_t> bgr(256 * 256 * 3);
        std::uint32_t state = 7;
        for (std::uint8_t& b : bgr)
            b = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
        std::string error;
        ASSERT_TRUE(compat::jpeg::WriteImage(bgr.data(), 256, 256, 90, noise, error)) << error;
    }
    // The RLE8 fixture claiming 4096 x 4096 pixels, its runs stopping after its seven rows: without its
    // end-of-bitmap code and with no size of its own for the compressed pixels.
    std::vector<std::uint8_t> rleCut =
        with(with(with(ReadBytes(kData + "rle8.bmp"), 18, 4096), 22, 4096), 34, 0);
    // The last two bytes must be the end-of-bitmap code, 0 and 1, before they are cut off; with
    // any other ending the cut would remove pixel data instead.
    ASSERT_EQ(rleCut[rleCut.size() - 2], 0);
    ASSERT_EQ(rleCut.back(), 1);
    rleCut.resize(rleCut.size() - 2);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Two entries are special. Empty bytes, as for missing.jpg, mean that no file is written at
    // all, and an empty reason, as for header.jpg, matches any message, so only the file's name is
    // checked there.
    const Case cases[] = {
        {"truncated.bmp", std::vector<std::uint8_t>(good.begin(), good.end() - 30), "cut short"},
        {"header.bmp", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "incomplete"},
        {"colours.bmp", with(pal, 14 + 32, 300), "300 colours"},
        {"huge.bmp", with(with(good, 18, 40000), 22, 40000), "too large"},
        {"wide.bmp", with(good, 18, 0x7FFFFFFF), "too large"},
        {"os2.bmp", with(good, 14, 64), "64 bytes"},
        {"offset.bmp", with(good, 10, 100000), "beyond the end"},
        {"inside.bmp", with(good, 10, 20), "into the header"},
        {"bits.bmp", with(good, 14 + 14, 7), "7 bits"},
        {"text.bmp",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'},
         "not a BMP"},
        {"garbage.jpg", std::vector<std::uint8_t>(200, 0x42), "JPEG"},
        {"header.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20), ""},
        {"claims.jpg", sideBytes(jpeg, 0xC0, 0x2000), "8192 x 8192 pixels cannot be held in 793 bytes"},
        {"cut.jpg", std::vector<std::uint8_t>(noise.begin(), noise.begin() + noise.size() / 2),
         "ends before its last row"},
        {"cut_rle.bmp", rleCut, "compressed pixels end before the picture does"},
        {"missing.jpg", {}, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) WriteBytes(Native(c.name), c.bytes);
        // Messages of the round before are dropped, so that exactly one box must come from this
        // file.
        ui().messageBoxes.clear();
        host.files = {Path(c.name)};
        canvas->OnCommand(cmd::kLoadPicture);
        Settle();
        ASSERT_EQ(ui().messageBoxes.size(), 1u);
        const std::string message = compat::text::ToUtf8(ui().messageBoxes[0].request.text);
        EXPECT_NE(message.find(Native(c.name)), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(Differences(canvas->workPicture, work), 0);
        EXPECT_EQ(Differences(canvas->firstPicture, first), 0);
        EXPECT_EQ(canvas->count, 3u);
    }
    // An extension the commands do not know fails without a word.
    ui().messageBoxes.clear();
    host.files = {Path("picture.png")};
    canvas->OnCommand(cmd::kLoadPicture);
    EXPECT_TRUE(ui().messageBoxes.empty());
}

TEST_F(PictureCommands, AFailedSaveLeavesTheOldFile) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(Native("keep.jpg"), old);
    CDibImage eight;
    // The picture has 8 bits a pixel, which the JPEG writer refuses. This has to be found out
    // before the file is opened for writing, since opening would already empty it.
    ASSERT_TRUE(eight.Create(13, 7, 8));
    std::string error;
    EXPECT_FALSE(eight.SaveFile(Path("keep.jpg"), error));
    EXPECT_EQ(ReadBytes(Native("keep.jpg")), old) << "refused before the file is touched";
    // Here the picture itself can be saved and only the folder is missing, so the message comes
    // from the failed write.
    host.files = {Path("no/such/folder/screen.bmp")};
    canvas->OnCommand(cmd::kSavePicture);
    ASSERT_EQ(ui().messageBoxes.size(), 1u);
    EXPECT_NE(ui().messageBoxes[0].request.text.find(u"图片文件无法保存："), std::u16string::npos);
}

} // namespace
} // namespace slatepen::testing
