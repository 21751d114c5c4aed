// Printing the model view: the page's margins and scale (a table of the stated cases), a print at 600 dots
// per inch and 1 mm per angstrom through the host's print channel (the picture lies inside the margins, no
// selection marks print, everything changed is put back), and the print options from the registry.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlTestSupport.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewPrinting.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/RegistryTool.h"

namespace {

using namespace controltest;

TEST(PrintLayout, MarginsAndScale) {
    struct Case {
        int W, H, viewW, viewH;
        double zoom, printScale;
        int dpi;
        int mx, my;
        double scale;
    } cases[] = {
        {4800, 6400, 400, 300, 20, 0, 600, 240, 320, 216},        // full page: 20 x min(4320/400, 5760/300)
        {4800, 6400, 400, 300, 20, 1, 600, 240, 320, 23.6220474}, // 1 mm per angstrom at 600 dpi
        {1000, 1000, 400, 300, 50, 0, 96, 50, 50, 50 * 900.0 / 400}, // the wider side decides
        {999, 777, 0, 0, 50, 0, 96, 49, 38, 0},                      // no view: no scale
    };
    for (const Case& c : cases) {
        const PrintLayout l = ComputePrintLayout(c.W, c.H, c.viewW, c.viewH, c.zoom, c.printScale, c.dpi);
        EXPECT_EQ(l.marginX, c.mx);
        EXPECT_EQ(l.marginY, c.my);
        EXPECT_EQ(l.page.left, c.mx);
        EXPECT_EQ(l.page.bottom, c.H - c.my);
        EXPECT_NEAR(l.scale, c.scale, 1e-6) << c.W << "x" << c.H << " at " << c.printScale;
    }
}

class ViewPrint : public ControlFixture {};

TEST_F(ViewPrint, APageThroughTheHostsChannelAt600DotsPerInch) {
    {
        // The scale of the settings, read as the model loads.
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"General\\Global", false));
        const float mmPerAngstrom = 1.0f;
        ASSERT_TRUE(tool.SetValue(u"Print Scale mm/A", 4, &mmPerAngstrom, 4));
    }
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}, {u"BACKGROUNDCOLOR", u"Black"}});
    ASSERT_NE(c->GetModel()->GetDisplaySettings().backgroundColor, 0xFFFFFFu);
    auto& view = *dynamic_cast<PartModelView*>(c->GetView());
    PartModel& model = *c->GetModel();
    model.ToggleAtomSelection(model.GetAtoms()[0], false);
    model.GetDisplaySettings().backgroundShape = 0; // a plain background: the page's ink is the model's
    const double zoom = view.zoom;
    const std::uint32_t background = model.GetDisplaySettings().backgroundColor;
    const int W = 1200, H = 1600;
    MemoryImage page{W, H, std::vector<std::uint32_t>(std::size_t{W} * H, 0xFF123456u)};
    ASSERT_EQ(c->SetPrintTarget(&page, {0, 0, W, H}, 600), S_OK);
    Call(*c, u"SetControlParameter",
         {MakeTextVariant(u"_PluginParameter"), MakeTextVariant(u"PRINT=1"), MakeIntVariant(0)});
    ASSERT_EQ(c->SetPrintTarget(nullptr, {}), S_OK);
    EXPECT_NEAR(view.GetLastPrintScale(), 23.62, 0.005) << "1 mm per angstrom at 600 dots per inch";
    // The picture: white outside, the model's pixels only inside the margins of 60 and 80 pixels.
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((page.pixels[std::size_t(y) * W + x] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "something was printed";
    EXPECT_GE(left, 60);
    EXPECT_LT(right, W - 60);
    EXPECT_GE(top, 80);
    EXPECT_LT(bottom, H - 80);
    // Caffeine spans some 7 to 8 angstrom across: at 23.6 pixels per angstrom about 150 to 250 pixels.
    EXPECT_GT(std::max(right - left, bottom - top), 120);
    EXPECT_LT(std::max(right - left, bottom - top), 320);
    // Everything put back.
    EXPECT_DOUBLE_EQ(view.zoom, zoom);
    EXPECT_EQ(model.GetDisplaySettings().backgroundColor, background);
    EXPECT_TRUE(model.IsAtomSelected(model.GetAtoms()[0], true));
    // A page of no dots per inch is refused.
    EXPECT_EQ(c->SetPrintTarget(&page, {0, 0, W, H}, 0), E_INVALIDARG);
    GetPrintOptions() = PrintOptions();
}

// The print options dialog's choice holds for the prints that follow although the settings hold a scale;
// the next model loaded reads the settings again.
TEST_F(ViewPrint, TheDialogsChoiceHoldsUntilTheNextModelLoads) {
    {
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"General\\Global", false));
        const float mmPerAngstrom = 1.0f;
        ASSERT_TRUE(tool.SetValue(u"Print Scale mm/A", 4, &mmPerAngstrom, 4));
    }
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    auto& view = *dynamic_cast<PartModelView*>(c->GetView());
    ASSERT_DOUBLE_EQ(GetPrintOptions().printScale, 1.0);
    PrintOptionsDialog dialog;
    InitPrintOptions(dialog, *c->GetModel());
    dialog.scaleText = "2";
    ASSERT_TRUE(ApplyPrintOptions(dialog, *c->GetModel()));
    auto print = [&](CVeranthCtrl& control) {
        const int W = 600, H = 800;
        MemoryImage page{W, H, std::vector<std::uint32_t>(std::size_t{W} * H, 0xFFFFFFFFu)};
        EXPECT_EQ(control.SetPrintTarget(&page, {0, 0, W, H}, 600), S_OK);
        Call(control, u"SetControlParameter",
             {MakeTextVariant(u"_PluginParameter"), MakeTextVariant(u"PRINT=1"), MakeIntVariant(0)});
        EXPECT_EQ(control.SetPrintTarget(nullptr, {}), S_OK);
    };
    print(*c);
    EXPECT_NEAR(view.GetLastPrintScale(), 2 * 23.622, 0.01) << "2 mm per angstrom, as chosen";
    ComPtr<CVeranthCtrl> next = Embed({{u"SRC", u"caffeine.tbl"}});
    EXPECT_DOUBLE_EQ(GetPrintOptions().printScale, 1.0) << "read again with the new model";
    GetPrintOptions() = PrintOptions();
}

} // namespace
