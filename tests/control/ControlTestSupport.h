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
#include "control/docview/DocumentFilters.h"
#include "control/module/ClassFactories.h"
#include "control/module/OrpluginApp.h"
#include "model/Atom.h"
#include "model/Bond.h"
#include "model/HVWDocument.h"
#include "model/ModelGroupHierarchy.h"
#include "model/ProcessSwitches.h"
#include "model/ViewableModel.h"
#include "platform/FileIO.h"
#include "platform/GetNetFile.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/StackDispatch.h"

namespace controltest {

using namespace compat::com;

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string CaffeineTable() { return ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv"); }

// Reads "atoms N", N lines "index symbol charge x y z", "bonds M", M lines "a b order" (comments start with
// "#") into the model; false on anything else. `failAfter` stops after that many atoms, as a reader that
// meets damage part-way.
inline bool ReadTable(const std::string& text, ViewableModel& model, int failAfter = -1) {
    std::istringstream in(text);
    std::string word;
    std::vector<Atom*> atoms;
    auto next = [&](std::string& w) {
        while (in >> w) {
            if (w[0] != '#') return true;
            std::getline(in, w);
        }
        return false;
    };
    std::size_t count = 0;
    if (!next(word) || word != "atoms" || !(in >> count) || count > 100000) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (failAfter >= 0 && static_cast<int>(i) == failAfter) return false;
        int index = 0, charge = 0;
        double x = 0, y = 0, z = 0;
        std::string symbol;
        if (!(in >> index >> symbol >> charge >> x >> y >> z)) return false;
        Atom* atom = model.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(x, y, z);
        atom->SetSerialNumber(index);
        atoms.push_back(atom);
    }
    if (!next(word) || word != "bonds" || !(in >> count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t a = 0, b = 0;
        int order = 1;
        if (!(in >> a >> b >> order) || a < 1 || b < 1 || a > atoms.size() || b > atoms.size()) return false;
        Bond* bond = model.CreateBond(atoms[a - 1], atoms[b - 1]);
        if (order == 2) {
            bond->SetBondType(kBondDouble);
            bond->SetOrder(2);
        }
    }
    ModelGroupHierarchy& tree = *model.GetGroupHierarchy();
    tree.MarkFragmentsDirty();
    tree.UpdateFragments();
    tree.UpdateBondParents();
    return true;
}

inline std::string WriteTable(const ViewableModel& model) {
    std::ostringstream out;
    out.precision(10);
    out << "atoms " << model.GetAtoms().size() << "\n";
    std::size_t i = 0;
    for (const Atom* a : model.GetAtoms()) {
        const Point3D& p = a->GetXYZ();
        out << ++i << " " << a->GetSymbol() << " 0 " << p.x << " " << p.y << " " << p.z << "\n";
    }
    out << "bonds " << model.GetBonds().size() << "\n";
    for (const Bond* b : model.GetBonds()) {
        std::size_t ia = 0, ib = 0;
        for (std::size_t k = 0; k < model.GetAtoms().size(); ++k) {
            if (model.GetAtoms()[k] == b->GetAtom1()) ia = k + 1;
            if (model.GetAtoms()[k] == b->GetAtom2()) ib = k + 1;
        }
        out << ia << " " << ib << " " << (b->GetBondType() == kBondDouble ? 2 : 1) << "\n";
    }
    return out.str();
}

// The table as a filter: text, or binary (the same text behind the signature "VTB1"), or broken (reads
// three atoms, then fails).
class TableFilter : public DocumentFilter {
public:
    enum class Kind { Text, Binary, Broken };
    TableFilter(Kind kind, std::u16string mime, std::u16string extension)
        : kind_(kind), mime_(std::move(mime)), extension_(std::move(extension)) {}

    bool CanRead() const override { return true; }
    bool CanWrite() const override { return writable; }
    bool IsBinaryFormat() const override { return kind_ == Kind::Binary; }
    std::u16string GetMimeType(int index) const override { return index == 0 ? mime_ : u""; }
    bool HasExtension(std::u16string_view extension) const override {
        return compat::com::SameMemberName(extension, extension_);
    }
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override {
        ++reads;
        return Read(document, ReadWholeFile(compat::fs::ToNativePath(file.GetFullPath())));
    }
    ErrCode OpenStream(HVWDocument& document, HVWMemIO& stream) override {
        ++reads;
        return Read(document, stream.buffer);
    }
    ErrCode SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file) override {
        std::string bytes;
        if (ErrCode err = Write(document, bytes)) return err;
        file.BeginWrite();
        if (ErrCode err = file.GetStorage()->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size() / 2))) return err;
        if (failWrites) return 1003;  // half the file written
        if (ErrCode err = file.GetStorage()->Write(bytes.data() + bytes.size() / 2,
                                                   static_cast<std::uint32_t>(bytes.size() - bytes.size() / 2)))
            return err;
        return file.EndIO();
    }
    ErrCode WriteDocument(HVWDocument& document, HVWMemIO& stream) override {
        std::string bytes;
        if (ErrCode err = Write(document, bytes)) return err;
        stream.buffer += bytes;
        return 0;
    }

    bool writable = true;
    bool failWrites = false;
    int reads = 0;

private:
    ErrCode Read(HVWDocument& document, const std::string& bytes) {
        auto* model = document.GetModelHolder().model;
        if (!model) return 1003;
        std::string text = bytes;
        if (kind_ == Kind::Binary) {
            if (text.compare(0, 4, "VTB1") != 0) return 13;
            text = text.substr(4);
        }
        return ReadTable(text, *model, kind_ == Kind::Broken ? 3 : -1) ? 0 : 13;
    }
    ErrCode Write(HVWDocument& document, std::string& bytes) {
        auto* model = document.GetModelHolder().model;
        if (!model) return 1003;
        bytes = (kind_ == Kind::Binary ? "VTB1" : "") + WriteTable(*model);
        return 0;
    }
    Kind kind_;
    std::u16string mime_, extension_;
};

constexpr char16_t kTextMime[] = u"chemical/x-test-table";
constexpr char16_t kBinaryMime[] = u"chemical/x-test-binary";
constexpr char16_t kBrokenMime[] = u"chemical/x-test-broken";

class TestSite : public StackObject<IClientSite, IID_IClientSite> {
public:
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
    HRESULT GetIDsOfNames(const std::u16string*, std::uint32_t, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, std::uint16_t, DISPPARAMS&, VARIANT*, EXCEPINFO*, std::uint32_t*) override {
        if (id == 1) ++dataChanged;
        return S_OK;
    }
};

class ControlFixture : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        folder_ = dir_ + "/page";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(dir_ + "/cache");
        SetInternetCacheFolder(compat::text::FromUtf8(dir_ + "/cache"));
        filters_ = {&text, &binary, &broken};
        SetDocumentFilterList(&filters_);
        compat::ui::Headless().Reset();
        compat::ui::ResetTimers();
        host_ = compat::ui::Headless().AddWindow({0, 0, 640, 480});
        WritePageFile("caffeine.tbl", CaffeineTable());
        site.baseUrl = compat::text::FromUtf8("file://" + folder_ + "/index.html");
    }
    void TearDown() override {
        for (auto& c : controls_) c->Close();
        controls_.clear();
        SetDocumentFilterList(nullptr);
        CVeranthCtrl::SetDownloader(nullptr);
        CVeranthCtrl::SetPdbFetcher(nullptr);
        compat::ui::ResetTimers();
        compat::ui::Headless().Reset();
        ResetProcessSwitches();
        SetInternetCacheFolder(u"");
        ScratchRegistryTest::TearDown();
    }

    void WritePageFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }

    // A control made by the main class's factory, loaded from the keys, sited and running.
    ComPtr<CVeranthCtrl> Embed(const std::vector<std::pair<std::u16string, std::u16string>>& keys = {},
                               bool activate = true) {
        ComPtr<IDispatch> dispatch;
        EXPECT_EQ(veranth::ClassFactories()[1]->CreateInstance(nullptr, IID_IDispatch, dispatch.PutVoid()), S_OK);
        auto* control = static_cast<CVeranthCtrl*>(dispatch.Get());
        ComPtr<PropertyBag> bag = PropertyBag::Create();
        for (const auto& [name, value] : keys) bag->Write(name, MakeTextVariant(value));
        EXPECT_EQ(control->Load(bag.Get()), S_OK);
        control->SetClientSite(&site);
        if (activate) EXPECT_EQ(control->InPlaceActivate(host_, {0, 0, 400, 300}), S_OK);
        ComPtr<CVeranthCtrl> held(control);
        controls_.push_back(held);
        return held;
    }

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
    static VARIANT Call(IDispatch& object, std::u16string_view name, std::vector<VARIANT> args, HRESULT expected = S_OK) {
        VARIANT result;
        EXPECT_EQ(CallMethod(object, name, std::move(args), &result), expected) << std::string(name.begin(), name.end());
        return result;
    }
    static ComPtr<IDispatch> Item(IDispatch& collection, std::int32_t index) {
        VARIANT v = Call(collection, u"Item", {MakeIntVariant(index)});
        return v.dispatch;
    }

    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scopedClock{clock};
    TableFilter text{TableFilter::Kind::Text, kTextMime, u"tbl"};
    TableFilter binary{TableFilter::Kind::Binary, kBinaryMime, u"vtb"};
    TableFilter broken{TableFilter::Kind::Broken, kBrokenMime, u"brk"};
    TestSite site;
    std::string folder_;

private:
    DocumentFilterList filters_;
    compat::ui::WindowHandle host_ = compat::ui::kNoWindow;
    std::vector<ComPtr<CVeranthCtrl>> controls_;
};

}  // namespace controltest
