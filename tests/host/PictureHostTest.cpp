// Pictures of the view through the control a page hosts: asked for as data, the bitmap picture comes back
// as the molecule on its background, cropped to it, at the screen's resolution.
#include <gtest/gtest.h>

#include <string>

#include "compat/imaging/Image.h"
#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"

namespace {

class PictureHost : public HostFixture {
protected:
    PictureHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
};

TEST_F(PictureHost, TheBitmapPictureOfThePageShowsTheMolecule) {
    const std::string bytes = ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt");
    const std::string getData = "GetData \"image/bmp\"";
    ASSERT_EQ(RunPath(WriteSrcPage(dir_, "caffeine.vrt", bytes), {"EncodeData=true", getData}), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    std::string text = StepAnswer(out.str(), getData), decoded;
    ASSERT_FALSE(text.empty()) << out.str();
    ASSERT_NE(Base64Decode(text, decoded, false), 0);
    compat::imaging::Image picture;
    ASSERT_TRUE(picture.Decode(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size(),
                               compat::imaging::kFormatBmp));
    // The page's control is 320 x 240: the picture is cropped to the molecule within it.
    EXPECT_GT(picture.GetWidth(), 80);
    EXPECT_LT(picture.GetWidth(), 320);
    EXPECT_LT(picture.GetHeight(), 240);
    // Caffeine's two oxygens are drawn red, its four nitrogens blue (the background has no red at all).
    int red = 0, blue = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const compat::imaging::RGBQuad c = picture.GetPixelColor(x, y);
            red += c.red > 150 && c.green < 60 && c.blue < 60;
            blue += c.blue > 180 && c.red > 25 && c.red < 100 && c.green > 40 && c.green < 130;
        }
    EXPECT_GT(red, 10) << "oxygen";
    EXPECT_GT(blue, 10) << "nitrogen";
}

} // namespace
