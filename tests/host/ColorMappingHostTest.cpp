// Colouring by atom property through the hosted control: a model file that colours its atoms by a charge
// column (tests/data/host/charged_ethanol.vrxml, RDKit's Gasteiger charges, written by
// tools/samples/charged_ethanol.py) is drawn with the ramp's colours and keeps its mapping when saved, and
// the view's command 34065 maps the current surface by that column.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/host/HostFixture.h"
#include "tests/support/PictureCompare.h"

namespace {

const std::string kMappingData = std::string(VERANTH_TEST_DATA) + "/host/";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ColorMappingHost : public HostFixture {
protected:
    ColorMappingHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string Page() {
        return WriteSrcPage(dir_, "charged_ethanol.vrxml", ReadText(kMappingData + "charged_ethanol.vrxml"));
    }
};

TEST_F(ColorMappingHost, AtomsTakeTheRampColoursOfTheirCharges) {
    const std::string shot = dir_ + "/charged.png";
    ASSERT_EQ(RunPath(Page(), {"ShowToolbar=0", "--snapshot", shot, "GetData \"chemical/x-vrxml\""}), 0)
        << err.str();
    picturecompare::ExpectPngMatches(shot, kMappingData + "charged_ethanol.png", 1.0);
    // The oxygen (-0.397) is near the violet end of the five-stop spectrum, the hydroxyl hydrogen (0.21)
    // between green and yellow: no atom keeps its element colour (red oxygen, white hydrogens).
    compat::gdi::Bitmap picture;
    ASSERT_TRUE(picturecompare::LoadPng(shot, picture));
    int violet = 0, elementRed = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const auto p = picture.GetPixel(x, y);
            const int r = compat::gdi::RedOf(p), g = compat::gdi::GreenOf(p), b = compat::gdi::BlueOf(p);
            if (b > 120 && r > g + 40 && g < 60) ++violet;
            if (r > 150 && g < 60 && b < 60) ++elementRed;
        }
    EXPECT_GT(violet, 100);
    EXPECT_EQ(elementRed, 0);
    // Saved, the model keeps its mapping.
    const std::string xml = out.str();
    EXPECT_NE(xml.find("colorByAtomPropName=\"Charge\""), std::string::npos);
    EXPECT_NE(xml.find("colorByAtomPropSrc=\"Gasteiger\""), std::string::npos);
    EXPECT_NE(xml.find("colorByAtomPropSpectraType=\"2\""), std::string::npos);
}

// The solvent surface made current and mapped by the dialog: OK alone switches it to the shown property.
TEST_F(ColorMappingHost, TheMappingCommandColoursTheCurrentSurface) {
    const std::string before = dir_ + "/surface_before.png", after = dir_ + "/surface_after.png";
    ASSERT_EQ(RunPath(Page(), {"ShowToolbar=0", "Surfaces.Item(0).Visible=true",
                               "Surfaces.Item(0).DisplayMode=3", "--snapshot", before, "--command", "34049",
                               "--command", "34065", "Surfaces.Item(0).MappingColor", "--snapshot", after}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Item(0).MappingColor = 5\n"), std::string::npos) << out.str();
    picturecompare::ExpectPngMatches(after, kMappingData + "charged_ethanol_surface.png", 1.0);
    compat::gdi::Bitmap a, b;
    ASSERT_TRUE(picturecompare::LoadPng(before, a));
    ASSERT_TRUE(picturecompare::LoadPng(after, b));
    EXPECT_GT(picturecompare::DifferentPixels(a, b), 500) << "the mesh took the charges' colours";
}

} // namespace
