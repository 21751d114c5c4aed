// What the control tests share: small filters over the caffeine table of tests/data (as text, as a binary
// format, and one that fails part-way), a container site, and a fixture that embeds a control in a
// headless host window on a hand-driven clock with a scratch registry and cache folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/com/Dispatch.h"
#include "compat/com/OleControl.h"
#include "compat/com/PropertyBag.h"
#include "compat/com/TypeInfo.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Timers.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/docview/ControlDocument.h"
#include "control/module/ClassFactories.h"
#include "control/module/OrpluginApp.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ProcessSwitches.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FileIO.h"
#include "platform/GetNetFile.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/StackDispatch.h"
#include "tests/support/TableFormat.h"

namespace controltest {

using namespace compat::com;
using namespace tablefilter;

// Reads the table from disk on each call, from the folder that the build names in
// VERANTH_TEST_DATA.
inline std::string CaffeineTable() {
    return ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv");
}

// The answers are public fields, so a test changes what the container reports by assigning to
// them. Embed hands controls a pointer to the fixture's own site.
class TestSite : public StackObject<IClientSite, IID_IClientSite> {
public:
    // Empty until ControlFixture::SetUp points it at index.html in folder_, the folder that also
    // holds the page files.
    std::u16string baseUrl;
    bool userMode = true;
    HRESULT GetBaseUrl(BSTR& url) override {
        url = baseUrl;
        return S_OK;
    }
    HRESULT GetAmbientUserMode(bool& mode) override {
        mode = userMode;
        return S_OK;
    }
};

// An event sink that counts DataChanged.
class EventSink : public StackDispatch {
public:
    int dataChanged = 0;
    // No name resolves here, so the sink can be reached by dispatch id alone.
    HRESULT GetIDsOfNames(const std::u16string*, std::uint32_t, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, std::uint16_t, DISPPARAMS&, VARIANT*, EXCEPINFO*, std::uint32_t*) override {
        // Id 1 is DataChanged; other ids are accepted with S_OK and not counted.
        if (id == 1) ++dataChanged;
        return S_OK;
    }
};

// SetUp builds the surroundings before any control exists, and TearDown closes the controls before
// it takes those surroundings away. A derived fixture has to call the base SetUp first and the
// base TearDown last.
class ControlFixture : public ScratchRegistryTest {
protected:
    void SetUp() override {
        // Has to come first, since the page and cache folders are made below dir_.
        ScratchRegistryTest::SetUp();
        folder_ = dir_ + "/page";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(dir_ + "/cache");
        SetInternetCacheFolder(compat::text::FromUtf8(dir_ + "/cache"));
        // The registration holds pointers to the three filter members, so it must end before they
        // are destroyed; TearDown resets it.
        filters_ = std::make_unique<ScopedFilters>(std::vector<HVWFilter*>{&text, &binary, &broken});
        // The headless backend and the timers are shared by the process, so leftovers are cleared
        // before the host window is added. Resetting after AddWindow would put host_ at risk.
        compat::ui::Headless().Reset();
        compat::ui::ResetTimers();
        host_ = compat::ui::Headless().AddWindow({0, 0, 640, 480});
        WritePageFile("caffeine.tbl", CaffeineTable());
        WritePageFile("caffeine.vrt", ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt"));
        site.baseUrl = compat::text::FromUtf8("file://" + folder_ + "/index.html");
    }
    void TearDown() override {
        // Every control is closed while its filters, host window and timers still exist; only then
        // are the references dropped. A control that a test has already let go of is still closed,
        // because controls_ keeps its own reference.
        for (auto& c : controls_)
            c->Close();
        controls_.clear();
        filters_.reset();
        // The downloader and the fetcher are set on the class, not on one control, so a
        // replacement left by one test would reach the next.
        CVeranthCtrl::SetDownloader(nullptr);
        CVeranthCtrl::SetPdbFetcher(nullptr);
        compat::ui::ResetTimers();
        compat::ui::Headless().Reset();
        ResetProcessSwitches();
        SetInternetCacheFolder(u"");
        ScratchRegistryTest::TearDown();
    }

    // Binary mode keeps the bytes as given, and an existing file of that name is replaced. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    void WritePageFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }

    // A control made by the main class's factory, loaded from the keys, sited and running.
    ComPtr<CVeranthCtrl> Embed(const std::vector<std::pair<std::u16string, std::u16string>>& keys = {},
                               bool activate = true, compat::ui::Rect rect = {0, 0, 400, 300}) {
        ComPtr<IDispatch> dispatch;
        EXPECT_EQ(veranth::ClassFactories()[1]->CreateInstance(nullptr, IID_IDispatch, dispatch.PutVoid()),
                  S_OK);
        // The cast is unchecked: it relies on entry 1 of the factory list making a CVeranthCtrl.
        auto* control = static_cast<CVeranthCtrl*>(dispatch.Get());
        ComPtr<PropertyBag> bag = PropertyBag::Create();
        for (const auto& [name, value] : keys)
            bag->Write(name, MakeTextVariant(value));
        // The order is load, then site, then activation, so the control has its properties and its
        // container by the time it gets a window.
        EXPECT_EQ(control->Load(bag.Get()), S_OK);
        control->SetClientSite(&site);
        if (activate) {
            EXPECT_EQ(control->InPlaceActivate(host_, rect), S_OK);
        }
        // Takes its own reference before dispatch releases the one from the factory.
        ComPtr<CVeranthCtrl> held(control);
        controls_.push_back(held);
        return held;
    }

    // Pass another code in expected to test a property that must fail. A mismatch is reported with
    // the property's name and the test goes on.
    static VARIANT Get(IDispatch& object, std::u16string_view name, HRESULT expected = S_OK) {
        VARIANT result;
        EXPECT_EQ(GetProperty(object, name, result), expected) << std::string(name.begin(), name.end());
        return result;
    }
    static ComPtr<IDispatch> GetObject(IDispatch& object, std::u16string_view name) {
        VARIANT v = Get(object, name);
        EXPECT_EQ(v.vt, VT_DISPATCH) << std::string(name.begin(), name.end());
        return v.dispatch;
    }
    static VARIANT Call(IDispatch& object, std::u16string_view name, std::vector<VARIANT> args,
                        HRESULT expected = S_OK) {
        VARIANT result;
        EXPECT_EQ(CallMethod(object, name, std::move(args), &result), expected)
            << std::string(name.begin(), name.end());
        return result;
    }
    static ComPtr<IDispatch> Item(IDispatch& collection, std::int32_t index) {
        VARIANT v = Call(collection, u"Item", {MakeIntVariant(index)});
        return v.dispatch;
    }

    // Declared before scopedClock, which is built from it and, being destroyed first, stops using
    // it in time. Both exist before SetUp runs.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scopedClock{clock};
    TableFormat text{TableFormat::Kind::Text, kTextMime, u"tbl"};
    TableFormat binary{TableFormat::Kind::Binary, kBinaryMime, u"vtb"};
    TableFormat broken{TableFormat::Kind::Broken, kBrokenMime, u"brk"};
    TestSite site;
    std::string folder_;
    // The container's window, the parent of the controls Embed activates.
    compat::ui::WindowHandle HostWindow() const { return host_; }

private:
    // Held by pointer so that registration starts in SetUp and ends in TearDown, not with the
    // fixture's own lifetime.
    std::unique_ptr<ScopedFilters> filters_;
    compat::ui::WindowHandle host_ = compat::ui::kNoWindow;
    std::vector<ComPtr<CVeranthCtrl>> controls_;
};

// One embedded control and its document, for the tests of reading and writing through the document.
class EmbeddedDocumentFixture : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        control = Embed();
        document = control->GetDocument();
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override {
        // Drops only this fixture's reference; the one in controls_ keeps the control alive until
        // the base class closes it.
        control.Reset();
        ControlFixture::TearDown();
    }
    // Counts hydrogens too when the model holds them: caffeine gives 24, 14 heavy atoms and 10
    // hydrogens.
    std::size_t Atoms() const { return document->GetModel()->GetAtoms().size(); }

    ComPtr<CVeranthCtrl> control;
    // Borrowed from the control, not owned; not to be used once the control has been closed.
    ControlDocument* document = nullptr;
};

} // namespace controltest
