// The automation objects over a loaded caffeine model: collections, atoms, bonds, groups, the selection,
// points, display records, settings, measurements and surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ControlTestSupport.h"
#include "control/automation/AutomationObjects.h"
#include "control/automation/SurfaceAccess.h"
#include "control/docview/HVWView.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/ModelGroup.h"

namespace {

using namespace controltest;

// Drives the control's scripting objects by member name over a live caffeine model and compares
// the answers with the C++ model underneath. SetUp embeds the control, then takes the model
// pointer and one Atoms collection from it, which AtomAt indexes. The checks run in both
// directions: a property put must show in the model's fields, and a field changed directly must
// show in the next property read. The surface test swaps the surface lister for one over two
// global fakes, which is why TearDown installs the module's own again.
class Automation : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        control = Embed({{u"SRC", u"caffeine.tbl"}});
        ASSERT_TRUE(control->IsLive());
        model = control->GetModel();
        atoms = GetObject(*control, u"Atoms");
    }
    // Lets go of the collection before the control it came from, and of both before the base
    // fixture tears down.
    void TearDown() override {
        atoms.Reset();
        control.Reset();
        InstallModelSurfaceLister(); // the module's own lister, which a test may have replaced
        ControlFixture::TearDown();
    }
    // The index counts from 0 while the file's serial numbers count from 1, so AtomAt(5) is the
    // atom with SN 6.
    ComPtr<IDispatch> AtomAt(std::int32_t i) { return Item(*atoms, i); }
    static VARIANT Obj(const ComPtr<IDispatch>& o) { return MakeDispatchVariant(o.Get()); }

    ComPtr<CVeranthCtrl> control;
    // Borrowed from the control, so it must not be used once `control` is reset.
    PartModel* model = nullptr;
    ComPtr<IDispatch> atoms;
};

// A collection fixes its members when it is read from the control, so a script that adds atoms has
// to fetch Atoms again to see them. An index outside the list answers Nothing instead of failing.
TEST_F(Automation, CollectionsAreSnapshotsAndMakeNewObjects) {
    ComPtr<IDispatch> again = GetObject(*control, u"Atoms");
    EXPECT_NE(again.Get(), atoms.Get()) << "every read makes a new object";
    ComPtr<IDispatch> first = AtomAt(0), second = Item(*again, 0);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(Get(*first, u"SN").intValue, Get(*second, u"SN").intValue) << "over the same atom";
    EXPECT_FALSE(AtomAt(-1)) << "below 0: Nothing";
    EXPECT_FALSE(AtomAt(24)) << "at Count: Nothing";
    Atom* extra = model->CreateAtom();
    extra->SetSymbol("Cl");
    EXPECT_EQ(Get(*atoms, u"Count").intValue, 24) << "made before the atom was added";
    EXPECT_EQ(Get(*GetObject(*control, u"Atoms"), u"Count").intValue, 25);
    // The new chlorine is bonded to nothing, so the bonds stay at caffeine's 25: 24 atoms in one
    // piece need 23, and its two ring closures add 2.
    EXPECT_EQ(Get(*GetObject(*control, u"Bonds"), u"Count").intValue, 25);
}

TEST_F(Automation, AtomsBondsAndPoints) {
    ComPtr<IDispatch> carbon = AtomAt(0);
    EXPECT_EQ(Get(*carbon, u"Element").text, u"C");
    ASSERT_EQ(PutProperty(*carbon, u"SN", MakeIntVariant(77)), S_OK);
    EXPECT_EQ(model->GetAtoms()[0]->GetSerialNumber(), 77);
    // Counted after the SN put and just before the move, so the comparison below concerns the
    // coordinate write alone.
    const std::size_t undoSteps = model->GetUndoSystem().GetUndoCount();
    ComPtr<IDispatch> xyz = GetObject(*carbon, u"XYZ");
    ASSERT_EQ(PutProperty(*xyz, u"X", MakeDoubleVariant(1.5)), S_OK);
    EXPECT_EQ(model->GetAtoms()[0]->GetXYZ().x, 1.5);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), undoSteps) << "no undo step";
    // A coordinate that is not a number is refused with an error code.
    EXPECT_EQ(PutProperty(*xyz, u"Y", MakeDoubleVariant(std::numeric_limits<double>::quiet_NaN())),
              E_INVALIDARG);
    ComPtr<IDispatch> bond = Item(*GetObject(*control, u"Bonds"), 0); // atoms 1 and 2
    // Both positions are read after the move, so c already has x = 1.5. The bond must work out its
    // length from the current coordinates; a length kept from loading would fail here.
    const Point3D& n = model->GetAtoms()[1]->GetXYZ();
    const Point3D c = model->GetAtoms()[0]->GetXYZ();
    EXPECT_NEAR(Get(*bond, u"BondLength").doubleValue, std::sqrt(c.SquaredDistanceTo(n)), 1e-12)
        << "follows the moved atom";
    EXPECT_EQ(Get(*bond, u"BondOrder").intValue, 1);
    EXPECT_EQ(Get(*Item(*GetObject(*control, u"Bonds"), 2), u"BondOrder").intValue, 2)
        << "the 3=4 double bond";
    EXPECT_EQ(Get(*GetObject(*bond, u"Atom2"), u"Element").text, u"N");
    EXPECT_EQ(Get(*carbon, u"Selected").boolValue, 0);
    ASSERT_EQ(PutProperty(*carbon, u"Selected", MakeBoolVariant(true)), S_OK);
    EXPECT_TRUE(model->IsObjectSelected(model->GetAtoms()[0], false));
    // Automation's VARIANT_TRUE is -1, so true is tested as not zero rather than as equal to 1.
    EXPECT_NE(Get(*carbon, u"Selected").boolValue, 0);
}

// The picks are deliberately out of order: indices 5, 2, 9 must come back as serials 6, 3, 10. A
// selection listed in model order would give 3, 6, 10.
TEST_F(Automation, SelectionListsAtomsInTheOrderPicked) {
    for (int i : {5, 2, 9})
        PutProperty(*AtomAt(i), u"Selected", MakeBoolVariant(true));
    ComPtr<IDispatch> selection = GetObject(*control, u"Selection");
    ComPtr<IDispatch> picked = GetObject(*selection, u"Atoms");
    ASSERT_EQ(Get(*picked, u"Count").intValue, 3);
    const int serials[] = {6, 3, 10};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Get(*Item(*picked, k), u"SN").intValue, serials[k]);
    VARIANT whole = Call(*selection, u"GetData", {MakeTextVariant(kTextMime)});
    VARIANT controlData = Call(*control, u"GetData", {MakeTextVariant(kTextMime)});
    EXPECT_EQ(whole.text, controlData.text) << "the whole model, whatever is selected";
    Call(*selection, u"Clear", {});
    EXPECT_EQ(Get(*GetObject(*selection, u"Atoms"), u"Count").intValue, 0);
}

TEST_F(Automation, GroupsWalkPastPassThroughGroups) {
    ComPtr<IDispatch> groups = GetObject(*control, u"Groups");
    const std::int32_t count = Get(*groups, u"Count").intValue;
    ASSERT_GT(count, 0);
    ComPtr<IDispatch> group = Item(*groups, 0);
    EXPECT_FALSE(Get(*group, u"Name").text.empty());
    ComPtr<IDispatch> inner = GetObject(*group, u"Atoms");
    EXPECT_EQ(Get(*inner, u"Count").intValue, 24) << "the one molecule holds every atom";
    // The root group's own Group object has no parent.
    ComPtr<IDispatch> root(COleGroup::Create(control.Get(), model->GetGroupHierarchy()->GetRoot()));
    root->Release(); // Create handed over one reference, the ComPtr took another
    VARIANT parent = Get(*root, u"ParentGroup");
    // The answer is typed as an object but holds a null pointer, which a script sees as Nothing.
    EXPECT_EQ(parent.vt, VT_DISPATCH);
    EXPECT_FALSE(parent.dispatch);
    // An atom in no group answers a Group bound to nothing, whose members fail.
    Atom* loose = model->CreateAtom();
    loose->SetSymbol("Ar");
    // Index 24 is the argon just added. Atoms is fetched again because the fixture's collection
    // was made with 24 members and ends at index 23.
    ComPtr<IDispatch> lonely = Item(*GetObject(*control, u"Atoms"), 24);
    ComPtr<IDispatch> none = GetObject(*lonely, u"ParentGroup");
    // ParentGroup gives a real object even here, so the missing group shows only when one of its
    // members is read.
    ASSERT_TRUE(none);
    VARIANT v;
    EXPECT_EQ(GetProperty(*none, u"Name", v), DISP_E_EXCEPTION);
}

TEST_F(Automation, DisplayRecordsInheritTheirColour) {
    ComPtr<IDispatch> display = GetObject(*AtomAt(0), u"Display");
    // -1 is the answer when neither the atom nor a group above it has a colour applied.
    EXPECT_EQ(Get(*display, u"Color").intValue, -1) << "no ancestor sets a colour";
    EXPECT_NE(Get(*display, u"UseDefaultColor").boolValue, 0);
    ModelGroup* parent = model->GetAtoms()[0]->GetParent();
    ASSERT_NE(parent, nullptr);
    parent->GetDisplayProperties().colorApplied = true;
    parent->GetDisplayProperties().color = {0x11, 0x22, 0x33};
    // The colour is packed with its first byte lowest, so {0x11, 0x22, 0x33} reads as 0x332211.
    // The atom has no colour of its own yet and takes its parent group's.
    EXPECT_EQ(Get(*display, u"Color").intValue, 0x332211) << "the group's colour";
    ASSERT_EQ(PutProperty(*display, u"Color", MakeIntVariant(0x0000FF)), S_OK);
    EXPECT_EQ(Get(*display, u"Color").intValue, 0x0000FF);
    // Putting a colour also marks it as the atom's own, so the default is no longer in use.
    EXPECT_EQ(Get(*display, u"UseDefaultColor").boolValue, 0);
    // Each pair is the value a script puts and the value the model stores; the two numberings
    // differ, so 2 is stored as 4 and 3 as 1. Code that writes displayMode directly must use the
    // second number.
    const std::pair<int, int> modes[] = {{0, -2}, {1, 0}, {2, 4}, {3, 1}, {5, 3}, {7, 6}, {9, 1}};
    for (const auto& [value, stored] : modes) {
        ASSERT_EQ(PutProperty(*display, u"DisplayMode", MakeIntVariant(value)), S_OK);
        EXPECT_EQ(model->GetAtoms()[0]->GetDisplayProperties().displayMode, stored) << value;
    }
    // 7 is stored for none of the script values above. Reading it gives 3, the script value whose
    // stored form is 1.
    model->GetAtoms()[0]->GetDisplayProperties().displayMode = 7;
    EXPECT_EQ(Get(*display, u"DisplayMode").intValue, 3) << "an unknown stored mode reads ball and stick";
    // The put succeeds although 7 is not kept: the property reads back as 2.
    ASSERT_EQ(PutProperty(*display, u"Visible", MakeIntVariant(7)), S_OK);
    EXPECT_EQ(Get(*display, u"Visible").intValue, 2);
    // SetDefault on the model's record resets the members below it too.
    ComPtr<IDispatch> modelDisplay = GetObject(*control, u"Display");
    // Called on the model's record, yet the atom's own colour, put earlier in this test, must be
    // gone afterwards.
    Call(*modelDisplay, u"SetDefault", {MakeBoolVariant(false)});
    EXPECT_FALSE(model->GetAtoms()[0]->GetDisplayProperties().colorApplied);
    EXPECT_EQ(Get(*modelDisplay, u"DisplayMode").intValue, 3) << "the model's record: ball and stick";
}

// Scripts and the model number several settings differently, so each check pairs the value put
// with the field stored. Bad input is treated in three ways: brightness is clamped, an unknown
// ColorBy is ignored with S_OK, and BackgroundEffect and the 16-bit sizes refuse with
// E_INVALIDARG.
TEST_F(Automation, SettingsConvertTheirCodes) {
    ComPtr<IDispatch> settings = GetObject(*control, u"Settings");
    ModelDisplaySettings& s = model->GetDisplaySettings();
    auto put = [&](const char16_t* name, std::int32_t value) {
        return PutProperty(*settings, name, MakeIntVariant(value));
    };
    // 300 is clamped to 255 and written to all three colour bytes, giving 0xFFFFFF; -5 is clamped
    // to 0 in the same way.
    ASSERT_EQ(put(u"BackgroundBrightness", 300), S_OK);
    EXPECT_EQ(s.backgroundShapeColor, 0xFFFFFFu);
    EXPECT_EQ(Get(*settings, u"BackgroundBrightness").intValue, 255);
    put(u"BackgroundBrightness", -5);
    EXPECT_EQ(Get(*settings, u"BackgroundBrightness").intValue, 0);
    // The script's 3 is stored as 5 and has to read back as 3.
    put(u"ColorBy", 3);
    EXPECT_EQ(s.colorByType, 5);
    EXPECT_EQ(put(u"ColorBy", 9), S_OK);
    EXPECT_EQ(s.colorByType, 5) << "an unknown code changes nothing";
    EXPECT_EQ(Get(*settings, u"ColorBy").intValue, 3);
    // The two numberings cross over: the script's 1 is stored as 2, while a stored 1 reads as 2.
    put(u"ShowHydrogen", 1);
    EXPECT_EQ(s.hydrogenAtomDisplay, 2);
    s.hydrogenAtomDisplay = 1;
    EXPECT_EQ(Get(*settings, u"ShowHydrogen").intValue, 2) << "polar only";
    EXPECT_EQ(put(u"BackgroundEffect", 23), E_INVALIDARG) << "not an effect of the list";
    EXPECT_EQ(put(u"BackgroundEffect", -1), E_INVALIDARG);
    ASSERT_EQ(put(u"BackgroundEffect", 22), S_OK);
    EXPECT_EQ(s.backgroundShape, 22);
    put(u"LigandDisplayMode", 5);
    EXPECT_EQ(s.ligandsModelType, 3);
    // The red-blue view is stored as the value 3 of showStereoView, and with that value there
    // ShowStereoPair reads false.
    ASSERT_EQ(PutProperty(*settings, u"ShowRedBlue", MakeBoolVariant(true)), S_OK);
    EXPECT_EQ(s.showStereoView, 3);
    EXPECT_EQ(Get(*settings, u"ShowStereoPair").boolValue, 0);
    // The top byte, 0x7F here, is dropped before the colour is stored.
    put(u"BackgroundColor", 0x7F102030);
    EXPECT_EQ(s.backgroundColor, 0x102030u) << "three colour bytes";
    EXPECT_EQ(Get(*settings, u"PixelsPerAngstram").intValue, static_cast<int>(control->GetView()->zoom))
        << "the zoom that fits the model into the window";
    put(u"PixelsPerAngstram", 250);
    EXPECT_EQ(control->GetView()->zoom, 250);
    // The 16-bit sizes take every value they can hold and refuse the rest, writing nothing.
    struct Size {
        const char16_t* name;
        // A pointer to member lets one loop check a property by name against the very field it
        // should write.
        std::int16_t ModelDisplaySettings::*field;
    };
    for (const Size& size : {Size{u"AtomSize", &ModelDisplaySettings::atomScale},
                             Size{u"BondSize", &ModelDisplaySettings::widthMultiple},
                             Size{u"AtomDotsDensity", &ModelDisplaySettings::vdwDotDensity}}) {
        // 32767 and -32768 are the ends of the 16-bit range; both must be stored exactly, negative
        // sizes included.
        for (std::int32_t edge : {0, 100, 32767, -32768}) {
            ASSERT_EQ(put(size.name, edge), S_OK);
            EXPECT_EQ(s.*size.field, edge);
            EXPECT_EQ(Get(*settings, size.name).intValue, edge);
        }
        put(size.name, 40);
        // The whole record is copied, so a refused put that touched some other setting would be
        // noticed as well. The 40 put just before replaces the last edge value, -32768.
        const ModelDisplaySettings before = s;
        // 32768 and -32769 lie one step outside the range. Cutting 70000 down to 16 bits would
        // leave 70000 - 65536 = 4464, a believable size, so the range must be checked before the
        // value is narrowed.
        for (std::int32_t bad : {70000, 32768, -32769, INT32_MAX, INT32_MIN}) {
            EXPECT_EQ(put(size.name, bad), E_INVALIDARG) << bad;
            EXPECT_TRUE(s == before) << "nothing written for " << bad;
        }
        EXPECT_EQ(Get(*settings, size.name).intValue, 40);
    }
}

TEST_F(Automation, MeasurementsOnAtomsAndPoints) {
    ComPtr<IDispatch> measurements = GetObject(*control, u"Measurements");
    ComPtr<IDispatch> a = AtomAt(0), b = AtomAt(1), c = AtomAt(2);
    VARIANT first = Call(*measurements, u"CreateDistance", {Obj(a), Obj(b)});
    // The same two atoms in reverse order find the existing record, so `first` and `second` are
    // two answers over one measurement. The deletion further down relies on that.
    VARIANT second = Call(*measurements, u"CreateDistance", {Obj(b), Obj(a)});
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 1) << "one record on the same atoms";
    ASSERT_TRUE(first.dispatch && second.dispatch);
    EXPECT_NEAR(Get(*first.dispatch, u"Value").doubleValue, Get(*second.dispatch, u"Value").doubleValue,
                1e-12);
    VARIANT angle = Call(*measurements, u"CreateAngle", {Obj(a), Obj(b), Obj(c)});
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 2);
    EXPECT_EQ(Get(*GetObject(*angle.dispatch, u"Atom3"), u"SN").intValue, 3);
    // An angle has three atoms, so asking for a fourth gives Nothing and no error.
    EXPECT_FALSE(Get(*angle.dispatch, u"Atom4").dispatch);

    // Nothing where an atom goes counts as no atom: nothing is added, and the answer is bound to no record.
    VARIANT nothing = Call(*measurements, u"CreateDistance", {MakeDispatchVariant(nullptr), Obj(b)});
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 2) << "no atom adds nothing";
    ASSERT_TRUE(nothing.dispatch);
    EXPECT_EQ(Get(*nothing.dispatch, u"Value").doubleValue, 0);
    EXPECT_FALSE(Get(*nothing.dispatch, u"Atom1").dispatch);
    EXPECT_EQ(Call(*nothing.dispatch, u"Delete", {}).boolValue, 0);
    // An argument of the wrong kind fails, naming it, and changes nothing.
    ComPtr<IDispatch> point = GetObject(*a, u"XYZ");
    // Each row holds a call, its arguments and a piece of the error text expected. Argument
    // numbers count from 1 in the order a script writes them: the point in last place of
    // CreateDihedral is argument 4. Atoms and points do not stand in for each other: the Create
    // calls refuse a point, and Distance refuses an atom.
    struct Wrong {
        const char16_t* member;
        std::vector<VARIANT> args;
        const char16_t* says;
    } wrong[] = {
        {u"CreateDistance", {MakeIntVariant(5), Obj(b)}, u"argument 1 is not an atom of this model"},
        {u"CreateAngle", {Obj(a), MakeTextVariant(u"Atoms.Item(1)"), Obj(c)}, u"argument 2 is not an atom"},
        {u"CreateDihedral", {Obj(a), Obj(b), Obj(c), Obj(point)}, u"argument 4 is not an atom"},
        {u"Distance", {Obj(point), Obj(b)}, u"argument 2 is not a point"},
        {u"Angle", {MakeTextVariant(u"x"), Obj(point), Obj(point)}, u"argument 1 is not a point"},
    };
    for (const Wrong& w : wrong) {
        VARIANT result;
        EXCEPINFO info;
        EXPECT_EQ(InvokeByName(*measurements, w.member, DISPATCH_METHOD, w.args, &result, &info),
                  DISP_E_EXCEPTION);
        // Looks for a fragment, since the full description may say more than the row gives.
        EXPECT_NE(info.description.find(w.says), std::u16string::npos)
            << compat::text::ToUtf8(info.description);
    }
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 2);

    // An infinite value is refused for a distance, as NaN is for a coordinate.
    EXPECT_EQ(
        PutProperty(*first.dispatch, u"Value", MakeDoubleVariant(std::numeric_limits<double>::infinity())),
        E_INVALIDARG);
    // Delete answers true only when it removed something. With the distance gone, the angle alone
    // is left, so Count falls from 2 to 1.
    EXPECT_NE(Call(*first.dispatch, u"Delete", {}).boolValue, 0);
    EXPECT_EQ(Call(*first.dispatch, u"Delete", {}).boolValue, 0) << "once only";
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 1);
    VARIANT v;
    // This object had a record and lost it, so reading Value fails. The object made from a missing
    // atom never had one, and its Value reads 0.
    EXPECT_EQ(GetProperty(*second.dispatch, u"Value", v), DISP_E_EXCEPTION)
        << "its record went through another object";

    // Points at a right angle.
    Atom* atomsOf[3] = {model->GetAtoms()[0], model->GetAtoms()[1], model->GetAtoms()[2]};
    // The atoms go to (1,0,0), (0,0,0) and (0,2,0) with the second as the corner. The angle is
    // then pi/2, in radians, and the third point lies 2 from the origin.
    atomsOf[0]->SetXYZ(1, 0, 0);
    atomsOf[1]->SetXYZ(0, 0, 0);
    atomsOf[2]->SetXYZ(0, 2, 0);
    ComPtr<IDispatch> p1 = GetObject(*a, u"XYZ"), p0 = GetObject(*b, u"XYZ"), p2 = GetObject(*c, u"XYZ");
    EXPECT_NEAR(Call(*measurements, u"Angle", {Obj(p1), Obj(p0), Obj(p2)}).doubleValue, 1.5707963267948966,
                1e-12);
    EXPECT_NEAR(Call(*measurements, u"Distance", {Obj(p2), MakeMissingVariant()}).doubleValue, 2, 1e-12)
        << "a missing point is the origin";
    Call(*measurements, u"Clear", {});
    EXPECT_EQ(Get(*measurements, u"Count").intValue, 0);
}

// Two surfaces as the surfaces module would offer them: the first an orbital surface with two orbitals.
class FakeSurface : public AutomationSurface {
public:
    // The fields are public so that a test can set what the model side holds and read what a
    // property put has stored.
    bool visible = false;
    std::int32_t mode = 2, mapping = 0, resolution = 20, orbital = -1;
    double radius = 1.4;
    // Indexed by the `second` flag: false gives element 0, true gives element 1.
    std::uint32_t colors[2] = {0, 0};
    bool orbitals = false;
    // Handed out only while `orbitals` is set; otherwise GetOrbitals answers null, which marks a
    // plain surface.
    std::vector<AutomationOrbital> list{{-9.5, "HOMO", 1}, {1.25, "LUMO", 2}};
    bool IsAvailable() const override { return true; }
    bool IsVisible() const override { return visible; }
    // The comma stores v first and then returns true, so hiding a surface reports success as well.
    bool SetVisible(bool v) override { return visible = v, true; }
    std::int32_t GetDisplayMode() const override { return mode; }
    void SetDisplayMode(std::int32_t m) override { mode = m; }
    std::uint32_t GetColor(bool second) const override { return colors[second]; }
    void SetColor(std::uint32_t c, bool second, bool) override { colors[second] = c; }
    std::int32_t GetColorMapping() const override { return mapping; }
    void SetColorMapping(std::int32_t m, bool) override { mapping = m; }
    double GetRadius() const override { return radius; }
    void SetRadius(double r) override { radius = r; }
    std::int32_t GetResolution() const override { return resolution; }
    void SetResolution(std::int32_t r) override { resolution = r; }
    bool IsOrbitalSurface() const override { return orbitals; }
    std::vector<AutomationOrbital>* GetOrbitals() override { return orbitals ? &list : nullptr; }
    std::int32_t GetCurrentOrbital() const override { return orbital; }
    void SetOrbital(std::int32_t index) override { orbital = index; }
};

// Globals, because ListFakes captures nothing and hands out plain pointers to them, which must
// stay valid while automation objects use them.
FakeSurface gOrbitalSurface, gConnolly;

// The order counts: the test takes index 0 as the orbital surface and index 1 as the Connolly one.
std::vector<AutomationSurface*> ListFakes(PartModel&) {
    return {&gOrbitalSurface, &gConnolly};
}

TEST_F(Automation, SurfacesAndOrbitals) {
    EXPECT_EQ(Get(*GetObject(*control, u"Surfaces"), u"Count").intValue, 2)
        << "the model's solvent-accessible and Connolly surfaces";
    // Being global, the fakes would otherwise carry values over from an earlier run of this test
    // in the same process.
    gOrbitalSurface = FakeSurface();
    gOrbitalSurface.orbitals = true;
    gConnolly = FakeSurface();
    SetSurfaceLister(&ListFakes);
    // Fetched only after the lister is in place, so that this collection is made from the fakes.
    ComPtr<IDispatch> surfaces = GetObject(*control, u"Surfaces");
    ASSERT_EQ(Get(*surfaces, u"Count").intValue, 2);
    VARIANT current = Get(*surfaces, u"Current");
    EXPECT_FALSE(current.dispatch) << "every surface hidden";
    ComPtr<IDispatch> connolly = Item(*surfaces, 1);
    ASSERT_EQ(PutProperty(*connolly, u"Visible", MakeBoolVariant(true)), S_OK);
    EXPECT_TRUE(gConnolly.visible);
    EXPECT_TRUE(Get(*surfaces, u"Current").dispatch);
    // The script's 4 is stored as 5, so the read has to convert it back.
    PutProperty(*connolly, u"MappingColor", MakeIntVariant(4));
    EXPECT_EQ(gConnolly.mapping, 5);
    EXPECT_EQ(Get(*connolly, u"MappingColor").intValue, 4);
    PutProperty(*connolly, u"DisplayMode", MakeIntVariant(9));
    EXPECT_EQ(gConnolly.mode, 2) << "an unknown mode stores solid";
    // A value set behind the property's back: a stored 5 must read as the script's 3.
    gConnolly.mode = 5;
    EXPECT_EQ(Get(*connolly, u"DisplayMode").intValue, 3);

    // A surface without orbitals still answers an Orbitals object, an empty one, so a script can
    // loop over it without testing for Nothing first. Its current index is -1 and its Current is
    // Nothing.
    ComPtr<IDispatch> none = GetObject(*connolly, u"Orbitals");
    EXPECT_EQ(Get(*none, u"Count").intValue, 0);
    EXPECT_FALSE(Item(*none, 0));
    EXPECT_EQ(Get(*none, u"CurrentIndex").intValue, -1);
    EXPECT_FALSE(Get(*none, u"Current").dispatch);

    ComPtr<IDispatch> orbitals = GetObject(*Item(*surfaces, 0), u"Orbitals");
    ASSERT_EQ(Get(*orbitals, u"Count").intValue, 2);
    ComPtr<IDispatch> lumo = Item(*orbitals, 1);
    EXPECT_EQ(Get(*lumo, u"Engery").doubleValue, 1.25) << "scripts ask for the energy by this name";
    EXPECT_EQ(Get(*lumo, u"Label").text, u"LUMO");
    EXPECT_EQ(Get(*lumo, u"Type").intValue, 2);
    EXPECT_EQ(Get(*lumo, u"Energy").doubleValue, 1.25) << "and by the name the type library gives it";
    VARIANT v;
    // An orbital surface with none chosen differs from the plain one above: Current is an object
    // here, and its members fail when read.
    ComPtr<IDispatch> unbound = GetObject(*orbitals, u"Current");
    EXPECT_EQ(GetProperty(*unbound, u"Label", v), DISP_E_EXCEPTION) << "no current orbital";
    ASSERT_EQ(PutProperty(*orbitals, u"Current", Obj(lumo)), S_OK);
    EXPECT_EQ(gOrbitalSurface.orbital, 1);
    EXPECT_EQ(Get(*orbitals, u"CurrentIndex").intValue, 1);
    // An orbital of another surface's list changes nothing.
    gConnolly.orbitals = true;
    // The two fakes have equal lists, so this orbital matches one of the first surface's in every
    // value. It sits at index 0, so taking it by index or by content would move the current
    // orbital from 1 to 0.
    ComPtr<IDispatch> foreign = Item(*GetObject(*connolly, u"Orbitals"), 0);
    ASSERT_EQ(PutProperty(*orbitals, u"Current", Obj(foreign)), S_OK);
    EXPECT_EQ(gOrbitalSurface.orbital, 1);
    // A value that is no orbital fails rather than being ignored: a number, and an object of another kind.
    EXPECT_EQ(PutProperty(*orbitals, u"Current", MakeIntVariant(0)), DISP_E_TYPEMISMATCH);
    // A number is no object at all and gives a type mismatch; Settings is an object but no
    // orbital, and raises an exception.
    EXPECT_EQ(PutProperty(*orbitals, u"Current", Obj(GetObject(*control, u"Settings"))), DISP_E_EXCEPTION);
    EXPECT_EQ(gOrbitalSurface.orbital, 1);
    // An orbital's label can be read but not written.
    EXPECT_EQ(PutProperty(*lumo, u"Label", MakeTextVariant(u"x")), DISP_E_EXCEPTION);
}

} // namespace
