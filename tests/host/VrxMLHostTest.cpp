// The XML model format through the control a page hosts: caffeine written by GetData as XML model text,
// opened again by a page's SRC, is the same model (its native file equal) and writes the same text; files
// that are not XML model documents fail with a message instead of opening empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "compat/imaging/Image.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PictureCompare.h"
#include "tests/xmlmodel/VrxTestSupport.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA) + "/host/";
const std::string kGetXML = "GetData \"chemical/x-vrxml\"";
const std::string kGetNative = "GetData \"chemical/x-veranth\"";

class VrxMLHost : public HostFixture {
protected:
    VrxMLHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string PageFor(const std::string& name, const std::string& bytes) {
        return WriteSrcPage(dir_, name, bytes);
    }
    // What a step printed after "<step> = ", up to the next native GetData step, without the host's line end.
    std::string Answer(const std::string& step) {
        std::string answer = StepAnswer(out.str(), step);
        const std::size_t next = answer.find("\n" + kGetNative);
        if (next != std::string::npos) answer.erase(next);
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }
};

TEST_F(VrxMLHost, CaffeineSavedAsXMLModelOpensAsTheSameModel) {
    const std::string original = PageFor("caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    ASSERT_EQ(RunPath(original, {"Atoms.Count", "Bonds.Count", kGetXML}), 0) << err.str();
    const std::string first = Answer(kGetXML);
    const std::string counts = out.str().substr(0, out.str().find(kGetXML));
    ASSERT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<VrxML\r\n", 0), 0u)
        << first.substr(0, 200);
    EXPECT_EQ(vrxtest::XmllintErrors(first), "");

    // The file read as a model, saved and read again: the same model. (Reals carry the format's six
    // significant digits, so the second model is compared with the first model read from XML.)
    std::vector<std::string> natives, texts;
    std::string xml = first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string page = PageFor("caffeine" + std::to_string(round) + ".VrxML", xml);
        ASSERT_EQ(RunPath(page, {"Atoms.Count", "Bonds.Count", kGetXML}), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(out.str().substr(0, out.str().find(kGetXML)), counts);
        xml = Answer(kGetXML);
        texts.push_back(xml);
        ASSERT_EQ(RunPath(page, {kGetNative}), 0) << err.str();
        natives.push_back(Answer(kGetNative));
    }
    EXPECT_EQ(natives[1], natives[0]) << "the re-read model's native file is the same";
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[0], first) << "a model read from the text writes the same text";
}

TEST_F(VrxMLHost, FilesThatAreNotXMLModelDocumentsFailWithTheirReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.VrxML", "", "(Line Number 1)"},
        {"declaration.VrxML", "<?xml version=\"1.0\"?>\n", "(Line Number "},
        {"other.VrxML", "<?xml version=\"1.0\"?>\n<model id=\"1\"/>\n",
         "not the XML model format's \"VrxML\""},
        {"broken.VrxML", "<VrxML version=\"11.0\">\n<model id=\"1\">\n<atom id=\"2\"\n</VrxML>",
         "(Line Number 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunPath(PageFor(c.name, c.bytes), {"Atoms.Count"}), 1) << out.str();
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        EXPECT_NE(out.str().find("Atoms.Count = 0"), std::string::npos) << out.str();
    }
}

TEST_F(VrxMLHost, ItemsNamingMissingAtomsAreLeftOutAndNamed) {
    const std::string text =
        "<VrxML version=\"11.0\"><model id=\"1\"><fragment id=\"3\">"
        "<atom id=\"4\" symbol=\"C\" userNum=\"1\"/><atom id=\"5\" symbol=\"O\" userNum=\"2\" "
        "cartCoords=\"1.2 0 0\"/>"
        "<bond id=\"6\" bondAtom1=\"4\" bondAtom2=\"5\"/><bond id=\"7\" bondAtom1=\"4\" bondAtom2=\"77\"/>"
        "</fragment></model></VrxML>";
    // The warning the control shows makes the host's run answer 1; the steps still run.
    EXPECT_EQ(RunPath(PageFor("dangling.VrxML", text), {"Atoms.Count", "Bonds.Count"}), 1) << out.str();
    EXPECT_NE(
        err.str().find("the control says: 1 item of the XML model file \"dangling.VrxML\" was left out: the "
                       "bond of ID 7 names atom ID 77, which no atom element has"),
        std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("Atoms.Count = 2"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Bonds.Count = 1"), std::string::npos) << out.str();
}

} // namespace

namespace {

// The view a document was saved with comes back when it is opened: zoom, rotation, focus centre and the
// atoms outside the focus, written again as they were read.
TEST_F(VrxMLHost, TheStoredViewIsTheViewTheDocumentOpensIn) {
    const std::string text =
        "<VrxML version=\"11.0\"><model id=\"1\"><view id=\"2\" viewScaleFactor=\"30\" "
        "viewWidthPixels=\"214\" "
        "viewHeightPixels=\"320\" viewTransform=\"0 1 0 0 -1 0 0 0 0 0 1 0 0 0 0 1\" viewFocusCenter=\"1 0 "
        "0\" "
        "viewOffset=\"0 0 0\"/><fragment id=\"3\"><atom id=\"4\" symbol=\"C\" userNum=\"1\"/>"
        "<atom id=\"5\" symbol=\"O\" userNum=\"2\" cartCoords=\"1.2 0 0\" notInFocus=\"yes\"/>"
        "<bond id=\"6\" bondAtom1=\"4\" bondAtom2=\"5\" bondOrderType=\"13\" "
        "bondOrder=\"2\"/></fragment></model></VrxML>";
    ASSERT_EQ(RunPath(PageFor("viewed.VrxML", text), {kGetXML}), 0) << err.str();
    const std::string saved = Answer(kGetXML);
    for (const char* part :
         {" viewScaleFactor=\"30\"\r\n", " viewTransform=\" 0 1 0 0 -1 0 0 0 0 0 1 0 0 0 0 1\"\r\n",
          " viewFocusCenter=\"1 0 0\"\r\n", " viewWidthPixels=\"214\"\r\n"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved.substr(0, 2500);
    const std::size_t oxygen = saved.find(" symbol=\"O\"");
    ASSERT_NE(oxygen, std::string::npos);
    EXPECT_EQ(saved.find(" notInFocus=\"yes\""), saved.find(" notInFocus=\"yes\"", oxygen))
        << "only the oxygen";
    EXPECT_NE(saved.find(" notInFocus=\"yes\""), std::string::npos);
}

} // namespace

namespace {

// Opened again from its XML model text, caffeine looks as it did: the stored view and the atoms' colours.
TEST_F(VrxMLHost, ASavedDocumentOpensLookingAsItWasSaved) {
    const std::string before = dir_ + "/before.png", after = dir_ + "/after.png";
    const std::string original = PageFor("caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    ASSERT_EQ(RunPath(original, {"--snapshot", before, kGetXML}), 0) << err.str();
    const std::string xml = Answer(kGetXML);
    ASSERT_EQ(RunPath(PageFor("caffeine.VrxML", xml), {"--snapshot", after}), 0) << err.str();
    picturecompare::ExpectPngMatches(after, before, 1.0);
}

// The host program on the page with the steps, its answer on standard output; the most memory it held (KB)
// and the processor time it used (s).
struct HostRun {
    int status = -1;
    long maxResidentKb = 0;
    double seconds = 0;
};
HostRun RunHostProgram(const std::string& page, const std::vector<std::string>& steps) {
    std::vector<std::string> args = {VERANTH_HOST_PROGRAM, page};
    args.insert(args.end(), steps.begin(), steps.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    HostRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    rusage usage{};
    int status = 0;
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKb = usage.ru_maxrss;
    run.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// A document whose background picture is a PNG of a few kilobytes declaring 8192 x 8192 pixels opens and is
// drawn at about the cost of the document without it (that picture cost 3.5 s and 520 MB more), shows the
// plain background, and a save keeps the picture's bytes.
TEST_F(VrxMLHost, ABackgroundPictureOfMorePixelsThanAViewShowsCostsLittle) {
    const std::string original = PageFor("caffeine.vrt", ReadFileBytes(kData + "caffeine.vrt"));
    ASSERT_EQ(RunPath(original, {kGetXML}), 0) << err.str();
    const std::string plainXml = Answer(kGetXML);
    compat::imaging::Image bomb;
    ASSERT_TRUE(bomb.Create(8192, 8192, 8));
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(bomb.Encode(png, compat::imaging::kFormatPng));
    bomb.Destroy();
    ASSERT_LT(png.size(), 300000u);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t b : png)
        hex += {kHex[b >> 4], kHex[b & 15]};
    std::string xml = plainXml;
    const std::size_t at = xml.find(" backgroundPicAlign=");
    ASSERT_NE(at, std::string::npos);
    xml.insert(at, " backgroundPic=\"" + hex + "\"\r\n");

    const std::string plainShot = dir_ + "/plain.png", shot = dir_ + "/bomb.png";
    const HostRun plain = RunHostProgram(PageFor("plain.VrxML", plainXml), {"--snapshot", plainShot});
    const HostRun picture = RunHostProgram(PageFor("bomb.VrxML", xml), {"--snapshot", shot});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(picture.status, 0);
    EXPECT_LT(picture.maxResidentKb, plain.maxResidentKb + 64 * 1024)
        << picture.maxResidentKb << " KB beside " << plain.maxResidentKb << " KB";
    EXPECT_LT(picture.seconds, plain.seconds * 2 + 1)
        << picture.seconds << " s beside " << plain.seconds << " s";
    picturecompare::ExpectPngMatches(shot, plainShot, 1.0);
    ASSERT_EQ(RunPath(PageFor("again.VrxML", xml), {kGetXML}), 0) << err.str();
    EXPECT_NE(Answer(kGetXML).find(hex), std::string::npos) << "the picture's bytes are saved again";
}

} // namespace
