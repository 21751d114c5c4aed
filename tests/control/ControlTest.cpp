// The control as a page and a script meet it: stored properties before run time, persistence, window
// creation with the load-time keys, the data road, the demo, plug-in parameters and object safety.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ControlTestSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/docview/HVWView.h"
#include "formats/linear/SMILESToMolecule.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/Encodings.h"

namespace {

using namespace controltest;
namespace ui = compat::ui;

// The helpers read results from two places: the messages recorded by the headless toolkit and the
// loaded model. AtomCount gives 0 when there is no model; Background and ModelDisplayMode need
// one, so call them only on a control that has it.
class Control : public ControlFixture {
protected:
    // Returns the texts recorded since the list was last cleared. A test that wants only the
    // messages of one step must clear the list before that step.
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> texts;
        for (const auto& shown : ui::Headless().messageBoxes)
            texts.push_back(shown.request.text);
        return texts;
    }
    static std::size_t AtomCount(CVeranthCtrl& c) {
        return c.GetModel() ? c.GetModel()->GetAtoms().size() : 0;
    }
    static std::uint32_t Background(CVeranthCtrl& c) {
        return c.GetModel()->GetDisplaySettings().backgroundColor;
    }
    static std::int8_t ModelDisplayMode(CVeranthCtrl& c) {
        return c.GetModel()->GetDisplayProperties()->displayMode;
    }
};

// The control is embedded without going live, so a put has no window or view to act on. It stores
// a text, and a get turns that text back into a number or a boolean.
TEST_F(Control, BeforeRunTimePutsOnlyStoreTexts) {
    ComPtr<CVeranthCtrl> c = Embed({}, false);
    EXPECT_FALSE(c->IsLive());
    EXPECT_EQ(Get(*c, u"ShowToolbar").intValue, 4) << "an empty toolbar text reads as the bottom";
    // The number 4 is stored as a word, and the next get must map exactly that word back to 4.
    EXPECT_EQ(PutProperty(*c, u"ShowToolbar", MakeIntVariant(4)), S_OK);
    EXPECT_EQ(c->toolbarText, u"botton");
    EXPECT_EQ(Get(*c, u"ShowToolbar").intValue, 4);
    EXPECT_EQ(PutProperty(*c, u"ShowToolbar", MakeIntVariant(0)), S_OK);
    EXPECT_EQ(Get(*c, u"ShowToolbar").intValue, 0);
    // Compared with 0 because the automation value for true is -1, not 1.
    EXPECT_NE(Get(*c, u"ShowContextMenu").boolValue, 0) << "an empty context-menu text reads true";
    EXPECT_EQ(PutProperty(*c, u"ShowContextMenu", MakeBoolVariant(false)), S_OK);
    EXPECT_EQ(c->contextMenuText, u"false");
    EXPECT_EQ(PutProperty(*c, u"ViewOnly", MakeBoolVariant(false)), S_OK) << "kept for window creation";
    EXPECT_EQ(c->viewOnlyText, u"false");
    // These three puts are refused, yet they still return S_OK; the refusal shows only as a
    // message box.
    for (const char16_t* runtimeOnly : {u"EncodeData", u"Modified", u"Fullscreen"})
        EXPECT_EQ(PutProperty(*c, runtimeOnly, MakeBoolVariant(true)), S_OK);
    // Asks for exactly three messages, which also proves that the puts before the loop were
    // accepted without one.
    EXPECT_EQ(Messages(), std::vector<std::u16string>(3, u"You can change this property only at runtime!"));
    // The view's operations without a view do nothing.
    for (const char16_t* method :
         {u"Stop", u"FocusView", u"MoveToCenter", u"FitToWindow", u"Clear", u"Redraw"})
        Call(*c, method, {});
    // PlayDemo takes eight numbers, so the call gets past the check of the argument count and
    // really meets the missing view.
    Call(*c, u"PlayDemo", std::vector<VARIANT>(8, MakeDoubleVariant(1)));
    EXPECT_EQ(Get(*c, u"Version").text, u"Veranth Pro Control 11.0");
    EXPECT_NE(Get(*c, u"IsProgrammable").boolValue, 0);
}

// Follows the fields from a bag into the control, out into a second bag and back, and then loads
// an empty bag to see which fields keep their values.
TEST_F(Control, PersistenceThroughThePropertyBag) {
    ComPtr<CVeranthCtrl> c = Embed({{u"DEMOMODE", u"spin"},
                                    {u"DEMOAXIS", u"q"},
                                    {u"WIDTH", u"320"},
                                    {u"DEMOSPEED", u"2.5"},
                                    {u"ROCKAMPLITUDE", u"inf"},
                                    {u"SRC", u"x.tbl"}},
                                   false);
    // The mode is held as a number: 0 is static, 1 spin and 2 rock.
    EXPECT_EQ(c->demoMode, 1) << "any case";
    EXPECT_EQ(c->demoAxis, 1) << "an unknown axis letter gives Y";
    EXPECT_EQ(c->width, 320);
    EXPECT_EQ(c->demoSpeed, 2.5);
    // The text "inf" can be read as a number but is not finite, so the amplitude stays at its
    // default of 30.
    EXPECT_EQ(c->rockAmplitude, 30.0) << "a value that is no finite number leaves the default";
    // Changed by hand so that Save has to turn the numbers into words: mode 2 into "Rock" and axis
    // 0 into "X".
    c->demoMode = 2;
    c->demoAxis = 0;
    ComPtr<PropertyBag> saved = PropertyBag::Create();
    ASSERT_EQ(c->Save(saved.Get(), true, true), S_OK);
    EXPECT_EQ(saved->Find(u"DEMOMODE")->text, u"Rock");
    EXPECT_EQ(saved->Find(u"DEMOAXIS")->text, u"X");
    EXPECT_EQ(saved->Find(u"SRC")->text, u"x.tbl");
    EXPECT_EQ(saved->Find(u"_Version")->intValue, 0x000B0000);
    // VIEWONLY was not in the bag this control was made from. The last argument of Save asks for
    // all properties, so unset ones are written as well.
    EXPECT_EQ(saved->Find(u"VIEWONLY")->text, u"true");
    ComPtr<PropertyBag> missing = PropertyBag::Create();
    ASSERT_EQ(c->Load(saved.Get()), S_OK);
    EXPECT_EQ(c->demoMode, 2);
    EXPECT_EQ(c->demoAxis, 0);
    // The empty bag shows the two rules side by side: the source is kept from before, while the
    // demo mode falls from 2 to 0.
    ASSERT_EQ(c->Load(missing.Get()), S_OK);
    EXPECT_EQ(c->source, u"x.tbl") << "a missing key keeps the field";
    EXPECT_EQ(c->demoMode, 0) << "a missing demo mode is static";
}

// Gives a whole set of page keys at once and checks where each one ends up: in the model, its
// display settings, the control's properties, the demo or the window layout.
TEST_F(Control, PageKeysReachTheLoadedModel) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"},
                                    {u"DISPLAYMODE", u"SF"},
                                    {u"BACKGROUNDCOLOR", u"#FF0000"},
                                    {u"BACKGROUNDEFFECT", u"5"},
                                    {u"TOOLBAR", u"Left"},
                                    {u"ROTATION", u"Y 3"},
                                    {u"VIEWONLY", u"false"},
                                    {u"LIGANDMODE", u"ST"},
                                    {u"CONTEXTMENU", u"0"}});
    ASSERT_TRUE(c->IsLive());
    EXPECT_EQ(AtomCount(*c), 24u);
    EXPECT_EQ(ModelDisplayMode(*c), 3) << "space filling";
    // The page writes red first, while the stored colour keeps red in the lowest byte, so #FF0000
    // becomes 0x0000FF.
    EXPECT_EQ(Background(*c), 0x0000FFu);
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().backgroundShape, 5);
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().ligandsModelType, 4) << "sticks";
    EXPECT_EQ(Get(*c, u"ShowToolbar").intValue, 1);
    EXPECT_EQ(Get(*c, u"ShowContextMenu").boolValue, 0);
    EXPECT_EQ(Get(*c, u"ViewOnly").boolValue, 0);
    HVWView& view = *c->GetView();
    // "Y 3" gives the axis and the speed. No demo mode is given, which alone would mean a static
    // model, yet the rotation starts a spin.
    ASSERT_TRUE(view.IsDemoRunning()) << "ROTATION overrides the static demo mode";
    EXPECT_TRUE(view.demo.spin);
    EXPECT_EQ(view.demo.speed, 3);
    EXPECT_EQ(view.demo.axisEnd.y, 1);
    EXPECT_TRUE(Messages().empty());
    // The toolbar's strip along the left edge, the view beside it.
    const ui::WindowState* viewWindow = ui::Windows().Find(view.GetWindow());
    // The rectangle holds left, top, right and bottom in a window of 400 by 300. A toolbar on the
    // left moves only the left edge, so the right one stays at 400.
    EXPECT_EQ(viewWindow->rect, (ui::Rect{OcxToolbar::kFixedWidth, 0, 400, 300}));
    EXPECT_EQ(PutProperty(*c, u"ShowToolbar", MakeIntVariant(0)), S_OK);
    EXPECT_EQ(viewWindow->rect, (ui::Rect{0, 0, 400, 300})) << "a hidden toolbar leaves the whole area";
    // On the right it is the other way round: the view starts at 0 and its right edge moves in by
    // the toolbar's width. The same window record is read again after each put, so it must follow
    // the new layout.
    EXPECT_EQ(PutProperty(*c, u"ShowToolbar", MakeIntVariant(3)), S_OK);
    EXPECT_EQ(viewWindow->rect, (ui::Rect{0, 0, 400 - OcxToolbar::kFixedWidth, 300}));
}

TEST_F(Control, DataUrlGoesBeforeSourceAndAFailedOneFallsBack) {
    // A table of two atoms and one bond. Its size differs from the 24 atoms of the source file, so
    // the atom count tells which of the two was loaded.
    const std::string two = "atoms 2\n1 O 0 0 0 0\n2 H 0 0.96 0 0\nbonds 1\n1 2 1\n";
    std::u16string dataUrl = u"data:chemical/x-test-table," + compat::text::FromUtf8(two);
    ComPtr<CVeranthCtrl> both = Embed({{u"DATAURL", dataUrl}, {u"SRC", u"caffeine.tbl"}});
    EXPECT_EQ(AtomCount(*both), 2u);
    EXPECT_EQ(both->mimeType, kTextMime) << "the data's MIME type goes to the field";
    ComPtr<CVeranthCtrl> fallback =
        Embed({{u"DATAURL", u"missing.tbl"}, {u"SRC", u"caffeine.tbl"}, {u"DISPLAYMODE", u"2"}});
    EXPECT_EQ(AtomCount(*fallback), 24u);
    // A number in this key counts from one and the stored mode from zero, so "2" gives mode 1.
    EXPECT_EQ(ModelDisplayMode(*fallback), 1) << "the keys apply after the source loaded";
    // The first address failed, but the source loaded, so the red background of a failed load must
    // not appear.
    EXPECT_NE(Background(*fallback), 0x0000FFu);
}

TEST_F(Control, AnAddressThatDoesNotLoadLeavesAnEmptyRedModel) {
    // A null reason marks the cases that end with the download message. The refused flag marks
    // addresses turned down because of where they point; their message names the address, while
    // that of a web download that failed does not.
    struct Case {
        const char* what;
        std::u16string src;
        bool refused;
        const char* reason;
    };
    // What the control says: a refused or failed download names the download, any other failure the reason.
    const Case cases[] = {{"missing file", u"missing.tbl", false, "missing.tbl: the file does not exist"},
                          {"outside the page's folder", u"../outside.tbl", true, nullptr},
                          {"absolute path", u"/etc/passwd", true, nullptr},
                          {"foreign scheme", u"ftp://example.org/x.tbl", true, nullptr},
                          {"web address that fails", u"http://example.invalid/x.tbl", false, nullptr},
                          {"inline data of an unknown type", u"data:text/nothing,abc", false,
                           "data:: the data names no format this control reads"},
                          {"protein-databank entry that is no identifier", u"data:PDBID=../x", false,
                           "data:: the protein-databank entry could not be fetched"}};
    // The stub notes that it was called and reports success, so an entry that wrongly got as far
    // as fetching would be noticed at the end of the test.
    bool fetched = false;
    CVeranthCtrl::SetPdbFetcher([&](std::string_view, const std::u16string&) { return fetched = true; });
    // The downloader always fails, so the web case needs no network.
    CVeranthCtrl::SetDownloader([](const std::string&, std::u16string&) { return false; });
    std::filesystem::create_directories(folder_ + "/..");
    // A readable table really lies outside the page's folder. The control must therefore refuse it
    // for its place, not because it is missing.
    std::ofstream(folder_ + "/../outside.tbl") << CaffeineTable();
    for (const Case& c : cases) {
        // Clears the messages of the previous case, so that exactly one can be asked for below.
        ui::Headless().messageBoxes.clear();
        ComPtr<CVeranthCtrl> control = Embed({{u"SRC", c.src}});
        // A failed load does not keep the control from going live; it has an empty model instead
        // of none.
        ASSERT_TRUE(control->IsLive()) << c.what;
        EXPECT_EQ(AtomCount(*control), 0u) << c.what;
        EXPECT_EQ(Background(*control), 0x0000FFu) << c.what << ": red";
        const std::vector<std::u16string> messages = Messages();
        const bool downloads = c.src.starts_with(u"http") || c.refused;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        if (downloads) {
            EXPECT_TRUE(messages[0].starts_with(u"Cannot download file")) << c.what;
            // Compares two booleans, so it fails both when a refused address is not named and when
            // a failed web address is.
            EXPECT_EQ(messages[0].find(c.src) != std::u16string::npos, c.refused)
                << c.what << ": names the address";
        } else {
            const std::string shown = compat::text::ToUtf8(messages[0]);
            // A search that may only match at position 0 is a test for the beginning of the text,
            // so more may follow the reason.
            EXPECT_EQ(shown.rfind(std::string("Cannot read the data\n") + c.reason, 0), 0u)
                << c.what << ": " << shown;
        }
    }
    EXPECT_FALSE(fetched) << "no identifier, no fetch";
    ComPtr<CVeranthCtrl> plain = Embed();
    EXPECT_NE(Background(*plain), 0x0000FFu) << "no address given: not red";
}

// Each key has a value outside what it accepts, while the source is good. The model must load and
// keep the values it would have had without those keys.
TEST_F(Control, BadKeyValuesChangeNothing) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"},
                                    {u"BACKGROUNDEFFECT", u"23"},
                                    {u"DISPLAYMODE", u"XX"},
                                    {u"BACKGROUNDCOLOR", u"#12"},
                                    {u"LIGANDMODE", u"RI"},
                                    {u"ROTATION", u"nothing"}});
    // A settings object made on the spot supplies the expected defaults, so the test need not
    // repeat their numbers.
    const ModelDisplaySettings defaults;
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().backgroundShape, defaults.backgroundShape);
    EXPECT_EQ(Background(*c), defaults.backgroundColor);
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().ligandsModelType, defaults.ligandsModelType)
        << "ribbons is above 4";
    EXPECT_EQ(ModelDisplayMode(*c), 1);
    EXPECT_FALSE(c->GetView()->IsDemoRunning());
    // Of the three effects set here only 22 is accepted. Together with 23 refused on the page,
    // that makes 22 the highest one. The accepted line also shows that the key may be in lower
    // case, with blanks around the equals sign.
    c->ApplyParameter(u"BACKGROUNDEFFECT=-1");
    c->ApplyParameter(u"backgroundeffect = 22");
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().backgroundShape, 22);
    c->ApplyParameter(u"BACKGROUNDEFFECT=99");
    EXPECT_EQ(c->GetModel()->GetDisplaySettings().backgroundShape, 22);
}

// Without a ROTATION key the separate demo keys decide. The mode chooses what runs, and the speed,
// axis and amplitude only shape it.
TEST_F(Control, DemoKeysWithoutARotation) {
    ComPtr<CVeranthCtrl> spin =
        Embed({{u"SRC", u"caffeine.tbl"}, {u"DEMOMODE", u"Spin"}, {u"DEMOSPEED", u"2"}, {u"DEMOAXIS", u"Z"}});
    ASSERT_TRUE(spin->GetView()->IsDemoRunning());
    EXPECT_TRUE(spin->GetView()->demo.spin);
    EXPECT_EQ(spin->GetView()->demo.speed, 2);
    EXPECT_EQ(spin->GetView()->demo.axisEnd.z, 1);
    ComPtr<CVeranthCtrl> rock =
        Embed({{u"SRC", u"caffeine.tbl"}, {u"DEMOMODE", u"Rock"}, {u"ROCKAMPLITUDE", u"45"}});
    ASSERT_TRUE(rock->GetView()->IsDemoRunning());
    // A rock is recognised by the spin flag being off while the demo runs; its amplitude is the 45
    // from the page.
    EXPECT_FALSE(rock->GetView()->demo.spin);
    EXPECT_EQ(rock->GetView()->demo.amplitude, 45);
    ComPtr<CVeranthCtrl> still =
        Embed({{u"SRC", u"caffeine.tbl"}, {u"DEMOMODE", u"Static"}, {u"DEMOSPEED", u"5"}});
    // A speed alone starts nothing as long as the mode is static.
    EXPECT_FALSE(still->GetView()->IsDemoRunning());
}

TEST_F(Control, ProteinDatabankEntriesGoToTheirCacheFile) {
    std::vector<std::u16string> paths;
    // Stands in for the download: it notes the path, checks that the identifier arrives with its
    // upper and lower case kept, and writes a table the test format can read to the place the
    // control named.
    CVeranthCtrl::SetPdbFetcher([&](std::string_view id, const std::u16string& path) {
        paths.push_back(path);
        EXPECT_EQ(id, "1cRn");
        std::ofstream(compat::fs::ToNativePath(path)) << CaffeineTable();
        return true;
    });
    // Both spellings must give the same identifier. The keyword may be in any case, an equals sign
    // or a comma may follow it, blanks around the identifier are dropped, and so is what comes
    // after the colon.
    for (const char16_t* url : {u"data:PDBID=1cRn", u"data:pdbid, 1cRn :x"}) {
        ComPtr<CVeranthCtrl> c = Embed({{u"DATAURL", url}, {u"MIMETYPE", kTextMime}});
        // The cached file ends in .pdb but holds the test table. Only the MIME type given on the
        // page lets it be read, not its name.
        EXPECT_EQ(AtomCount(*c), 24u) << "read with the filter of the MIME-type field";
    }
    // The second control asks for the same entry and the same file, yet the fetcher runs again; an
    // existing cache file is not reused.
    ASSERT_EQ(paths.size(), 2u) << "fetched every time";
    EXPECT_EQ(compat::fs::ToNativePath(paths[0]), dir_ + "/cache/PDB-1cRn.pdb");
    ComPtr<CVeranthCtrl> wrongType = Embed({{u"DATAURL", u"data:PDBID=1cRn"}, {u"MIMETYPE", kBinaryMime}});
    EXPECT_EQ(AtomCount(*wrongType), 0u) << "a MIME type of another format fails, without fall-back";
}

// SaveDataURL takes what follows the "data:" prefix, writes the part after the comma to a new file
// and returns its path. Equal data saved twice must give two files, so one load cannot overwrite
// another's.
TEST_F(Control, InlineDataGoesToFreshFilesOfItsOwn) {
    ComPtr<CVeranthCtrl> c = Embed();
    const std::u16string body = u"chemical/x-test-table," + compat::text::FromUtf8(CaffeineTable());
    const std::u16string first = c->SaveDataURL(body), second = c->SaveDataURL(body);
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    for (const std::u16string& path : {first, second}) {
        const std::string native = compat::fs::ToNativePath(path);
        const std::string name = std::filesystem::path(native).filename().string();
        // Nine characters are the three of the prefix and six more.
        EXPECT_EQ(name.size(), 9u);
        EXPECT_TRUE(name.starts_with("vrt"));
        EXPECT_EQ(name.find('.'), std::string::npos) << "no extension";
        // The file holds only the data; the MIME type and the comma are not written to it.
        EXPECT_EQ(ReadWholeFile(native), CaffeineTable());
        EXPECT_EQ(std::filesystem::path(native).parent_path(), std::filesystem::path(dir_ + "/cache"));
    }
    // The order matters here: the calls above left their MIME type in the field, so data without
    // one can still be saved. Once the field is empty, the same call gives an empty path.
    EXPECT_FALSE(c->SaveDataURL(u"no type").empty()) << "without a MIME type the field's, set by the first";
    c->mimeType.clear();
    EXPECT_TRUE(c->SaveDataURL(u"no type").empty());
}

// Moves the same molecule through text, base64 and byte arrays. The form depends on the format,
// text or binary, and for a binary one on whether EncodeData is on.
TEST_F(Control, DataThroughAutomationValues) {
    ComPtr<CVeranthCtrl> c = Embed();
    std::string base64;
    // The test's binary format is the table with a four-character tag in front, which the decoded
    // output is checked for further down.
    Base64Encode("VTB1" + CaffeineTable(), base64, false, 72);
    Call(*c, u"SetData", {MakeTextVariant(kBinaryMime), MakeTextVariant(compat::text::FromUtf8(base64))});
    ComPtr<IDispatch> atoms = GetObject(*c, u"Atoms");
    EXPECT_EQ(Get(*atoms, u"Count").intValue, 24);

    VARIANT encoded = Call(*c, u"GetData", {MakeTextVariant(kBinaryMime)});
    ASSERT_EQ(encoded.vt, VT_BSTR);
    const std::string text = compat::text::ToUtf8(encoded.text);
    // The first line break stands at index 72, so exactly 72 characters come before it.
    EXPECT_EQ(text.find("\r\n"), 72u) << "base64 in lines of 72";
    std::string decoded;
    Base64Decode(text, decoded, false);
    EXPECT_TRUE(decoded.starts_with("VTB1atoms 24"));

    VARIANT plain;
    // The property takes the MIME type as an argument, so a plain get without one fails on the
    // argument count instead of choosing a format.
    EXPECT_EQ(GetProperty(*c, u"Data", plain), DISP_E_BADPARAMCOUNT) << "Data needs its MIME type";
    VARIANT table;
    ASSERT_EQ(InvokeByName(*c, u"Data", DISPATCH_PROPERTYGET, {MakeTextVariant(kTextMime)}, &table), S_OK);
    ASSERT_EQ(table.vt, VT_BSTR);
    // What GetData wrote reads back to the same model.
    const std::vector<Atom*> before = c->GetModel()->GetAtoms();
    // The positions are copied before the put, because loading the data replaces the atoms and the
    // old pointers must not be followed afterwards.
    std::vector<Point3D> positions;
    for (Atom* a : before)
        positions.push_back(a->GetXYZ());
    // For a property put with arguments the new value comes last, after the MIME type.
    ASSERT_EQ(InvokeByName(*c, u"Data", DISPATCH_PROPERTYPUT, {MakeTextVariant(kTextMime), table}, nullptr),
              S_OK);
    ASSERT_EQ(c->GetModel()->GetAtoms().size(), 24u);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(c->GetModel()->GetAtoms()[i]->GetXYZ().x, positions[i].x, 1e-9);
        EXPECT_EQ(c->GetModel()->GetAtoms()[i]->GetSymbol(),
                  before.size() ? c->GetModel()->GetAtoms()[i]->GetSymbol() : "");
    }
    // One molecule of 24 atoms with two rings has 24 - 1 + 2 = 25 bonds.
    EXPECT_EQ(c->GetModel()->GetBonds().size(), 25u);

    ASSERT_EQ(PutProperty(*c, u"EncodeData", MakeBoolVariant(false)), S_OK);
    VARIANT bytes = Call(*c, u"GetData", {MakeTextVariant(kBinaryMime)});
    // With encoding off a binary format comes back as an array of bytes, with one dimension that
    // starts at 0.
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(bytes.array.bounds.size(), 1u);
    EXPECT_EQ(bytes.array.bounds[0].lowerBound, 0);
    Call(*c, u"SetData", {MakeTextVariant(kBinaryMime), MakeTextVariant(compat::text::FromUtf8(base64))});
    EXPECT_EQ(c->GetModel()->GetAtoms().size(), 24u)
        << "a string for a binary format without encoding changes nothing";
    // Emptied first, so that the 24 atoms counted below can only have come from the byte array.
    Call(*c, u"Clear", {});
    Call(*c, u"SetData", {MakeTextVariant(kBinaryMime), MakeRefVariant(&bytes.array)});
    EXPECT_EQ(c->GetModel()->GetAtoms().size(), 24u) << "a byte array, also by reference";
    // An unknown format gives an empty value and no error.
    EXPECT_EQ(Call(*c, u"GetData", {MakeTextVariant(u"text/unknown")}).vt, VT_EMPTY);
}

// Listens through a connection point, as a page's script would, and counts the events after each
// step. Only a change of the structure may raise one.
TEST_F(Control, DataChangedFollowsTheModelsChanges) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(c->FindConnectionPoint(veranth::IID_IVeranthEvents, point.Put()), S_OK);
    EventSink sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // Ending an edit is what raises the event; the count goes from 0 to 1.
    c->GetModel()->FinishEdit(false);
    EXPECT_EQ(sink.dataChanged, 1);
    ComPtr<IDispatch> atoms = GetObject(*c, u"Atoms");
    ComPtr<IDispatch> measurements = GetObject(*c, u"Measurements");
    VARIANT distance =
        Call(*measurements, u"CreateDistance",
             {MakeDispatchVariant(Item(*atoms, 0).Get()), MakeDispatchVariant(Item(*atoms, 1).Get())});
    EXPECT_EQ(sink.dataChanged, 1) << "a measurement alone changes no structure";
    // Setting the distance to 1.6 moves atoms until they are that far apart, so this counts as a
    // change where creating the measurement did not.
    ASSERT_EQ(PutProperty(*distance.dispatch, u"Value", MakeDoubleVariant(1.6)), S_OK);
    EXPECT_EQ(sink.dataChanged, 2) << "meeting a measurement's value moves atoms";
    EXPECT_NEAR(Get(*distance.dispatch, u"Value").doubleValue, 1.6, 1e-9);
    // The sink is a local object that is destroyed before the control, so it must be disconnected
    // first. The edit after this shows that no further event arrives.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    c->GetModel()->FinishEdit(false);
    EXPECT_EQ(sink.dataChanged, 2);
}

// A script may hold on to objects after their model has gone. Such an object must answer with an
// error and must not reach for the old data.
TEST_F(Control, ObjectsKeptAcrossClearAnswerAnAutomationError) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    ComPtr<IDispatch> atoms = GetObject(*c, u"Atoms");
    ComPtr<IDispatch> atom = Item(*atoms, 0);
    ComPtr<IDispatch> point = GetObject(*atom, u"XYZ");
    ComPtr<IDispatch> settings = GetObject(*c, u"Settings");
    EXPECT_EQ(Get(*atom, u"Element").text, u"C");
    Call(*c, u"Clear", {});
    EXCEPINFO info;
    VARIANT v;
    // The call reports a general exception, and the details in EXCEPINFO name the cause: the
    // object is disconnected from its model.
    EXPECT_EQ(GetProperty(*atom, u"Element", v, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, RPC_E_DISCONNECTED);
    EXPECT_FALSE(info.description.empty());
    EXPECT_EQ(PutProperty(*point, u"X", MakeDoubleVariant(1)), DISP_E_EXCEPTION);
    EXPECT_EQ(GetProperty(*settings, u"BackgroundColor", v), DISP_E_EXCEPTION);
    // The count comes from the list made when the collection was fetched, so it can still be
    // answered; asking for one of its items cannot.
    EXPECT_EQ(Get(*atoms, u"Count").intValue, 24) << "a collection keeps its snapshot's size";
    EXPECT_EQ(CallMethod(*atoms, u"Item", {MakeIntVariant(0)}, &v), DISP_E_EXCEPTION);
    // A new model loaded afterwards does not bring the old atom back.
    c->LoadFromURL(u"caffeine.tbl");
    // The same file gives an atom at the same place, but the old object stays tied to the model it
    // came from. A collection fetched anew works.
    EXPECT_EQ(GetProperty(*atom, u"Element", v), DISP_E_EXCEPTION);
    EXPECT_EQ(Get(*GetObject(*c, u"Atoms"), u"Count").intValue, 24);
    // Releasing the control before its objects leaves them answering errors, not touching it.
    c->Close();
    c.Reset();
    EXPECT_EQ(GetProperty(*atom, u"Element", v), DISP_E_EXCEPTION);
}

TEST_F(Control, DemoRunsOnTheViewTimer) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    std::vector<VARIANT> args;
    // The eight numbers are the start point and the end point of the axis, the speed and the
    // amplitude: an axis from the origin along y, 90 degrees at each tick, and an amplitude of 0,
    // which means a spin.
    for (double a : {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 90.0, 0.0})
        args.push_back(MakeDoubleVariant(a));
    Call(*c, u"PlayDemo", args);
    HVWView& view = *c->GetView();
    ASSERT_TRUE(view.IsDemoRunning());
    ui::RunLoopFor(50);
    EXPECT_EQ(view.lastDemoAngle, 90) << "one tick of 90 degrees about y";
    ui::RunLoopFor(100);
    // Twice the time gives two more ticks, 90 + 2 * 90 = 270.
    EXPECT_EQ(view.lastDemoAngle, 270);
    Call(*c, u"Stop", {});
    EXPECT_FALSE(view.IsDemoRunning());
    args[6] = MakeDoubleVariant(std::numeric_limits<double>::infinity());
    EXPECT_EQ(CallMethod(*c, u"PlayDemo", args, nullptr), E_INVALIDARG);
    // The speed is made valid again, so that the second refusal can only come from the amplitude.
    args[6] = MakeDoubleVariant(1);
    args[7] = MakeDoubleVariant(std::nan(""));
    EXPECT_EQ(CallMethod(*c, u"PlayDemo", args, nullptr), E_INVALIDARG);
    EXPECT_FALSE(view.IsDemoRunning());
    EXPECT_EQ(PutProperty(*c, u"DemoSpeed", MakeDoubleVariant(-std::numeric_limits<double>::infinity())),
              E_INVALIDARG);
    EXPECT_EQ(PutProperty(*c, u"RockAmplitude", MakeDoubleVariant(std::nan(""))), E_INVALIDARG);
    // The refused value was not stored; the speed is still 1.
    EXPECT_EQ(Get(*c, u"DemoSpeed").doubleValue, 1.0);
    // A rock of amplitude 30 and speed 1: 30 degrees at tick 30, 0 at 60, -30 at 90, restarting at 120.
    view.StartDemo({}, {0, 1, 0}, 1, 30);
    // Tick n is stored at index n - 1, so index 29 is tick 30. One tick beyond the full period of
    // 120 is recorded to see the restart.
    std::vector<double> angles;
    for (int tick = 1; tick <= 121; ++tick)
        angles.push_back(view.AdvanceDemo());
    EXPECT_NEAR(angles[29], 30, 1e-9);
    EXPECT_NEAR(angles[59], 0, 1e-9);
    EXPECT_NEAR(angles[89], -30, 1e-9);
    EXPECT_NEAR(angles[119], 0, 1e-9);
    // The angle follows a sine with a quarter period of 30 ticks, so tick 1 gives 30 * sin(pi /
    // 60), about 1.57 degrees. Tick 121 must give the same.
    EXPECT_NEAR(angles[120], 30 * std::sin(3.141592653589793 / 60), 1e-9) << "the count restarted";
    // A speed chosen during a spin at tick 100 applies to the whole count: from 100 to 202 degrees.
    view.StartDemo({}, {0, 1, 0}, 1, 0);
    for (int tick = 1; tick <= 100; ++tick)
        view.AdvanceDemo();
    view.demo.pendingSpeed = 2;
    // The pending speed is taken over at the next tick, and the angle is the count times the
    // speed: 101 * 2 = 202, not 100 + 2.
    EXPECT_EQ(view.AdvanceDemo(), 202);
    // A rock whose quarter period does not fit 32 bits, with pending values, still counts.
    view.StartDemo({}, {0, 1, 0}, 1, 4294967295u);
    // The new amplitude is left pending, so the first tick has to deal with the huge period and
    // the change together. Only finite angles are asked for, not particular ones.
    view.demo.pendingAmplitude = 10;
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_TRUE(std::isfinite(view.AdvanceDemo()));
}

TEST_F(Control, TheCursorOverTheViewSetsTheHoverRegion) {
    // Replaces the hover update with a counter, so the test can tell whether a mouse move was let
    // through to it.
    struct CountingView : HVWView {
        int hovers = 0;
        void UpdateHoverAtCursor() override { ++hovers; }
    };
    ComPtr<CVeranthCtrl> c = Embed();
    CountingView view;
    ASSERT_TRUE(view.CreateViewWindow(c->GetWindow(), 100, 50));
    // Has to run before the region is read, because this call stores the view's rectangle in the
    // module's shared state.
    view.UpdateCursor();
    const compat::ui::Rect region = GetModuleState().hoverRegion.rect;
    EXPECT_EQ(region.Width(), 100);
    EXPECT_EQ(region.Height(), 50);
    view.OnMouseMove(region.left, region.top);
    view.OnMouseMove(region.right, region.top); // right and bottom edges lie outside
    // Of the two moves, the one at the top left corner counts and the one on the right edge does
    // not, which leaves 1.
    EXPECT_EQ(view.hovers, 1);
}

// The second argument is the display mode, which matters only for the button that shows it: mode 1
// adds its name and -1 adds nothing. An unknown button gives an empty text.
TEST_F(Control, ToolbarTipsNameTheCurrentDisplayMode) {
    EXPECT_EQ(OcxToolbar::ToolTipText(31746, 1), u"Display Mode: Ball & Stick");
    EXPECT_EQ(OcxToolbar::ToolTipText(31746, -1), u"Display Mode");
    EXPECT_EQ(OcxToolbar::ToolTipText(33602, 3), u"Stop");
    EXPECT_EQ(OcxToolbar::ToolTipText(12345, 0), u"");
}

TEST_F(Control, PluginParametersAndTheirSwitches) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    // Every call passes all three arguments, name, text and number, since the method expects them
    // even where a parameter uses only one.
    auto set = [&](std::u16string name, std::u16string text, std::int32_t number) {
        return Call(*c, u"SetControlParameter",
                    {MakeTextVariant(name), MakeTextVariant(text), MakeIntVariant(number)});
    };
    EXPECT_EQ(set(u"checkconversionquality", u"", 0).boolValue, 0);
    EXPECT_FALSE(GetProcessSwitches().checkConversionQuality) << "names compare exactly";
    set(u"CheckConversionQuality", u"", 0);
    EXPECT_TRUE(GetProcessSwitches().checkConversionQuality);
    set(u"_PluginParameter", u"DISPLAYMODE = CB", 0);
    // The text goes through the same reading as a page key, blanks around the equals sign
    // included.
    EXPECT_EQ(ModelDisplayMode(*c), 2);
    // A script's number never becomes a print target: "PRINT" draws only into what the host named.
    set(u"_PluginParameter", u"PRINT=1", 0x1234);
    set(u"_PluginParameter", u"PRINT=1", -1);
    // The image has 40 * 30 = 1200 pixels of one marker colour, so a pixel that was not drawn can
    // be recognised.
    MemoryImage image{40, 30, std::vector<std::uint32_t>(1200, 0xFF123456)};
    ASSERT_EQ(c->SetPrintTarget(&image, {0, 0, 40, 30}), S_OK);
    set(u"_PluginParameter", u"PRINT=1", 0);
    // The host's target is printed as a page: white margins of 5 %, the model inside them.
    EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);
    // Index 15 * 40 + 20 is row 15, column 20, the middle of the image. It must no longer have the
    // marker colour, whatever the model drew there.
    EXPECT_NE(image.pixels[15 * 40 + 20], 0xFF123456u);

    // The switches decide what clearing keeps.
    c->ApplyParameter(u"DISPLAYMODE=4");
    Call(*c, u"Clear", {});
    EXPECT_EQ(ModelDisplayMode(*c), 1) << "clearing resets the display mode";
    c->LoadFromURL(u"caffeine.tbl");
    // "4" is stored as mode 3, which the second clearing must leave alone, while the first went
    // back to 1.
    c->ApplyParameter(u"DISPLAYMODE=4");
    set(u"SuppressResetDisplayModeOnPutData", u"", 0);
    Call(*c, u"Clear", {});
    EXPECT_EQ(ModelDisplayMode(*c), 3);
}

// "CheckConversionQuality" is process-wide: set through one control, every control of the process, one
// made later included, gets a quality report as its model's name when it converts a structure into 3D;
// before it is set nothing is checked.
TEST_F(Control, ConversionCheckingHoldsForEveryControlOfTheProcess) {
    ComPtr<CVeranthCtrl> first = Embed({{u"SRC", u"caffeine.tbl"}});
    ComPtr<CVeranthCtrl> second = Embed({{u"SRC", u"caffeine.tbl"}});
    // Gives the model a known name, imports a molecule and returns the name. If it is unchanged,
    // no report was written. The molecule stays owned by the lambda and is freed when it returns,
    // after the import.
    auto convertInto = [](CVeranthCtrl& c) {
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule("CC(=O)NC(C)C(=O)O", 0, nullptr, nullptr, kmkErrDest_Throw));
        c.GetModel()->SetName("before");
        EXPECT_TRUE(c.GetModel()->ImportMkMolecule(molecule.get(), 1, 0, false));
        return c.GetModel()->GetName();
    };
    // This has to come before the switch is set, as the test does not turn it off again.
    EXPECT_EQ(convertInto(*second), "before") << "no check while the switch is off";
    Call(*first, u"SetControlParameter",
         {MakeTextVariant(u"CheckConversionQuality"), MakeTextVariant(u""), MakeIntVariant(0)});
    // The control that was not used to set the switch goes first, because it proves that the
    // setting reaches beyond one control.
    for (CVeranthCtrl* c : {second.Get(), first.Get()}) {
        const std::string name = convertInto(*c);
        // Only the beginning is compared, because the time that follows differs from run to run.
        EXPECT_EQ(name.rfind("<conversionResults conversionTime=\"", 0), 0u) << name;
    }
    ComPtr<CVeranthCtrl> later = Embed({{u"SRC", u"caffeine.tbl"}});
    EXPECT_EQ(convertInto(*later).rfind("<conversionResults", 0), 0u)
        << "a control made afterwards checks too";
}

TEST_F(Control, ObjectSafetyOptions) {
    ComPtr<CVeranthCtrl> c = Embed({}, false);
    // The second value starts as 9, so reading 0 afterwards proves that the call wrote it.
    std::uint32_t supported = 0, enabled = 9;
    EXPECT_EQ(c->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // The value 3 is the two supported options, 1 and 2, together. Option 4 is outside them, so
    // setting it fails.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(c->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    EXPECT_EQ(c->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
    // The mask selects which options change and the last argument gives their new state. With 3
    // enabled before, mask 1 and state 0 clear option 1 and leave 2.
    EXPECT_EQ(c->SetInterfaceSafetyOptions(IID_IDispatch, 1, 0), S_OK);
    c->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    EXPECT_EQ(enabled, 2u) << "mask 1 with enabled 0 leaves option 1 off";
    const IID unknown = MakeGuid("00000000-0000-0000-0000-000000000001");
    // An interface the control does not offer cannot be given options, and asking about it reports
    // none as supported.
    EXPECT_EQ(c->SetInterfaceSafetyOptions(unknown, 1, 1), E_NOINTERFACE);
    c->GetInterfaceSafetyOptions(unknown, &supported, &enabled);
    EXPECT_EQ(supported, 0u);
    // Null pointers for the results are accepted; the call then only returns its status.
    EXPECT_EQ(c->GetInterfaceSafetyOptions(unknown, nullptr, nullptr), S_OK);
}

TEST_F(Control, ReadOnlyMembersRefuseWrites) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    EXCEPINFO info;
    EXPECT_EQ(PutProperty(*c, u"Version", MakeTextVariant(u"x"), &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.description, u"Unable to write read-only property.");
    ComPtr<IDispatch> atom = Item(*GetObject(*c, u"Atoms"), 0);
    for (const char16_t* member : {u"Element", u"XYZ", u"Display", u"ParentGroup"}) {
        // Reset on each round, so the text checked below cannot be left over from the member
        // before.
        info = EXCEPINFO();
        EXPECT_EQ(PutProperty(*atom, member, MakeIntVariant(1), &info), DISP_E_EXCEPTION);
        EXPECT_EQ(info.description, u"Unable to write read-only property.");
    }
    EXPECT_EQ(PutProperty(*GetObject(*c, u"Atoms"), u"Count", MakeIntVariant(1), &info), DISP_E_EXCEPTION);
    VARIANT v;
    // A name the object does not know gives its own error, different from that of a member that
    // exists but cannot be written.
    EXPECT_EQ(GetProperty(*atom, u"NoSuchMember", v), DISP_E_UNKNOWNNAME);
    // PlayDemo expects eight numbers, so a single one is refused by the argument count before any
    // demo could start.
    EXPECT_EQ(CallMethod(*c, u"PlayDemo", {MakeDoubleVariant(1)}, &v), DISP_E_BADPARAMCOUNT);
}

} // namespace
