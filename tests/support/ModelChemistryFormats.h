// Filters for the host's tests that reach the model's chemistry: a write-only one that hands the model to the
// molfile writer the way the control's writers that go through the chemistry core do (the model's core
// molecule, hydrogens included, every atom, as a V2000 molfile), and the caffeine table read by a reader that
// leaves delocalisation to the model's perception. No test framework here, so that the module built for the
// host's tests can hold them.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "fileio/HVWFilter.h"
#include "formats/mdl/MDLConnTab.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "platform/StorageRecord.h"
#include "tests/support/TableFormat.h"

namespace tablefilter {

constexpr char16_t kCoreMolfileMime[] = u"chemical/x-test-core-molfile";
constexpr char16_t kPerceivedTableMime[] = u"chemical/x-test-perceived";

class CoreMolfileFormat : public HVWFilter {
public:
    CoreMolfileFormat() {
        AddMimeType(kCoreMolfileMime);
        AddExtension(u"cmol");
    }
    bool CanRead() const override { return false; }
    bool CanWrite() const override { return true; }
    const char* GetClassName() const override { return "CoreMolfileFormat"; }
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override {
        ViewableModel* model = document.GetModelHolder().model;
        if (!model) return 1003;
        std::string text;
        try {
            std::unique_ptr<mkMolecule> core(model->MakeCoreMolecule(nullptr, true, false));
            text = MDLMolFile::FromMolecule(*core).WriteText(kMDLExportOptions);
        } catch (const std::exception&) {
            return 1003;
        }
        return stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    }
};

// The text table, after which the model is marked for perception.
class PerceivedTableFormat : public TableFormat {
public:
    PerceivedTableFormat() : TableFormat(Kind::Text, kPerceivedTableMime, u"ptsv") {}
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override {
        return Marked(document, TableFormat::OpenFile(document, file));
    }
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override {
        return Marked(document, TableFormat::OpenStream(document, stream));
    }

private:
    static ErrCode Marked(HVWDocument& document, ErrCode err) {
        if (ViewableModel* model = document.GetModelHolder().model; model && err == 0)
            model->m_perceptionNeeded = true;
        return err;
    }
};

} // namespace tablefilter
