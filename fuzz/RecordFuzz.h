// The harness of the record-based text filters' fuzz targets: the bytes are read through the filter of the
// filter list into a document's model as the control opens a file (the record reader, then the model
// built from the record); a model that was read is written back through the same filter, and what was
// written must read again with as many atoms. The atom-type tables come from the build's data folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"
#include "platform/TextLineReader.h"

namespace recordfuzz {

inline HVWFilter* ListFilter(std::string_view className) {
    static const bool started = [] {
        // The support folder "Vrt Items" is looked for beside the module: point the module folder at the
        // folder that holds the build's copy.
        const std::string folder = VERANTH_DATA_FOLDER;
        compat::fs::SetModuleFolderOverride(compat::text::FromUtf8(folder.substr(0, folder.rfind('/'))));
        CqvParamters::Initialize(folder, true, CreateVrtParameters);
        InstallModelPerception();
        InstallModelAtomTyping();
        InitFilterModule();
        if (hv::gPeriodicTable) hv::gPeriodicTable->EnsureLoaded();
        return true;
    }();
    (void)started;
    for (HVWFilter* f : *GetFilterList())
        if (className == f->GetClassName()) return f;
    std::abort();
}

// Reads the bytes through the filter into a fresh document; with `writeBack`, writes a model that was read
// and requires the written text to read again into as many atoms (lone pairs aside).
inline void ReadAndWriteBack(HVWFilter& filter, const std::uint8_t* data, std::size_t size,
                             bool writeBack = true) {
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return;
    ViewableModel& model = *document.GetModelHolder().model;
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    io.GetStorage()->name = "fuzz";
    // Without filling open valences, so that a model written and read again has the same atoms.
    BuildingOptions options = model.GetBuildingOptions();
    options.autoRectify = 0;
    const ErrCode read = filter.ReadModel(model, *io.GetStorage(), &options);
    if (std::getenv("RECORD_FUZZ_DEBUG"))
        std::fprintf(stderr, "read %d atoms %d: %s\n", read, model.GetNumAtoms(),
                     GetStoredError().text.c_str());
    if (read == 0 && writeBack && filter.CanWrite() && model.GetNumAtoms() > 0) {
        std::string bytes;
        if (WriteDocumentToString(document, filter, bytes) == 0) {
            HVWDocument again;
            if (NewPartModelForView(&again) != 0) std::abort();
            ViewableModel& second = *again.GetModelHolder().model;
            HVWMemIO reread;
            reread.BeginRead(bytes);
            reread.GetStorage()->name = "fuzz";
            BuildingOptions secondOptions = options;
            // Lone pairs are left out by the writers of formats that have none.
            auto countAtoms = [](const ViewableModel& m) {
                std::int32_t count = 0;
                for (const Atom* atom : m.GetAtoms())
                    count += atom->GetSymbol() != "Lp";
                return count;
            };
            const ErrCode readAgain = filter.ReadModel(second, *reread.GetStorage(), &secondOptions);
            if (std::getenv("RECORD_FUZZ_DEBUG"))
                std::fprintf(stderr, "written:\n%s\nread again %d atoms %d: %s\n", bytes.c_str(), readAgain,
                             countAtoms(second), GetStoredError().text.c_str());
            if (readAgain != 0 || countAtoms(second) != countAtoms(model)) std::abort();
            again.Close();
        }
    }
    document.Close();
    compat::ui::Headless().Reset();
}

} // namespace recordfuzz
