// Small filters over the caffeine table of tests/data, for tests of the control and of the host: the table as
// text, as a binary format (the same text behind the signature "VTB1"), and one that fails part-way. No test
// framework here, so that a module built for the host's tests can hold them too.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/com/TypeInfo.h"
#include "compat/fs/Fs.h"
#include "fileio/HVWFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace tablefilter {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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
class TableFormat : public HVWFilter {
public:
    enum class Kind { Text, Binary, Broken };
    TableFormat(Kind kind, std::u16string mime, std::u16string extension) : kind_(kind) {
        AddMimeType(mime);
        AddExtension(extension);
    }

    bool CanRead() const override { return true; }
    bool CanWrite() const override { return writable; }
    bool IsBinaryFormat() const override { return kind_ == Kind::Binary; }
    const char* GetClassName() const override { return "TableFormat"; }
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override {
        ++reads;
        return Read(document, ReadWholeFile(compat::fs::ToNativePath(file.GetFullPath())));
    }
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override {
        ++reads;
        std::int64_t left = 0;
        std::string bytes;
        if (ErrCode err = stream.GetRemaining(left)) return err;
        if (left > 0)
            if (ErrCode err = ReadBytes(stream, bytes, static_cast<std::uint32_t>(left))) return err;
        return Read(document, bytes);
    }
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                      std::u16string_view) override {
        std::string bytes;
        if (ErrCode err = Write(document, bytes)) return err;
        file.BeginWrite();
        if (ErrCode err =
                file.GetStorage()->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size() / 2)))
            return err;
        if (failWrites) return 1003; // half the file written
        if (ErrCode err = file.GetStorage()->Write(
                bytes.data() + bytes.size() / 2, static_cast<std::uint32_t>(bytes.size() - bytes.size() / 2)))
            return err;
        return file.EndIO();
    }
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override {
        std::string bytes;
        if (ErrCode err = Write(document, bytes)) return err;
        return stream.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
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
};

// Puts filters at the end of the module's filter list for the object's lifetime (the list is built first
// when start-up has not built it yet).
class ScopedFilters {
public:
    explicit ScopedFilters(std::vector<HVWFilter*> filters) : filters_(std::move(filters)) {
        InitFilterModule();
        for (HVWFilter* f : filters_)
            GetFilterList()->push_back(f);
    }
    ~ScopedFilters() {
        if (HVWFilterList* list = GetFilterList())
            for (HVWFilter* f : filters_)
                std::erase(*list, f);
    }
    ScopedFilters(const ScopedFilters&) = delete;
    ScopedFilters& operator=(const ScopedFilters&) = delete;

private:
    std::vector<HVWFilter*> filters_;
};

constexpr char16_t kTextMime[] = u"chemical/x-test-table";
constexpr char16_t kBinaryMime[] = u"chemical/x-test-binary";
constexpr char16_t kBrokenMime[] = u"chemical/x-test-broken";

} // namespace tablefilter
