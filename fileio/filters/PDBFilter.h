// Protein Data Bank files: read through the macromolecule import and the XML model conversion, then the
// options (atom typing, hydrogens) and the display defaults for proteins; written by converting the model to
// an XML model document, the document to a macromolecule tree and the tree to PDB text. Files only.
#pragma once

#include "fileio/filters/CIFOrPDBFilter.h"

class PDBFilter : public CIFOrPDBFilter {
public:
    PDBFilter();

    // 0, or 9987 with the reason stored (the file cannot be opened, or the reader's line and reason); the
    // model is not changed on failure.
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override;
    ErrCode WriteRecord(ModelFileRecord&, HVWStorageRecord&) override { return 1; }
    ErrCode WriteDocumentDefault(HVWDocument&, HVWStorageRecord&) override { return 1; }
    // 0 when written; 1 when there is nothing to write or the file cannot be created; the storage's error when
    // a write or the close fails (the target is then left as it was).
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "PDBFilter"; }
};

// The PDB text of a model (LF line ends); false when the model gives no macromolecule.
bool WriteModelAsPDB(ViewableModel& model, std::string& text);
