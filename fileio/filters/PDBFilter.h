// Protein Data Bank files: read through the macromolecule import and the XML model conversion, then the
// options (atom typing, hydrogens) and the display defaults for proteins; written by converting the model to
// an XML model document, the document to a macromolecule tree and the tree to PDB text, to a file or to the
// control's data export.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fileio/filters/CIFOrPDBFilter.h"

class PDBFilter : public CIFOrPDBFilter {
public:
    PDBFilter();

    // The file's or the data's text (every road reaches here: a file opens through the base operation), read
    // into the document's model: 0, or the stored error (code 9987) with the reader's line and reason; the
    // model is not changed on failure.
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    // The file read through OpenStream; a file the caller did not open is opened for the read (the stored
    // error "Cannot open the file" when it cannot be).
    ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) override;
    ErrCode WriteRecord(ModelFileRecord&, HVWStorageRecord&) override { return 1; }
    // The text a save writes (CR LF line ends) into the stream: 0, 1 without a model, or the stored error.
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    // 0 when written; 1 when there is nothing to write or the file cannot be created; the stored error when a
    // coordinate does not fit the format's columns; the storage's error when a write or the close fails (the
    // target is then left as it was in every failure).
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "PDBFilter"; }
};

class MacroMolImport;
class ExMacroMol;

// The read road shared by the macromolecule filters: the rest of the stream imported with the reader of the
// MIME type and converted into the document's model (made when the document has none), biopolymer chains
// built when the import says so. 0, or the stored error (code 9987) with the reason (the reader's line and
// reason, a conversion that fails; the control shows it after the stream's name); the model is left as it
// was on failure.
ErrCode ReadMacroMolStream(HVWDocument& document, HVWStorageRecord& stream, const char* mimeType,
                           bool bondProximate, bool onlyFirstModel, std::unique_ptr<MacroMolImport>& import,
                           ViewableModel*& model);

// A macromolecule filter's OpenFile: the file's bytes to the filter's OpenStream, the file opened for the
// read when its caller did not open it.
ErrCode OpenMacroMolFile(HVWFilter& filter, HVWDocument& document, HVWFileInfo& file);

// The reader's notes and what the filter left undone after a read that succeeded, in a warning box naming the
// file; nothing when there are none.
void ShowMacroMolNotes(const std::string& name, const std::vector<std::string>& notes);

// Writes the tree to the stream; false with the reason in `error` when the tree cannot be written soundly.
using MacroMolTextWriter = bool (*)(ExMacroMol& tree, std::ostream& out, std::string& error);

// The text of a model through the macromolecule tree and a writer (LF line ends). 0; 1 when the model gives
// no macromolecule; the stored error naming the reason when the writer refuses the tree.
ErrCode WriteModelAsMacroMolText(ViewableModel& model, std::string& text, MacroMolTextWriter write);

// The PDB text of a model (LF line ends), as WriteModelAsMacroMolText.
ErrCode WriteModelAsPDB(ViewableModel& model, std::string& text);
