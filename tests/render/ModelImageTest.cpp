// Model pictures: the octree quantizer's palettes, picture files by extension at the asked resolution,
// rotation series and movies of the view turning (whose turn comes back), and a cancelled movie that
// leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "compat/imaging/Image.h"
#include "compat/metafile/Metafile.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "platform/FourCC.h"
#include "render/GLDispatch.h"
#include "render/export/AVIMovie.h"
#include "render/export/ModelImage.h"
#include "render/export/Quantizer.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using compat::imaging::Image;
using compat::imaging::RGBQuad;
using rendertest::DifferentPixels;
using rendertest::RenderTest;
using rendertest::Scene;

// A 24-bit packed DIB of w x h pixels whose colour the function gives.
template <class Colour> std::vector<std::uint8_t> Dib24(int w, int h, Colour colour) {
    // A packed DIB is one block, the header with the pixel rows right behind it. At 24 bits there
    // is no colour table between them, which the header tests below rely on.
    compat::gdi::Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, colour(x, y));
    return AVIMovie::MakePackedDIB(bitmap, 24);
}

TEST(Quantizer, KeepsFewColoursExactlyAndHoldsManyWithinTheLeafLimit) {
    // The first argument is the number of leaves, and so of colours, that the tree may keep.
    CQuantizer two(256, 7);
    const auto halves = Dib24(8, 8, [](int x, int) {
        return x < 4 ? compat::gdi::MakeColor(200, 10, 10) : compat::gdi::MakeColor(0, 0, 255);
    });
    ASSERT_TRUE(two.AddImage(halves.data(), halves.size()));
    ASSERT_EQ(two.GetColorCount(), 2u);
    RGBQuad palette[256] = {};
    two.FillPalette(palette);
    // The order of the palette is left open, so each colour is looked for in both entries and the
    // findings are gathered in flags.
    bool red = false, blue = false;
    for (int i = 0; i < 2; ++i) {
        red |= palette[i].red == 200 && palette[i].green == 10 && palette[i].blue == 10;
        blue |= palette[i].red == 0 && palette[i].green == 0 && palette[i].blue == 255;
    }
    EXPECT_TRUE(red && blue);

    // 4096 colours, and a second picture added to the same tree: never more leaves than allowed.
    CQuantizer many(256, 7);
    // Every (x, y) gives its own pair of red and green, which makes 64 * 64 = 4096 distinct
    // colours. The largest value is 63 * 4 = 252, so none overflows.
    const auto ramp =
        Dib24(64, 64, [](int x, int y) { return compat::gdi::MakeColor(x * 4, y * 4, (x + y) * 2); });
    ASSERT_TRUE(many.AddImage(ramp.data(), ramp.size()));
    ASSERT_TRUE(many.AddImage(halves.data(), halves.size()));
    EXPECT_LE(many.GetColorCount(), 256u);
    // The lower bound catches a reduction that merges far more leaves than the limit calls for.
    EXPECT_GT(many.GetColorCount(), 64u) << "reduced only as far as needed";
}

TEST(Quantizer, RefusesDibsWhoseHeaderLies) {
    const auto good = Dib24(16, 16, [](int, int) { return compat::gdi::MakeColor(1, 2, 3); });
    // Each case writes one byte of the header and passes a length. Offset 0 is the header size, 8
    // to 11 the height and 14 the bit depth. A 1 in byte 9 adds 256 to the 16 rows. The case that
    // is cut short writes back the 40 already there, so just its length is wrong. An 8-bit picture
    // would need a 1024-byte table, more than the 768 bytes of pixels present.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        std::size_t size;
    } cases[] = {
        {"16 bits per pixel", 14, 16, good.size()},
        {"a header size other than 40", 0, 12, good.size()},
        {"more rows than bytes", 9, 1, good.size()},
        {"cut short", 0, 40, good.size() - 1},
        {"no colour table for 8 bits", 14, 8, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> dib = good;
        dib[c.at] = c.value;
        CQuantizer q(256, 7);
        EXPECT_FALSE(q.AddImage(dib.data(), c.size)) << c.what;
        // The header has to be checked before any pixel enters the tree, so a refusal leaves it
        // empty.
        EXPECT_EQ(q.GetColorCount(), 0u) << c.what;
    }
}

class Pictures : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("veranth-pictures-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // The answers and dialogs are shared by the whole process, so anything left by an earlier
        // test must go before a dialog takes it.
        compat::ui::Headless().answers.clear();
        compat::ui::Headless().dialogs.clear();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        RenderTest::TearDown();
    }
    // The exporters take UTF-16 paths, while the standard streams and Image::Load take the narrow
    // form from Native. Both name the same file for the same argument.
    std::u16string Path(const std::string& name) const {
        return compat::text::Widen((folder_ / name).string());
    }
    std::string Native(const std::string& name) const { return (folder_ / name).string(); }
    // The closing Render matters: it gives Picture() a frame, which the tests keep as the state to
    // compare with later.
    void Caffeine(Scene& scene) {
        scene.LoadCaffeine();
        scene.SetMode(1);
        scene.Fit();
        scene.Render();
    }
    std::filesystem::path folder_;
};

TEST_F(Pictures, FilesFollowTheExtensionAndTheResolution) {
    Scene scene(300);
    Caffeine(scene);
    ModelImage picture(scene.view.get(), 192, false, false, false, false, 0, u'Y');
    // A rotation count of 0 still makes one picture, of the view as it stands.
    ASSERT_EQ(picture.GetFrameCount(), 1u);
    EXPECT_EQ(picture.GetWidth(), 600) << "192 dpi doubles the screen's 96";
    ASSERT_TRUE(picture.SaveToFile(Path("big.png"), 90, u""));
    Image png;
    ASSERT_TRUE(png.Load(Native("big.png"), compat::imaging::kFormatPng));
    std::ifstream in(Native("big.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The chunk's type is followed by the dots per metre in x as four bytes, high byte first,
    // hence the offsets 4 to 7. The casts keep bytes above 127 from turning negative.
    const std::size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    const std::uint32_t perMetre =
        static_cast<std::uint8_t>(bytes[phys + 4]) << 24 | static_cast<std::uint8_t>(bytes[phys + 5]) << 16 |
        static_cast<std::uint8_t>(bytes[phys + 6]) << 8 | static_cast<std::uint8_t>(bytes[phys + 7]);
    // 192 / 0.0254 is 7559.06, stored as a whole number.
    EXPECT_EQ(perMetre, 7559u) << "192 dots per inch";
    // The cropping happens on saving: the picture in memory keeps its 600 pixels. The lower bound
    // shows that the model was still drawn at double size.
    EXPECT_LT(png.GetWidth(), 600) << "cropped to the molecule and its margin";
    EXPECT_GT(png.GetWidth(), 300);

    ModelImage jpeg(scene.view.get(), 0, false, false, false, false, 0, u'Y');
    EXPECT_TRUE(jpeg.SaveToFile(Path("upper.JPG"), 80, u"")) << "the extension is compared in lower case";
    Image decoded;
    EXPECT_TRUE(decoded.Load(Native("upper.JPG"), compat::imaging::kFormatJpg));
    // The refusals cover an empty extension, none at all, an unknown one, and avi, which is
    // written by SaveAVIMovie and not by this method.
    for (const char* bad : {"nothing.", "plain", "model.xyz", "movie.avi"})
        EXPECT_FALSE(jpeg.SaveToFile(Path(bad), 80, u"")) << bad;
}

TEST_F(Pictures, ARotationSeriesEndsWhereItStartedAndTheViewKeepsItsTurn) {
    Scene scene(200);
    Caffeine(scene);
    const compat::gdi::Bitmap before = scene.Picture();
    // A resolution of 0 keeps the screen's size, so the frames can be compared with the window's
    // picture pixel by pixel.
    ModelImage series(scene.view.get(), 0, false, false, false, false, 4, u'Z');
    ASSERT_EQ(series.GetFrameCount(), 4u);
    compat::gdi::Bitmap first, last;
    // The view is turned before each frame is taken: frames 0 to 3 show 90, 180, 270 and 360
    // degrees.
    series.GetFrame(0)->ToBitmap(first);
    series.GetFrame(3)->ToBitmap(last);
    EXPECT_EQ(DifferentPixels(last, before), 0) << "four quarter turns come back to the start";
    EXPECT_GT(DifferentPixels(first, before), 200) << "the first frame is already turned";
    // Picture() shows the last frame drawn, so the view must be drawn again before its turn can be
    // judged.
    scene.Render();
    EXPECT_EQ(DifferentPixels(scene.Picture(), before), 0) << "the view's own turn is restored";
    // An animated GIF of the four frames on one palette.
    ASSERT_TRUE(series.SaveToFile(Path("turn.gif"), 0, u""));
    std::ifstream in(Native("turn.gif"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // The name of the application block that carries the loop count.
    EXPECT_NE(bytes.find("NETSCAPE2.0"), std::string::npos) << "a looping animation";
    EXPECT_NE(bytes.find("Veranth Animated GIF"), std::string::npos);
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
    // Starts at the highest byte, so the bytes 01 02 00 00 give 0x0201 = 513. It serves both AVI
    // and metafile records, which are little-endian.
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

TEST_F(Pictures, AMovieHoldsAFramePerStepAndACancelledOneLeavesNoFile) {
    Scene scene(120);
    Caffeine(scene);
    const compat::gdi::Bitmap before = scene.Picture();
    ModelImage movie(scene.view.get(), 0, false, false, false, false, 0, u'Y');
    // 5 frames a second for 2 seconds: 11 frames, 48 dpi (half the screen's size).
    ASSERT_EQ(movie.SaveAVIMovie(Path("turn.avi"), 5, 30, 2, u'Y'), 0);
    std::ifstream in(Native("turn.avi"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    const std::size_t avih = bytes.find("avih");
    ASSERT_NE(avih, std::string::npos);
    // The first 8 skips the chunk's name and size; 16 and 32 are the offsets of the frame count
    // and the width within the main header. The width is 120 * 48 / 96 = 60.
    EXPECT_EQ(Le32At(bytes, avih + 8 + 16), 11u) << "total frames";
    EXPECT_EQ(Le32At(bytes, avih + 8 + 32), 60u) << "frame width at 48 dpi";
    scene.Render();
    EXPECT_EQ(DifferentPixels(scene.Picture(), before), 0) << "the view's turn comes back";

    // Cancel in the compression dialog, then in the progress dialog: an error each time, and no file.
    compat::ui::Headless().answers.push_back({compat::ui::IDCANCEL, false, 0});
    EXPECT_EQ(movie.SaveAVIMovie(Path("cancelled.avi"), 5, 30, 2, u'Y'), kErrCodeCancelled);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cancelled.avi"));
    // Answers are used in the order they are queued, and the compression dialog opens before the
    // progress dialog. The one queued for the first cancelled movie must be used up by now.
    compat::ui::Headless().answers.push_back({compat::ui::IDOK, false, 0});
    compat::ui::Headless().answers.push_back({compat::ui::IDCANCEL, false, 3});
    EXPECT_EQ(movie.SaveAVIMovie(Path("stopped.avi"), 5, 30, 2, u'Y'), kErrCodeCancelled);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "stopped.avi"));
    // Giving up part of the way must restore the turn just as a finished movie does.
    scene.Render();
    EXPECT_EQ(DifferentPixels(scene.Picture(), before), 0);
}

// A movie's frames come from one port of the frame's size: the scene is built for the first frame alone and
// drawn again, turned, for the others, and each frame shows the turn it was made at.
TEST_F(Pictures, AMovieBuildsItsSceneOnceAndTurnsItFrameByFrame) {
    Scene scene(120);
    Caffeine(scene);
    ModelImage movie(scene.view.get(), 0, false, false, false, false, 0, u'Y');
    RecordingGLApi gl;
    // Installed after the scene has drawn its own frame, so the lists counted are those of the
    // movie.
    SetGLApi(&gl);
    const ErrCode written = movie.SaveAVIMovie(Path("turn.avi"), 5, 30, 2, u'Y');
    // Cleared before the assertion: a failed ASSERT leaves the function, and the dispatch would
    // then point at a destroyed recorder.
    SetGLApi(nullptr);
    ASSERT_EQ(written, 0);
    // The model and surface lists and the new context's unit spheres, once for the 11 frames.
    EXPECT_LE(gl.Count("NewList"), 2u + 12u);
    std::ifstream in(Native("turn.avi"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The frames are the "00db" chunks of the movie list, one after the other.
    std::vector<std::string> frames;
    // The search starts at "movi" so that the headers before it are skipped. Each chunk is a
    // four-byte name, a four-byte size and the data.
    for (std::size_t at = bytes.find("00db", bytes.find("movi")); at + 8 <= bytes.size();) {
        // The first chunk with another name, such as the index, ends the run of frames.
        if (bytes.compare(at, 4, "00db") != 0) break;
        const std::size_t size = Le32At(bytes, at + 4);
        if (at + 8 + size > bytes.size()) break;
        frames.push_back(bytes.substr(at + 8, size));
        // Chunks start at even offsets, so data of odd length is followed by one byte of padding
        // that its size leaves out.
        at += 8 + size + (size & 1);
    }
    ASSERT_EQ(frames.size(), 11u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_NE(frames[i], frames[i - 1]) << "frame " << i << " is turned from the one before";
}

// The enhanced metafile of a transparent picture draws the model through a mask (AND, then OR), so that
// what lay beneath shows where the background was; an opaque picture is copied whole. Played back over white
// by the two operations, the records give the frame's pixels on the model and white elsewhere.
TEST_F(Pictures, AMetafileDrawsTheModelThroughItsMask) {
    Scene scene(160);
    Caffeine(scene);
    namespace mf = compat::metafile;
    struct Bits {
        std::uint32_t rop;
        std::string header, pixels;
    };
    const auto bitmaps = [](const std::vector<std::uint8_t>& emf) {
        std::vector<Bits> found;
        const std::string m(emf.begin(), emf.end());
        EXPECT_TRUE(mf::WalkEnhMetafile(m, [&](const mf::MetaRecord& r) {
            if (r.type == mf::EMR_ALPHABLEND)
                ADD_FAILURE() << "a blended record for a picture without surfaces";
            if (r.type != mf::EMR_STRETCHDIBITS) return;
            // The offsets are those of the StretchDIBits record, counted from its start: the
            // position and length of the bitmap header at 48 and 52, those of the pixels at 56 and
            // 60, and the raster operation at 68.
            const std::string rec(r.bytes);
            found.push_back({Le32At(rec, 68), rec.substr(Le32At(rec, 48), Le32At(rec, 52)),
                             rec.substr(Le32At(rec, 56), Le32At(rec, 60))});
        }));
        return found;
    };
    ModelImage opaque(scene.view.get(), 0, false, false, false, false, 0, u'Y');
    const std::vector<Bits> copied = bitmaps(opaque.WriteEnhMetafile({}, nullptr));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].rop, mf::kSrcCopy);

    ModelImage clear(scene.view.get(), 0, false, true, true, false, 0, u'Y');
    const std::vector<Bits> masked = bitmaps(clear.WriteEnhMetafile({}, nullptr));
    // Asserted because both records are indexed below. Their order counts: the mask must clear the
    // model's area before the picture is combined into it.
    ASSERT_EQ(masked.size(), 2u);
    EXPECT_EQ(masked[0].rop, mf::kSrcAnd);
    EXPECT_EQ(masked[1].rop, mf::kSrcPaint);
    const Image& frame = *clear.GetFrame(0);
    const int w = frame.GetWidth(), h = frame.GetHeight();
    // Byte 14 of the bitmap header is the low byte of its bit depth.
    ASSERT_EQ(masked[0].header[14], 1) << "a one-bit mask";
    ASSERT_EQ(masked[1].header[14], 24);
    const RGBQuad background = frame.GetTransColor();
    // Rows of a DIB are padded to four bytes. A width of 33 takes 8 bytes in the mask and 100 in
    // the picture, where the 99 bytes of colour gain one.
    const std::size_t maskRow = (static_cast<std::size_t>(w) + 31) / 32 * 4,
                      pictureRow = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    int model = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is found in byte 1,
            // shifted down by 5.
            const bool shows =
                (static_cast<std::uint8_t>(masked[0].pixels[static_cast<std::size_t>(y) * maskRow +
                                                            static_cast<std::size_t>(x) / 8]) >>
                 (7 - x % 8)) &
                1;
            const char* p =
                &masked[1].pixels[static_cast<std::size_t>(y) * pictureRow + 3 * static_cast<std::size_t>(x)];
            std::uint8_t out[3];
            // White AND the mask is the mask itself, 0xFF or 0, so the first step is left out. OR
            // then keeps white where the mask is set and gives the picture's own bytes where it is
            // clear.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((shows ? 0xFF : 0x00) | static_cast<std::uint8_t>(p[k]));
            const RGBQuad c = frame.GetPixelColor(x, y);
            const bool isBackground =
                c.red == background.red && c.green == background.green && c.blue == background.blue;
            model += !isBackground;
            // The AND of the three bytes is 0xFF just when all of them are, which is white. On the
            // model the bytes must match exactly, in the DIB's order of blue, green, red.
            if (isBackground ? (out[0] & out[1] & out[2]) != 0xFF
                             : (out[0] != c.blue || out[1] != c.green || out[2] != c.red))
                ++wrong;
        }
    // Guards against an empty frame, which would pass the check below without testing the mask.
    EXPECT_GT(model, 1000);
    EXPECT_EQ(wrong, 0);
}

} // namespace
