// The module around the controls: registration, class objects, start-up, and a long run of controls made
// and released, in this binary and through libveranthctl.so as a host loads it.
#include <gtest/gtest.h>

#include <set>

#include "ControlTestSupport.h"
#include "compat/com/Registration.h"
#include "compat/resources/Resources.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/module/ModuleCounts.h"
#include "forcefield/build/RingTemplate.h"
#include "forcefield/library/SubstructureTable.h"
#include "model/objects/Atom.h"
#include "parameters/ParameterSet.h"
#include "platform/Encodings.h"
#include "platform/FourCC.h"
#include "render/PortFonts.h"
#include "tests/support/Budget.h"
#include "tests/support/BuildFolders.h"

namespace {

using namespace controltest;

// Checks the module that hands out the controls, from its registry entries and class factories to
// its start-up and type library. The tests call the entry points linked into this binary, and the
// last one goes through the loaded shared library, finding the class by its registered name. What
// they share is process-wide: the registry, the start-up hooks, the module state and the count of
// live objects. A test that changes one of these puts it back at its end, and the unloading checks
// hold only after the references taken before them are released.
class Server : public ControlFixture {};

// A global, because the start-up hook is a plain function that cannot carry a reference to the
// test. The test sets it to 0 before it counts.
int gLibraryStarts = 0;
void CountLibrary() {
    ++gLibraryStarts;
}

TEST_F(Server, RegistrationWritesBothClassesAndTheLibraryAndTakesThemAway) {
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(veranth::RegisterServer(), S_OK) << "registering twice succeeds";
    CLSID clsid;
    ASSERT_EQ(ClassIdFromProgId(u"VeranthControl11.VeranthCtl", clsid), S_OK);
    EXPECT_EQ(clsid, veranth::kControlClassId);
    ASSERT_EQ(ClassIdFromProgId(u"VeranthControl.VeranthEmbed", clsid), S_OK);
    EXPECT_EQ(clsid, veranth::kEmbedClassId);
    std::u16string text;
    const std::u16string key = u"CLSID\\" + GuidToString(veranth::kControlClassId);
    ASSERT_TRUE(ReadClassesText(key, u"", text));
    EXPECT_EQ(text, u"HV Veranth Control 11.0");
    ASSERT_TRUE(ReadClassesText(u"CLSID\\" + GuidToString(veranth::kEmbedClassId), u"", text));
    EXPECT_EQ(text, u"Veranth Embed");
    ASSERT_TRUE(ReadClassesText(key + u"\\ToolboxBitmap32", u"", text));
    // The text begins with the path of the binary, which differs between builds, so just the
    // resource number at its end is compared.
    EXPECT_TRUE(text.ends_with(u", 114"));
    ASSERT_TRUE(ReadClassesText(key + u"\\MiscStatus\\1", u"", text));
    EXPECT_EQ(text, u"131473");
    ASSERT_TRUE(ReadClassesText(key + u"\\TypeLib", u"", text));
    EXPECT_EQ(text, GuidToString(veranth::kLibraryId));
    const std::u16string library = u"TypeLib\\" + GuidToString(veranth::kLibraryId) + u"\\11.0";
    ASSERT_TRUE(ReadClassesText(library, u"", text));
    EXPECT_EQ(text, u"VeranthControl11");

    // Taking the module out has to remove the names of both classes and the library's key. A name
    // left behind would still resolve to a class id.
    ASSERT_EQ(veranth::UnregisterServer(), S_OK);
    EXPECT_EQ(ClassIdFromProgId(u"VeranthControl11.VeranthCtl", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(ClassIdFromProgId(u"VeranthControl.VeranthEmbed", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(ReadClassesText(library, u"", text));
}

TEST_F(Server, ClassObjectsAndUnloading) {
    ComPtr<IClassFactory> factory;
    // An interface id is no class id, so no factory comes back and factory stays free for the next
    // call.
    EXPECT_EQ(veranth::GetClassObject(veranth::IID_IVeranthCtl, IID_IClassFactory, factory.PutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(veranth::GetClassObject(veranth::kEmbedClassId, IID_IClassFactory, factory.PutVoid()), S_OK);
    EXPECT_EQ(veranth::CanUnloadNow(), S_FALSE) << "a host holds the factory";
    ComPtr<IDispatch> control;
    // A non-null outer object asks for aggregation, which the factory refuses. The site serves
    // just as such a pointer.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(&site), IID_IDispatch, control.PutVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, control.PutVoid()), E_NOINTERFACE);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, control.PutVoid()), S_OK);
    CLSID clsid;
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(control.As(IID_IPersistPropertyBag, persist), S_OK);
    persist->GetClassID(&clsid);
    EXPECT_EQ(clsid, veranth::kEmbedClassId);
    // The factory goes first, to show that a control alone keeps the module loaded. persist and
    // control are two references to the same object, so both must go before the module may unload.
    factory.Reset();
    EXPECT_EQ(veranth::CanUnloadNow(), S_FALSE) << "a control lives";
    persist.Reset();
    control.Reset();
    EXPECT_EQ(veranth::CanUnloadNow(), S_OK);
}

TEST_F(Server, StartUpBuildsWhatWaitsAndTheModelLibraryStartsOncePerRun) {
    // The hooks belong to the whole process. The copy is put back in the last line, so that later
    // tests start the real model library.
    StartupHooks saved = GetStartupHooks();
    GetStartupHooks() = {&CountLibrary};
    gLibraryStarts = 0;
    ASSERT_EQ(VrtStartup(this), 0);
    ASSERT_NE(GetFilterList(), nullptr);
    EXPECT_STREQ(GetFilterList()->at(1)->GetClassName(), "VrtFilter") << "the filters in their fixed order";
    EXPECT_NE(FindFilterByMimeType(*GetFilterList(), u"chemical/x-veranth"), nullptr);
    EXPECT_TRUE(GetModuleState().filterListBuilt && GetModuleState().fontTablesBuilt);
    EXPECT_FALSE(GetInstalledFontName(GetSystemFontId()).empty()) << "the display's fonts are listed";
    EXPECT_TRUE(GetModuleState().hoverRegionMade);
    EXPECT_EQ(GetModuleState().platformCode, 1);
    EXPECT_GT(GetModuleState().osMajor, 0);

    // Initialise, exit and initialise again, so that the count begins with a fresh run, even if an
    // earlier test in this process has already started the model library.
    OrpluginApp& app = OrpluginApp::Get();
    ASSERT_TRUE(app.EnsureInitialized());
    app.ExitInstance();
    ASSERT_TRUE(app.EnsureInitialized());
    // The application may already list documents of other controls, so the test compares the
    // growth by two and not the total.
    const std::size_t documents = app.GetOpenDocuments().size();
    Embed();
    Embed();
    EXPECT_EQ(gLibraryStarts, 1) << "a second control does not start the model library again";
    EXPECT_EQ(app.GetOpenDocuments().size(), documents + 2) << "each control's document joins the list";
    EXPECT_EQ(app.GetRegistryKey(), u"Halvorne\\Veranth ActiveX Control\\11.0");
    EXPECT_NE(app.GetMainMenu(), nullptr);
    // The exit clears the ready mark of the model library. The next Embed therefore calls the hook
    // again and takes the counter from 1 to 2.
    app.ExitInstance();
    EXPECT_FALSE(app.IsModelLibraryReady());
    ASSERT_TRUE(app.EnsureInitialized());
    Embed();
    EXPECT_EQ(gLibraryStarts, 2) << "after the exit the next control starts it again";
    GetStartupHooks() = saved;
}

// The control's own start-up makes the parameter set of the data folder beside the program, and the model
// draws with the element table's colours and radii.
TEST_F(Server, StartUpFindsTheDataFolderBesideTheProgram) {
    OrpluginApp& app = OrpluginApp::Get();
    ASSERT_TRUE(app.EnsureInitialized());
    Embed();
    ASSERT_NE(gElementTable, nullptr);
    EXPECT_NE(gElementTable->GetFileName().find("Vrt Items"), std::string::npos)
        << gElementTable->GetFileName();
    const CqvTblElement::Record* nitrogen = FindElementRecord("N");
    ASSERT_NE(nitrogen, nullptr);
    EXPECT_EQ(nitrogen->Color, static_cast<std::int32_t>(MakeColorRef(48, 80, 248)));
    EXPECT_DOUBLE_EQ(nitrogen->CovRad, 0.71);
    EXPECT_NE(FindElementRecord("Mt"), nullptr) << "up to element 109";
    // Ds is element 110, one past the end of the table, so the lookup must give null and not the
    // last record.
    EXPECT_EQ(FindElementRecord("Ds"), nullptr);
    Atom atom;
    atom.SetSymbol("O");
    EXPECT_EQ(atom.GetDisplayProperties().color, (RGBBytes{255, 13, 13}));
    // The control's own parameter set: the substructures of the folder, and its ring-template store.
    ASSERT_NE(gSubstructureTable, nullptr);
    // Receives the part of the text that matched. The table has an entry for the whole of COOMe,
    // so the longest prefix is the text itself and not a shorter group at its start.
    std::string label;
    ASSERT_NE(gSubstructureTable->FindLongestPrefix("COOMe", label), nullptr);
    EXPECT_EQ(label, "COOMe");
    ASSERT_NE(gRingTemplates, nullptr);
    EXPECT_NE(gRingTemplates->GetIndexPath().find("Vrt Items"), std::string::npos);
    EXPECT_EQ(gMM2ConstantsTable, nullptr) << "a table the control does not use";
}

TEST_F(Server, FillPatternsStopAtTheFirstMissingId) {
    // The module's own patterns run from 1 without a gap; one more past the first free id must not load.
    std::uint16_t firstFree = 1;
    // Looks for the first id without a pattern. If the module had patterns 1 to 5, firstFree would
    // be 6, the overlay would add 7, and start-up would have to stop at 5.
    while (compat::res::Find(MakeFourCC("SPAT"), firstFree))
        ++firstFree;
    static const unsigned char bits[8] = {};
    const compat::res::ResourceEntry patterns[] = {
        {MakeFourCC("SPAT"), static_cast<std::uint16_t>(firstFree + 1), nullptr, bits, 8, nullptr}};
    compat::res::SetOverlay(patterns);
    ASSERT_EQ(VrtStartup(this), 0);
    // Takes the extra pattern away again before the checks, so that later tests find the module's
    // own resources alone.
    compat::res::SetOverlay({});
    EXPECT_GT(firstFree, 1);
    EXPECT_EQ(GetModuleState().fillPatterns, firstFree - 1) << "none after the gap";
}

// A hundred controls one after another (twenty under the sanitizers, whose checks slow each one tenfold).
TEST_F(Server, ManyControlsLeaveNothingBehind) {
    std::string base64;
    Base64Encode(ReadWholeFile(folder_ + "/caffeine.vrt"), base64, false, 72);
    const int rounds = testsupport::UnderAddressSanitizer() ? 20 : 100;
    for (int round = 0; round < rounds; ++round) {
        ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
        Call(*c, u"SetData",
             {MakeTextVariant(u"chemical/x-veranth"), MakeTextVariant(compat::text::FromUtf8(base64))});
        ComPtr<IDispatch> atoms = GetObject(*c, u"Atoms");
        ASSERT_EQ(Get(*atoms, u"Count").intValue, 24);
        // Walks through the 24 atoms as the rounds go on. The partner of the distance is the next
        // atom, with 23 followed by 0, so the two ends of a measurement are different atoms in
        // each round.
        ComPtr<IDispatch> atom = Item(*atoms, round % 24);
        Get(*atom, u"Element");
        Get(*GetObject(*atom, u"XYZ"), u"X");
        Call(*GetObject(*c, u"Measurements"), u"CreateDistance",
             {MakeDispatchVariant(atom.Get()), MakeDispatchVariant(Item(*atoms, (round + 1) % 24).Get())});
        PutProperty(*GetObject(*c, u"Settings"), u"ColorBy", MakeIntVariant(1));
        // 40 x 30 pixels need the 1200 entries given here.
        MemoryImage image{40, 30, std::vector<std::uint32_t>(1200)};
        ASSERT_EQ(c->Draw(image), S_OK) << "a snapshot of the presented frame";
        Call(*c, u"Clear", {});
        c->Close();
    }
    TearDown(); // releases every control the fixture made
    EXPECT_EQ(veranth::LiveObjectCount(), 0);
    EXPECT_EQ(veranth::CanUnloadNow(), S_OK);
    // The framework calls TearDown once more after the test body, so the fixture is set up again
    // to give that call something to take down.
    SetUp();
}

TEST_F(Server, TheTypeLibraryDescribesEachMemberOnce) {
    const TypeLibraryInfo& library = veranth::VeranthTypeLibrary();
    EXPECT_EQ(std::u16string(library.name), u"VeranthControl11");
    EXPECT_EQ(library.major, 11);
    // Interface ids must differ across the whole library, while the dispids and names collected
    // below must differ just within one interface, so those sets are made anew for each.
    std::set<GUID> iids;
    for (const InterfaceInfo* info : library.interfaces) {
        EXPECT_TRUE(iids.insert(info->iid).second)
            << compat::text::ToUtf8(info->name) << ": an identifier of its own";
        EXPECT_EQ(FindInterface(library, info->iid), info);
        std::set<DISPID> ids;
        std::set<std::u16string> names;
        for (const MemberInfo& m : info->members) {
            EXPECT_TRUE(ids.insert(m.id).second) << compat::text::ToUtf8(info->name) << ": dispid " << m.id;
            // Automation clients may look names up without regard to case, so two members that
            // differ in case alone would clash. Folding the letters a to z is enough for the
            // comparison: 'a' is 97 and becomes 65, 'A'.
            std::u16string upper(m.name);
            for (char16_t& ch : upper)
                ch = ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
            EXPECT_TRUE(names.insert(upper).second)
                << compat::text::ToUtf8(info->name) << ": " << compat::text::ToUtf8(m.name);
        }
    }
    EXPECT_EQ(library.interfaces.size(), 18u) << "the control, its events and sixteen object interfaces";
    // The ids of the two classes and of the library must not be used for an interface as well.
    for (const GUID& id : {veranth::kEmbedClassId, veranth::kControlClassId, veranth::kLibraryId})
        EXPECT_EQ(iids.count(id), 0u);
    ASSERT_EQ(library.coclasses.size(), 2u);
    EXPECT_EQ(library.coclasses[1].clsid, veranth::kControlClassId);
    EXPECT_EQ(FindEnumValue(library, u"reverseddiamond")->value, 22) << "the last background effect";
    EXPECT_EQ(FindEnumValue(library, u"SpaceFilling")->value, 5);
    EXPECT_EQ(FindEnumValue(library, u"NoSuchValue"), nullptr);
    // The orbital's dispatch table answers "Engery" where the library says "Energy".
    EXPECT_EQ(FindMember(veranth::kOrbitalDispatch, u"Engery")->id,
              FindMember(veranth::kIOrbital, u"Energy")->id);
}

TEST_F(Server, TheSharedLibraryServesAHostThroughTheRegistry) {
    std::string error;
    std::unique_ptr<ServerModule> module = ServerModule::Load(testsupport::ControlLibrary(), error);
    ASSERT_TRUE(module) << error;
    ASSERT_EQ(module->RegisterServer(), S_OK);
    CLSID clsid;
    ASSERT_EQ(ClassIdFromProgId(u"VeranthControl11.VeranthCtl", clsid), S_OK);
    std::u16string path;
    // The registry must lead back to the very file that was loaded. The expected path is made
    // canonical, so that links and relative parts do not matter.
    ASSERT_EQ(ServerPathOfClass(clsid, path), S_OK);
    EXPECT_EQ(compat::text::ToUtf8(path), std::filesystem::canonical(testsupport::ControlLibrary()).string());
    for (int round = 0; round < 3; ++round) {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module->GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IDispatch> control;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, control.PutVoid()), S_OK);
        // From here on the control alone keeps the library in use, as with a host that drops the
        // factory once it has its object.
        factory.Reset();
        VARIANT version;
        ASSERT_EQ(GetProperty(*control, u"Version", version), S_OK);
        EXPECT_EQ(version.text, u"Veranth Pro Control 11.0");
        ComPtr<IOleObject> object;
        ASSERT_EQ(control.As(IID_IOleObject, object), S_OK);
        // The site is set before the activation, so that the control knows its container when it
        // gets its window.
        object->SetClientSite(&site);
        const compat::ui::WindowHandle host = compat::ui::Headless().AddWindow({0, 0, 300, 200});
        ASSERT_EQ(object->InPlaceActivate(host, {0, 0, 300, 200}), S_OK);
        VARIANT atoms;
        ASSERT_EQ(GetProperty(*control, u"Atoms", atoms), S_OK);
        VARIANT count;
        ASSERT_EQ(GetProperty(*atoms.dispatch, u"Count", count), S_OK);
        EXPECT_EQ(count.intValue, 0) << "no data given: an empty model";
        EXPECT_EQ(module->CanUnloadNow(), S_FALSE);
        // The variant holds a reference to the Atoms object. Assigning an empty one releases it;
        // otherwise the library would still count a live object after the control has gone, and
        // the check below would see S_FALSE.
        atoms = VARIANT();
        object->Close();
        object.Reset();
        control.Reset();
        EXPECT_EQ(module->CanUnloadNow(), S_OK);
    }
    // Leaves the registry without the class, so that no later lookup finds this library.
    ASSERT_EQ(module->UnregisterServer(), S_OK);
    EXPECT_EQ(ClassIdFromProgId(u"VeranthControl11.VeranthCtl", clsid), REGDB_E_CLASSNOTREG);
}

} // namespace
