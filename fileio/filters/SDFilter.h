// MDL SD files: many molecules in one file, each with named data items. Reading makes one group per record,
// labelled M001, M002 ... after the highest "M" label the model already has, named by the record's MOLNAME
// item (else by its molfile's title) and carrying its data items as typed named values; only the first
// record is shown. Writing makes one
// record per molecule group (or per group of the export list) in label order, its named values as items.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "fileio/HVWFilter.h"

class ModelGroup;

class SDFilter : public HVWFilter {
public:
    SDFilter();

    bool CanRead() const override { return true; }
    // 0 when at least one record was read, 1 otherwise. Records whose molfile cannot be read are skipped
    // up to their "$$$$" line; the reading goes on and a message names every record left out.
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    // The records into memory, then their bytes (LF line ends) to the storage.
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    // The records to the file's path with CR LF line ends, through a new file beside it that replaces it
    // only when complete; 1 when the file cannot be opened.
    ErrCode SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                               std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "SDFilter"; }

    // Writes the SD text of the document's model. A group whose molecule the molfile writer cannot render
    // is left out, and a message names it; the other groups are written.
    ErrCode WriteRecords(HVWDocument& document, std::ostream& out);

    // The groups that a save writes instead of every molecule group, when not empty (not owned).
    std::vector<ModelGroup*> exportList;
};

// The text with CR LF in place of every LF, as a text-mode file stores it.
std::string ToCRLF(const std::string& text);

// True when a's label sorts before b's, byte by byte as unsigned characters, a proper prefix first.
bool CompareGroupsByLabel(const ModelGroup* a, const ModelGroup* b);
