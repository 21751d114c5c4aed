// Pictures, movies and vector files of the page's model through the host's --save step (the control's
// GetData): every export format by its MIME type, read back by outside readers where they are installed
// (ImageMagick's identify, ffprobe and ffmpeg, ghostscript), and the enhanced metafile opening again as
// the model it was made of.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "compat/imaging/Image.h"
#include "compat/registry/Registry.h"
#include "platform/RegistryTool.h"
#include "tests/host/HostFixture.h"
#include "tests/support/Budget.h"
#include "tests/support/FileBytes.h"

namespace {

class ExportHost : public HostFixture {
protected:
    ExportHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string Page() {
        return WriteSrcPage(dir_, "caffeine.vrt",
                            ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt"));
    }
};

// The output of a shell command, or "" when it fails.
std::string Shell(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        if (::pclose(pipe) != 0) return "";
    }
    return text;
}

bool Installed(const std::string& tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs the page in the host program itself, a process of its own that reads the settings at its start-up as
// a user's run does; its exit status.
int RunProgram(const std::string& page, const std::vector<std::string>& steps) {
    std::string command = "'" VERANTH_HOST_PROGRAM "' '" + page + "'";
    for (const std::string& step : steps)
        command += " '" + step + "'";
    return std::system((command + " > /dev/null 2>&1").c_str());
}

TEST_F(ExportHost, EveryExportFormatComesBackAsItsKind) {
    struct Case {
        const char* mime;
        const char* file;
        std::string signature;
        std::size_t at;
        const char* identified; // ImageMagick's name of the format, or null
    } cases[] = {
        {"image/bmp", "x.bmp", "BM", 0, "BMP"},
        {"image/gif", "x.gif", "GIF8", 0, "GIF"},
        {"image/jpeg", "x.jpg", "\xFF\xD8\xFF", 0, "JPEG"},
        {"image/png", "x.png", "\x89PNG", 0, "PNG"},
        {"image/tiff", "x.tif", "II*", 0, "TIFF"},
        {"image/emf", "x.emf", " EMF", 40, nullptr},
        {"application/postscript", "x.eps", "%!PS-Adobe-2.0 EPSF-2.0", 0, nullptr},
        {"x-world/x-3dmf", "x.3dm", "3DMetafile ( 1 0 Normal", 0, nullptr},
    };
    std::vector<std::string> steps;
    for (const Case& c : cases) {
        steps.push_back("--save");
        steps.push_back(dir_ + "/" + c.file);
        steps.push_back(c.mime);
    }
    ASSERT_EQ(RunPath(Page(), steps), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const bool identify = Installed("identify");
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.file;
        const std::string bytes = ReadFileBytes(path);
        ASSERT_GT(bytes.size(), c.at + c.signature.size()) << c.mime;
        EXPECT_EQ(bytes.substr(c.at, c.signature.size()), c.signature) << c.mime;
        if (!identify || !c.identified) continue;
        // Cropped to the molecule inside the 320 x 240 page; TIFF at its 300 dots per inch.
        const std::string facts = Shell("identify -format '%m %w %h %x' '" + path + "'");
        EXPECT_EQ(facts.rfind(c.identified, 0), 0u) << c.mime << ": " << facts;
        int w = 0, h = 0;
        double dpi = 0;
        std::string format;
        std::istringstream(facts) >> format >> w >> h >> dpi;
        const bool tiff = std::string(c.mime) == "image/tiff";
        const int scale = tiff ? 300 : 96;
        EXPECT_GT(w, 80 * scale / 96) << c.mime;
        EXPECT_LT(w, 320 * scale / 96) << c.mime;
        EXPECT_LT(h, 240 * scale / 96) << c.mime;
        if (tiff) EXPECT_NEAR(dpi, 300, 1) << facts;
    }
    // The PostScript draws: ghostscript reads it without an error.
    if (Installed("gs"))
        EXPECT_EQ(std::system(
                      ("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + dir_ + "/x.eps' > /dev/null 2>&1")
                          .c_str()),
                  0);
}

TEST_F(ExportHost, TheWindowsMetafileIsReadOnlyAndAMissingTypeIsNamed) {
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/x.wmf", "image/wmf"}), 1);
    EXPECT_NE(err.str().find("the control gave no data of that type"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.wmf"));
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/x.png"}), 1);
    EXPECT_NE(err.str().find("needs the file to write and a MIME type"), std::string::npos) << err.str();
}

TEST_F(ExportHost, TheEnhancedMetafileOpensAsTheModel) {
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/caffeine.emf", "image/emf", "Atoms.Count", "Bonds.Count"}),
              0)
        << err.str();
    const std::string counts = out.str().substr(out.str().find("Atoms.Count"));
    const std::string page = dir_ + "/emf.html";
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\"caffeine.emf\">\n"
                           "</object></body></html>\n";
    ASSERT_EQ(RunPath(page, {"Atoms.Count", "Bonds.Count"}), 0) << err.str();
    EXPECT_EQ(out.str(), counts);
    EXPECT_NE(counts.find("Atoms.Count = 24"), std::string::npos) << counts;
    // A metafile that lies about its sizes, or holds no structure, is a read error, not a model.
    const std::string emf = ReadFileBytes(dir_ + "/caffeine.emf");
    std::string lying = emf;
    lying[48] = static_cast<char>(0x7F); // a stated size beyond the data
    std::string cut = emf.substr(0, emf.size() / 2);
    std::string plain = emf;
    plain[108 + 12] = 'X'; // the compound comment's signature
    for (const std::string* bad : {&lying, &cut, &plain}) {
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, "bad.emf", *bad), {"Atoms.Count"}), 1);
        EXPECT_NE(err.str().find("is not in the expected format"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("the page's data did not load"), std::string::npos) << err.str();
    }
}

// Other readers draw the enhanced metafile as the picture: Inkscape, which ignores the raster operations of
// the masked draw, shows it on the black of the model's background; LibreOffice leaves the background out.
// Both are compared with the PNG of the same view at fuzz 10 % (Inkscape places the bitmap up to a pixel
// apart: 5 % of pixels at fuzz 20 %).
TEST_F(ExportHost, TheEnhancedMetafileDrawsInOtherReaders) {
    if (!Installed("compare")) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_EQ(
        RunPath(Page(), {"--save", dir_ + "/x.emf", "image/emf", "--save", dir_ + "/x.png", "image/png"}), 0)
        << err.str();
    const auto differing = [&](const std::string& a, const std::string& b, int fuzz) {
        const std::string n = Shell("compare -metric AE -fuzz " + std::to_string(fuzz) + "% '" + a + "' '" +
                                    b + "' null: 2>&1; true");
        return n.empty() ? -1L : std::stol(n);
    };
    const std::string size = Shell("identify -format '%w %h' '" + dir_ + "/x.png'");
    int w = 0, h = 0;
    std::istringstream(size) >> w >> h;
    ASSERT_GT(w * h, 0) << size;
    bool tried = false;
    if (Installed("inkscape")) {
        tried = true;
        ASSERT_EQ(std::system(("HOME='" + dir_ + "' inkscape --export-type=png --export-filename='" + dir_ +
                               "/ink.png' '" + dir_ + "/x.emf' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        ASSERT_EQ(Shell("identify -format '%w %h' '" + dir_ + "/ink.png'"), size);
        ASSERT_EQ(std::system(("convert '" + dir_ + "/x.png' -background black -flatten '" + dir_ +
                               "/ours.png' && convert '" + dir_ + "/ink.png' -background black -flatten '" +
                               dir_ + "/inkf.png'")
                                  .c_str()),
                  0);
        const long off = differing(dir_ + "/ours.png", dir_ + "/inkf.png", 20);
        EXPECT_GE(off, 0);
        EXPECT_LE(off * 20, w * h) << off << " pixels differ";
    }
    if (Installed("soffice")) {
        tried = true;
        // LibreOffice puts the picture on a white page: both trimmed to the molecule.
        ASSERT_EQ(std::system(("HOME='" + dir_ + "' soffice -env:UserInstallation=file://" + dir_ +
                               "/lo --headless --convert-to png --outdir '" + dir_ + "/office' '" + dir_ +
                               "/x.emf' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("convert '" + dir_ + "/x.png' -background white -flatten -trim +repage '" +
                               dir_ + "/oursw.png' && convert '" + dir_ + "/office/x.png' -trim +repage '" +
                               dir_ + "/lo.png'")
                                  .c_str()),
                  0);
        EXPECT_EQ(Shell("identify -format '%w %h' '" + dir_ + "/lo.png'"),
                  Shell("identify -format '%w %h' '" + dir_ + "/oursw.png'"));
        const long off = differing(dir_ + "/oursw.png", dir_ + "/lo.png", 10);
        EXPECT_GE(off, 0);
        EXPECT_LE(off * 100, w * h) << off << " pixels differ";
    }
    if (!tried) GTEST_SKIP() << "neither inkscape nor LibreOffice is installed";
}

TEST_F(ExportHost, AMovieHasEveryFrameAtItsRate) {
    // The movie filter's defaults: 5 frames a second, 20 degrees a second, 30 seconds: 151 frames at 48 dpi.
    // Writing reads no outside input, and 151 software-rendered frames under the address sanitizer take
    // over a minute: the main build checks the movie.
    if (testsupport::UnderAddressSanitizer()) GTEST_SKIP() << "the movie is checked in the main build";
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/turn.avi", "video/x-msvideo"}), 0) << err.str();
    const std::string bytes = ReadFileBytes(dir_ + "/turn.avi");
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    if (!Installed("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string facts = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=codec_type,nb_read_frames,r_frame_rate,width,height -of "
                                    "default=noprint_wrappers=1 '" +
                                    dir_ + "/turn.avi'");
    EXPECT_NE(facts.find("codec_type=video"), std::string::npos) << facts;
    EXPECT_NE(facts.find("nb_read_frames=151"), std::string::npos) << facts;
    EXPECT_NE(facts.find("r_frame_rate=5/1"), std::string::npos) << facts;
    EXPECT_NE(facts.find("width=160"), std::string::npos) << facts;
    // Every frame decodes.
    EXPECT_EQ(std::system(
                  ("ffmpeg -v error -xerror -i '" + dir_ + "/turn.avi' -f null - > /dev/null 2>&1").c_str()),
              0);
}

// The movie filter's settings (two seconds at 5 frames a second about X) and Motion-JPEG chosen in the
// compression settings: ffprobe reads an MJPEG stream of 11 frames at 5/1, and ffmpeg decodes each frame.
TEST_F(ExportHost, AMotionJpegMovieTakesTheFiltersSettings) {
    if (testsupport::UnderAddressSanitizer()) GTEST_SKIP() << "the movie is checked in the main build";
    {
        RegistryTool options(false, u"", u"");
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\Windows AVI Movie", false));
        options.WriteDWord(u"Length", 2);
        options.WriteDWord(u"Speed", 45);
        options.WriteString(u"Axis", u"X");
    }
    compat::reg::Key key;
    ASSERT_EQ(compat::reg::CreateKey(compat::reg::Hive::CurrentUser,
                                     u"Software\\Veranth Platform\\Video Compression", key),
              compat::reg::kOk);
    const char16_t name[] = u"MJPG";
    ASSERT_EQ(compat::reg::SetValue(key, u"Compressor", compat::reg::kTypeSz,
                                    reinterpret_cast<const std::uint8_t*>(name), sizeof name),
              compat::reg::kOk);
    compat::reg::CloseKey(key);
    ASSERT_EQ(RunProgram(Page(), {"--save", dir_ + "/turn.avi", "video/x-msvideo"}), 0);
    if (!Installed("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string facts = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=codec_name,codec_type,nb_read_frames,r_frame_rate -of "
                                    "default=noprint_wrappers=1 '" +
                                    dir_ + "/turn.avi'");
    EXPECT_NE(facts.find("codec_name=mjpeg"), std::string::npos) << facts;
    EXPECT_NE(facts.find("codec_type=video"), std::string::npos) << facts;
    EXPECT_NE(facts.find("nb_read_frames=11"), std::string::npos) << facts;
    EXPECT_NE(facts.find("r_frame_rate=5/1"), std::string::npos) << facts;
    EXPECT_EQ(std::system(
                  ("ffmpeg -v error -xerror -i '" + dir_ + "/turn.avi' -f null - > /dev/null 2>&1").c_str()),
              0);
    // The turn is about X by 9 degrees a frame: the first and last frames differ, and no frame is empty.
    const std::string sizes = Shell(
        "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" + dir_ + "/turn.avi'");
    std::istringstream lines(sizes);
    int packets = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_GT(std::stoi(line), 500) << "frame " << packets;
        ++packets;
    }
    EXPECT_EQ(packets, 11);
}

// The picture filters' settings reach the saved pictures: a GIF animated about Z in 4 frames, a PNG at
// 192 dots per inch twice as wide as at 96, and a fixed scale of 15 pixels per angstrom half as wide as 30.
TEST_F(ExportHost, PictureSettingsAnimateAndScaleThePicture) {
    if (!Installed("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    const auto width = [&](const std::string& file) {
        const std::string w = Shell("identify -format '%w\\n' '" + dir_ + "/" + file + "' | head -1");
        return w.empty() ? 0 : std::stoi(w);
    };
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/plain.png", "image/png"}), 0) << err.str();
    {
        RegistryTool options(false, u"", u"");
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\GIF Compressed Picture", false));
        options.WriteString(u"Animation", u"Rotate About Z");
        options.WriteDWord(u"NumFrames", 4);
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\PNG", false));
        options.WriteDWord(u"DPI", 192);
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\JPEG Compressed Picture", false));
        options.WriteDWord(u"UseFixedScale", 1);
        options.WriteDWord(u"FixedScale", 15);
    }
    ASSERT_EQ(RunProgram(Page(), {"--save", dir_ + "/turn.gif", "image/gif", "--save", dir_ + "/big.png",
                                  "image/png", "--save", dir_ + "/small.jpg", "image/jpeg"}),
              0);
    EXPECT_EQ(Shell("identify -format '%n\\n' '" + dir_ + "/turn.gif' | head -1"), "4\n");
    // The crop's margin of 5 pixels a side does not scale.
    EXPECT_NEAR(width("big.png") - 10, 2 * (width("plain.png") - 10), 4);
    {
        RegistryTool options(false, u"", u"");
        ASSERT_TRUE(options.OpenSection(u"FileDialog\\Bitmap", false));
        options.WriteDWord(u"UseFixedScale", 1);
        options.WriteDWord(u"FixedScale", 30);
    }
    ASSERT_EQ(RunProgram(Page(), {"--save", dir_ + "/scale30.bmp", "image/bmp"}), 0);
    EXPECT_NEAR(2 * (width("small.jpg") - 10), width("scale30.bmp") - 10, 6);
}

// A translucent solvent surface reaches the EPS: its triangles are written in their lit colours (PostScript
// carries no alpha, so they cover what lies behind them), and ghostscript draws the file. The PNG of the
// same view holds the surface too.
TEST_F(ExportHost, TranslucentSurfacesReachTheEPS) {
    const auto primitives = [](const std::string& eps) {
        std::size_t n = 0;
        for (const char* end : {" T\n", "gouraudtriangle\n", "closepath fill\n"})
            for (std::size_t at = eps.find(end); at != std::string::npos; at = eps.find(end, at + 1))
                ++n;
        return n;
    };
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/plain.eps", "application/postscript"}), 0) << err.str();
    ASSERT_EQ(RunPath(Page(), {"Surfaces.Item(0).Visible=true", "Surfaces.Item(0).DisplayMode=3", "--save",
                               dir_ + "/surface.eps", "application/postscript", "--save",
                               dir_ + "/surface.png", "image/png"}),
              0)
        << err.str();
    // The PNG holds the surface too (a layered capture would have saved the model alone): its picture is
    // wider than the molecule's.
    compat::imaging::Image plainPng, surfacePng;
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/plain.png", "image/png"}), 0) << err.str();
    ASSERT_TRUE(plainPng.Load(dir_ + "/plain.png", compat::imaging::kFormatPng));
    ASSERT_TRUE(surfacePng.Load(dir_ + "/surface.png", compat::imaging::kFormatPng));
    EXPECT_GT(surfacePng.GetWidth(), plainPng.GetWidth() + 20);
    const std::size_t plain = primitives(ReadFileBytes(dir_ + "/plain.eps"));
    const std::size_t surface = primitives(ReadFileBytes(dir_ + "/surface.eps"));
    EXPECT_GT(plain, 100u);
    EXPECT_GT(surface, plain + 500) << "the surface's triangles";
    if (!Installed("gs")) GTEST_SKIP() << "ghostscript is not installed";
    EXPECT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" + dir_ +
                           "/surface.png' '" + dir_ + "/surface.eps' > /dev/null 2>&1")
                              .c_str()),
              0);
}

} // namespace
