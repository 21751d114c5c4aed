// Maestro structure files: read through the macromolecule import and the XML model conversion, every model of
// the file, the atoms then typed; written by converting the model to an XML model document, the document to
// a macromolecule tree and the tree to Maestro text. No options.
#pragma once

#include <string>

#include "fileio/HVWFilter.h"

class MaestroFilter : public HVWFilter {
public:
    MaestroFilter();

    bool CanRead() const override { return true; }
    bool CanWrite() const override { return true; }
    // The file's or the data's text (a file opens through the base operation): 0, or the stored error (code
    // 9987) with the reader's line and reason; the model is not changed on failure.
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    // The file read through OpenStream, opened for the read when the caller did not open it.
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override;
    // The file's text into the stream, so that the control's data export gives Maestro text; 1 when there is
    // nothing to write.
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    // 0 when written; 1 when there is nothing to write or the file cannot be created; the storage's error
    // when a write or the close fails (the target is then left as it was).
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "MaestroFilter"; }
};

// The Maestro text of a model (CR LF line ends, as the filter saves it); 0, or 1 when the model gives no
// macromolecule.
ErrCode WriteModelAsMaestro(ViewableModel& model, std::string& text);
