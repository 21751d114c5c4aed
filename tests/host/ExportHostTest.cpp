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

#include "tests/host/HostFixture.h"
#include "tests/support/Budget.h"
#include "tests/support/FileBytes.h"

namespace {

class ExportHost : public HostFixture {
protected:
    ExportHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string Page() {
        return WriteSrcPage(dir_, "caffeine.vrt", ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt"));
    }
};

// The output of a shell command, or "" when it fails.
std::string Shell(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        if (::pclose(pipe) != 0) return "";
    }
    return text;
}

bool Installed(const std::string& tool) { return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0; }

TEST_F(ExportHost, EveryExportFormatComesBackAsItsKind) {
    struct Case {
        const char* mime;
        const char* file;
        std::string signature;
        std::size_t at;
        const char* identified;  // ImageMagick's name of the format, or null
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
        EXPECT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + dir_ + "/x.eps' > /dev/null 2>&1").c_str()), 0);
}

TEST_F(ExportHost, TheWindowsMetafileIsReadOnlyAndAMissingTypeIsNamed) {
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/x.wmf", "image/wmf"}), 1);
    EXPECT_NE(err.str().find("the control gave no data of that type"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.wmf"));
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/x.png"}), 1);
    EXPECT_NE(err.str().find("needs the file to write and a MIME type"), std::string::npos) << err.str();
}

TEST_F(ExportHost, TheEnhancedMetafileOpensAsTheModel) {
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/caffeine.emf", "image/emf", "Atoms.Count", "Bonds.Count"}), 0)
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
    lying[48] = static_cast<char>(0x7F);  // a stated size beyond the data
    std::string cut = emf.substr(0, emf.size() / 2);
    std::string plain = emf;
    plain[108 + 12] = 'X';  // the compound comment's signature
    for (const std::string* bad : {&lying, &cut, &plain}) {
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, "bad.emf", *bad), {"Atoms.Count"}), 1);
        EXPECT_NE(err.str().find("is not in the expected format"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("the page's data did not load"), std::string::npos) << err.str();
    }
    // Inkscape reads it and converts it to a picture.
    if (!Installed("inkscape")) GTEST_SKIP() << "inkscape is not installed";
    const std::string png = dir_ + "/emf.png";
    ASSERT_EQ(std::system(("HOME='" + dir_ + "' inkscape --export-type=png --export-filename='" + png + "' '" + dir_ +
                           "/caffeine.emf' > /dev/null 2>&1")
                              .c_str()),
              0);
    if (Installed("identify")) {
        const std::string facts = Shell("identify -format '%w %h' '" + png + "'");
        EXPECT_NE(facts, "") << "inkscape wrote a picture";
    }
}

TEST_F(ExportHost, AMovieHasEveryFrameAtItsRate) {
    // The movie filter's defaults: 5 frames a second, 20 degrees a second, 30 seconds: 151 frames at 48 dpi.
    // Writing reads no outside input, and 151 software-rendered frames under the address sanitizer take
    // over a minute: the main build checks the movie.
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the movie is checked in the main build";
    ASSERT_EQ(RunPath(Page(), {"--save", dir_ + "/turn.avi", "video/x-msvideo"}), 0) << err.str();
    const std::string bytes = ReadFileBytes(dir_ + "/turn.avi");
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    if (!Installed("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string facts = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=codec_type,nb_read_frames,r_frame_rate,width,height -of "
                                  "default=noprint_wrappers=1 '" + dir_ + "/turn.avi'");
    EXPECT_NE(facts.find("codec_type=video"), std::string::npos) << facts;
    EXPECT_NE(facts.find("nb_read_frames=151"), std::string::npos) << facts;
    EXPECT_NE(facts.find("r_frame_rate=5/1"), std::string::npos) << facts;
    EXPECT_NE(facts.find("width=160"), std::string::npos) << facts;
    // Every frame decodes.
    EXPECT_EQ(std::system(("ffmpeg -v error -xerror -i '" + dir_ + "/turn.avi' -f null - > /dev/null 2>&1").c_str()), 0);
}

} // namespace
