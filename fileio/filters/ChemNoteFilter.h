// The MSI ChemNote molecule file: read through the chemistry core, written from the file record through
// the connection-table document, with the program text as its comment.
#pragma once

#include <string>

#include "fileio/HVWFilter.h"

class ChemNoteFilter : public HVWFilter {
public:
    ChemNoteFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // Both with the filter's atom-type table, "MSI ChemNote.xml".
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms by serial number, lone pairs left out; besides the connection-table columns the serial numbers
    // and the per-atom multiple-bond counts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "ChemNoteFilter"; }
};

// The program text the ChemNote and SMD writers name as the file's creator.
std::string CTProgramText();
