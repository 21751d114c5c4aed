// Colouring by atom property on a loaded control: the property list (mappable types only, in text order, the
// ramp's property selected), the range from the values cut to three significant digits, reading the
// controls back, the spectrum strips, the surface dialog of command 34065 with its Apply/OK/undo, and the
// "Colors && Fonts" page writing the settings' ramp only while "by atom property" is chosen.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlViewFixture.h"
#include "compat/gdi/Gdi.h"
#include "control/ui/AtomPropertyMapping.h"
#include "control/ui/SettingsDialog.h"
#include "control/view/PartModelView.h"
#include "model/objects/PropertyValueText.h"
#include "surfaces/IVeranthSurface.h"

namespace {

using namespace controltest;

class AtomPropertyMapping : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        EmbedWithView();
        ASSERT_GE(model->GetNumAtoms(), 3);
        compat::ui::Headless().answers.clear();
        compat::ui::Headless().dialogs.clear();
        CguiSetting::RememberedPreview() = false;
    }
    void TearDown() override { ControlViewFixture::TearDown(); }
    // A column whose first atoms take the values given.
    void AddColumn(std::int32_t type, const std::string& name, const std::string& source,
                   const std::vector<std::string>& values) {
        IAtomProperty<Atom*>* column = model->GetAtomProperties().AddProperty(type, name, source);
        ASSERT_NE(column, nullptr);
        for (std::size_t i = 0; i < values.size(); ++i)
            column->SetValueText(model->GetAtom(static_cast<std::int32_t>(i)), values[i]);
    }
    // A window holding the mapping controls, as the dialog's template has them.
    static compat::ui::Dialog Controls() {
        compat::ui::Dialog window(761, compat::ui::kNoWindow);
        using K = compat::res::ControlKind;
        for (auto [kind, id] : {std::pair{K::ComboBox, 1128},
                                {K::Radio, 1257},
                                {K::Radio, 1258},
                                {K::Static, 1249},
                                {K::Static, 1251},
                                {K::Edit, 1246},
                                {K::Edit, 1247},
                                {K::Button, 1019}}) {
            compat::ui::Control c;
            c.kind = kind;
            c.id = id;
            window.controls.push_back(c);
        }
        return window;
    }
};

TEST(TruncateToSignificantDigits, CutsTowardZeroInDoubles) {
    // 7 gives 6.99: the remainder of 7 by 0.01 in doubles is just under 0.01.
    struct {
        double x, expected;
    } cases[] = {{1234.5, 1230},  {-1234.5, -1230}, {0.012345, 0.0123}, {0.58, 0.579},
                 {-0.58, -0.579}, {0, 0},           {7, 6.99}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TruncateToSignificantDigits(c.x, 3), c.expected) << c.x;
    EXPECT_FALSE(std::signbit(TruncateToSignificantDigits(-0.0, 3))) << "shown as 0.000, not -0.000";
}

// Only the numeric types other than UChar are listed, in text order, each with its column index; the ramp's
// column is selected, and the range and spectrum are the ramp's.
TEST_F(AtomPropertyMapping, TheListHoldsTheMappableColumnsInTextOrder) {
    AddColumn(kNameValueDouble, "Charge", "MOPAC", {"-0.37", "0.58"});
    AddColumn(kNameValueString, "Label", "", {"a"});
    AddColumn(kNameValueBool, "Flag", "", {"1"});
    AddColumn(kNameValueUChar, "Byte", "", {"3"});
    AddColumn(kNameValueFloat, "Charge", "MMFF94", {"0.1"});
    AddColumn(kNameValueInt, "Count", "", {"4"});
    compat::ui::Dialog window = Controls();
    std::vector<int> columns;
    ColorRamp ramp;
    ramp.propertyName = "Charge";
    ramp.propertyQualifier = "MOPAC";
    ramp.spectrum = 2;
    ramp.minimum = -0.25;
    ramp.maximum = 1.5;
    FillAtomPropertyList({window, columns}, model, ramp);
    const compat::ui::Control& list = *window.FindControl(1128);
    const int first = model->GetAtomProperties().GetNumProperties() - 6;
    EXPECT_EQ(list.items, (std::vector<std::u16string>{u"Charge(MMFF94)", u"Charge(MOPAC)", u"Count()"}));
    EXPECT_EQ(columns, (std::vector<int>{first + 4, first, first + 5}));
    EXPECT_EQ(list.selection, 1);
    EXPECT_FALSE(window.FindControl(1257)->checked);
    EXPECT_TRUE(window.FindControl(1258)->checked);
    EXPECT_EQ(window.FindControl(1246)->text, u"-0.250");
    EXPECT_EQ(window.FindControl(1247)->text, u"1.500");
    EXPECT_TRUE(list.enabled);

    // Back into a ramp: the selected row's column, the spectrum chosen and the numbers the texts begin with.
    window.FindControl(1128)->selection = 0;
    window.FindControl(1257)->checked = true;
    window.FindControl(1258)->checked = false;
    window.FindControl(1246)->text = u"-2.5 V";
    window.FindControl(1247)->text = u"abc";
    ColorRamp read;
    ReadColorMapping({window, columns}, model, read);
    EXPECT_EQ(read.propertyName, "Charge");
    EXPECT_EQ(read.propertyQualifier, "MMFF94");
    EXPECT_EQ(read.spectrum, 1);
    EXPECT_EQ(read.minimum, -2.5);
    EXPECT_EQ(read.maximum, 0.0);

    // The range from the values of the selected column.
    window.FindControl(1128)->selection = 1;
    UseValueRange({window, columns}, *model);
    EXPECT_EQ(window.FindControl(1246)->text, u"-0.579");
    EXPECT_EQ(window.FindControl(1247)->text, u"0.579");
}

TEST_F(AtomPropertyMapping, RangesAndAnEmptyList) {
    struct {
        std::vector<std::string> values;
        std::u16string low, high;
    } cases[] = {{{"0", "0"}, u"0.000", u"0.000"},
                 {{"1234.5", "-3"}, u"-1230.000", u"1230.000"},
                 {{"0.012345"}, u"-0.012", u"0.012"}};
    for (const auto& c : cases) {
        model->GetAtomProperties().Clear();
        AddColumn(kNameValueDouble, "Energy", "", c.values);
        compat::ui::Dialog window = Controls();
        std::vector<int> columns;
        FillAtomPropertyList({window, columns}, model, ColorRamp{});
        EXPECT_EQ(window.FindControl(1128)->selection, 0) << "no current property: the first row";
        UseValueRange({window, columns}, *model);
        EXPECT_EQ(window.FindControl(1246)->text, c.low);
        EXPECT_EQ(window.FindControl(1247)->text, c.high);
    }
    // No mappable column: everything disabled, the strips grey, and the ramp read back names nothing.
    model->GetAtomProperties().Clear();
    AddColumn(kNameValueString, "Label", "", {"a"});
    compat::ui::Dialog window = Controls();
    std::vector<int> columns;
    FillAtomPropertyList({window, columns}, model, ColorRamp{});
    for (int id : {1128, 1257, 1258, 1246, 1247, 1019})
        EXPECT_FALSE(window.FindControl(id)->enabled) << id;
    ColorRamp ramp;
    ramp.propertyName = "Old";
    ReadColorMapping({window, columns}, model, ramp);
    EXPECT_EQ(ramp.propertyName, "");
    EXPECT_EQ(window.FindControl(1249)->picture.size(), 0u) << "a strip of no size shows nothing";
    compat::gdi::Bitmap strip(40, 4);
    compat::gdi::DeviceContext dc(&strip);
    EXPECT_TRUE(DrawSpectrumPreview({window, columns}, 1249, dc, {0, 0, 40, 4}));
    EXPECT_EQ(dc.GetPixel({0, 1}), compat::gdi::MakeColor(128, 128, 128));
    EXPECT_FALSE(DrawSpectrumPreview({window, columns}, 1128, dc, {0, 0, 40, 4}));
}

TEST_F(AtomPropertyMapping, TheStripsShowBothSpectra) {
    AddColumn(kNameValueDouble, "Charge", "", {"1"});
    compat::ui::Dialog window = Controls();
    std::vector<int> columns;
    FillAtomPropertyList({window, columns}, model, ColorRamp{});
    compat::gdi::Bitmap strip(100, 4);
    compat::gdi::DeviceContext dc(&strip);
    // The gradients start at their first colour, within a step of the ramp.
    const auto near = [](compat::gdi::Color c, int r, int g, int b) {
        return std::abs(compat::gdi::RedOf(c) - r) < 12 && std::abs(compat::gdi::GreenOf(c) - g) < 12 &&
               std::abs(compat::gdi::BlueOf(c) - b) < 12;
    };
    ASSERT_TRUE(DrawSpectrumPreview({window, columns}, 1249, dc, {0, 0, 100, 4}));
    EXPECT_TRUE(near(dc.GetPixel({0, 1}), 0, 0, 255)) << "blue at the left end";
    EXPECT_TRUE(near(dc.GetPixel({50, 1}), 255, 255, 255)) << "white in the middle";
    EXPECT_TRUE(near(dc.GetPixel({99, 1}), 255, 0, 0)) << "red at the right end";
    ASSERT_TRUE(DrawSpectrumPreview({window, columns}, 1251, dc, {0, 0, 100, 4}));
    EXPECT_TRUE(near(dc.GetPixel({0, 1}), 128, 0, 255)) << "violet at the left end";
    EXPECT_TRUE(near(dc.GetPixel({99, 1}), 255, 0, 0)) << "red at the right end";
    // Filling the list gives both strips their pictures at their size, as a window shows them; grey
    // without a property to map.
    window.FindControl(1249)->rect = {5, 5, 105, 9};
    window.FindControl(1251)->rect = {5, 15, 65, 19};
    FillAtomPropertyList({window, columns}, model, ColorRamp{});
    const auto pixel = [&](int id, int x) {
        const compat::ui::Control& c = *window.FindControl(id);
        const std::uint32_t p = c.picture.at(static_cast<std::size_t>(c.pictureWidth) + x); // second row
        return compat::gdi::MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    for (int id : {1249, 1251}) {
        const compat::ui::Control& c = *window.FindControl(id);
        EXPECT_TRUE(c.ownerDrawn) << id;
        EXPECT_EQ(c.pictureWidth, c.rect.Width()) << id;
        EXPECT_EQ(c.picture.size(), static_cast<std::size_t>(c.rect.Width()) * 4) << id;
    }
    EXPECT_TRUE(near(pixel(1249, 0), 0, 0, 255));
    EXPECT_TRUE(near(pixel(1249, 50), 255, 255, 255));
    EXPECT_TRUE(near(pixel(1249, 99), 255, 0, 0));
    EXPECT_TRUE(near(pixel(1251, 0), 128, 0, 255));
    EXPECT_TRUE(near(pixel(1251, 59), 255, 0, 0));
    model->GetAtomProperties().Clear();
    FillAtomPropertyList({window, columns}, model, ColorRamp{});
    EXPECT_EQ(pixel(1249, 50), compat::gdi::MakeColor(128, 128, 128));
    EXPECT_EQ(pixel(1251, 0), compat::gdi::MakeColor(128, 128, 128));
}

// Command 34065 on the solvent surface: OK alone maps it by the shown property in one undo step; a surface
// already mapped so opens with Apply disabled; undo gives the old mapping code back.
TEST_F(AtomPropertyMapping, TheSurfaceDialogMapsTheCurrentSurface) {
    AddColumn(kNameValueDouble, "Charge", "MOPAC", {"-0.4", "0.3", "0.1"});
    IVeranthSurface* surface = view->GetSurfaceForCommand(34049);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->SetVisible(true));
    const std::int32_t before = surface->GetColorMapping();
    ASSERT_NE(before, IVeranthSurface::kAtomProperty);
    EXPECT_EQ(view->GetSurfaceForCommand(34051), nullptr) << "no calculation result";
    EXPECT_EQ(view->GetSurfaceForCommand(34048), nullptr);

    // Without a current surface the dialog changes nothing.
    ASSERT_EQ(view->GetCurrentSurface(), 0);
    EXPECT_TRUE(view->OnCommand(34065));
    EXPECT_EQ(surface->GetColorMapping(), before);

    view->ShowSurface(34049);
    const std::size_t steps = model->GetUndoSystem().GetUndoCount();
    compat::ui::Headless().dialogs.clear();
    EXPECT_TRUE(view->OnCommand(34065));
    ASSERT_EQ(compat::ui::Headless().dialogs.size(), 1u);
    EXPECT_EQ(compat::ui::Headless().dialogs[0].caption, u"Mapping Atom Property");
    EXPECT_EQ(compat::ui::Headless().dialogs[0].endCode, compat::ui::IDOK);
    EXPECT_EQ(surface->GetColorMapping(), IVeranthSurface::kAtomProperty);
    EXPECT_EQ(surface->GetColorRamp().propertyName, "Charge");
    EXPECT_EQ(surface->GetColorRamp().propertyQualifier, "MOPAC");
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), steps + 1);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change Surface Map Color");

    // Mapped already: Apply starts disabled, so OK alone records nothing.
    compat::ui::Headless().dialogs.clear();
    view->OnCommand(34065);
    ASSERT_EQ(compat::ui::Headless().dialogs.size(), 1u);
    const compat::ui::Control* apply = nullptr;
    for (const compat::ui::Control& c : compat::ui::Headless().dialogs[0].controls)
        if (c.id == CguiMapColorAtomProp::kApply) apply = &c;
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->enabled);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), steps + 1);

    model->GetUndoSystem().Undo(1);
    EXPECT_EQ(surface->GetColorMapping(), before);
}

// OK with a range text that is no number applies, says so and stays open; Cancel then ends it.
TEST_F(AtomPropertyMapping, OkChecksTheRangeFields) {
    AddColumn(kNameValueDouble, "Charge", "", {"1"});
    view->GetSurfaceForCommand(34049)->SetVisible(true);
    view->ShowSurface(34049);
    CguiMapColorAtomProp dialog(*view);
    compat::ui::Dialog window(761, compat::ui::kNoWindow);
    window.controls = Controls().controls;
    compat::ui::Control apply;
    apply.id = CguiMapColorAtomProp::kApply;
    window.controls.push_back(apply);
    dialog.OnInitDialog(window);
    window.FindControl(1247)->text = u"12x";
    const std::size_t boxes = compat::ui::Headless().messageBoxes.size();
    dialog.OnCommand(window, CguiMapColorAtomProp::kOK);
    EXPECT_FALSE(window.Ended());
    EXPECT_EQ(compat::ui::Headless().messageBoxes.size(), boxes + 1);
    EXPECT_EQ(view->GetSurfaceForCommand(34049)->GetColorRamp().maximum, 12.0)
        << "applied as the text begins";
    dialog.OnCommand(window, CguiMapColorAtomProp::kCancel);
    EXPECT_TRUE(window.Ended());
    EXPECT_EQ(window.EndCode(), compat::ui::IDCANCEL);
}

// The settings page writes the ramp only while "by atom property" is chosen; a new property starts at -1..1.
TEST_F(AtomPropertyMapping, TheColourPageWritesTheRampByAtomPropertyOnly) {
    AddColumn(kNameValueDouble, "Charge", "MOPAC", {"-0.4", "0.3"});
    AddColumn(kNameValueDouble, "Alpha", "", {"2"});
    const ColorRamp original = model->GetDisplaySettings().atomPropertyRamp;
    CguiSetting d(model, view, 3);
    d.OnInitDialog();
    CguiTab& page = d.Page(3);
    page.Find(1128)->selection = 1; // Charge(MOPAC)
    page.OnControl(1128);
    EXPECT_EQ(page.Find(1246)->text, u"-1.000");
    page.Find(1007)->checked = true;
    page.OnControl(1007);
    d.OnApply();
    EXPECT_EQ(model->GetDisplaySettings().atomPropertyRamp, original) << "by group leaves the ramp";
    page.Find(1033)->checked = true;
    page.OnControl(1033);
    page.OnControl(1019);
    d.OnApply();
    const ColorRamp& ramp = model->GetDisplaySettings().atomPropertyRamp;
    EXPECT_EQ(model->GetDisplaySettings().colorByType, 6);
    EXPECT_EQ(ramp.propertyName, "Charge");
    EXPECT_EQ(ramp.propertyQualifier, "MOPAC");
    EXPECT_DOUBLE_EQ(ramp.maximum, 0.4);
    EXPECT_DOUBLE_EQ(ramp.minimum, -0.4);
    // The page opens again on the applied property.
    CguiSetting again(model, view, 3);
    again.OnInitDialog();
    EXPECT_EQ(again.Page(3).Find(1128)->items[static_cast<std::size_t>(again.Page(3).Find(1128)->selection)],
              u"Charge(MOPAC)");
    EXPECT_EQ(again.Page(3).Find(1247)->text, u"0.400");
}

} // namespace
