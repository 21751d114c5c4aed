/*
 * Connects Maestro text to the macromolecule code shared with the PDB filter. Reading runs from
 * OpenFile through OpenMacroMolFile back into OpenStream, where the import builds the model before
 * its atoms are typed. Both ways of saving go through WriteModelAsMaestro, which builds the whole
 * text in memory, so a failed conversion leaves the stream or file untouched.
 */
#include "fileio/filters/MaestroFilter.h"

#include <memory>

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/MaestroWriter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

MaestroFilter::MaestroFilter() {
    Register(FilterRowOf<MaestroFilter>());
}

ErrCode MaestroFilter::OpenFile(HVWDocument& document, HVWFileInfo& file) {
    return OpenMacroMolFile(*this, document, file);
}

ErrCode MaestroFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    // The import is kept here past the model's making because its notes are shown last; model is
    // set once the read has returned 0.
    std::unique_ptr<MacroMolImport> import;
    ViewableModel* model = nullptr;
    // Every model of the file, without proximity bonding: the file lists its bonds.
    if (ErrCode err = ReadMacroMolStream(document, stream, "chemical/x-schrodinger-maestro", false, false,
                                         import, model))
        return err;
    // Typing waits until the conversion has put the atoms and bonds in the model.
    model->AssignAtomTypes();
    ShowMacroMolNotes(stream.name, import->GetNotes());
    return 0;
}

ErrCode WriteModelAsMaestro(ViewableModel& model, std::string& text) {
    if (ErrCode err = WriteModelAsMacroMolText(model, text,
                                               [](ExMacroMol& tree, std::ostream& out, std::string& error) {
                                                   // The writer's result is only true or false, so a
                                                   // fixed reason is supplied to complete the stored
                                                   // error message.
                                                   if (MaestroWriter(out).Write(tree)) return true;
                                                   error = "the text could not be written";
                                                   return false;
                                               }))
        return err;
    // Line ends are converted here, so callers must not convert them again; the PDB filter leaves
    // that step to its callers.
    text = ToCRLF(text);
    return 0;
}

ErrCode MaestroFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    ViewableModel* model = document.GetModelHolder().model;
    std::string text;
    if (!model) return 1;
    if (ErrCode err = WriteModelAsMaestro(*model, text)) return err;
    if (ErrCode err = WriteStringBytes(stream, text)) return err;
    return stream.Flush();
}

// The name file and table file go unused, as no type table takes part in this conversion.
ErrCode MaestroFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                                 std::u16string_view) {
    ViewableModel* model = document.GetModelHolder().model;
    std::string text;
    if (!model) return 1;
    if (ErrCode err = WriteModelAsMaestro(*model, text)) return err;
    return SaveBytesToFile(file, text);
}
