#include "fileio/filters/PDBFilter.h"

#include <exception>
#include <fstream>
#include <sstream>

#include <malloc.h>

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/ModelBuildGuard.h"
#include "fileio/filters/RecordText.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/PDBWriter.h"
#include "fileio/macromol/VrxToMacroMol.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "platform/FileIO.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxModelConversion.h"

namespace {

constexpr ErrCode kErrPDBRead = 9987;

// The reason is stored under the filter's code 9987 and the stored error is returned, so that the control
// shows the reason (a bare 9987 would show only the generic text).
ErrCode ReadFailure(const std::string& message) {
    return SetErrorText(kErrPDBRead, message);
}

} // namespace

PDBFilter::PDBFilter() {
    Register(FilterRowOf<PDBFilter>());
}

ErrCode ReadMacroMolStream(HVWDocument& document, HVWStorageRecord& stream, const char* mimeType,
                           bool bondProximate, bool onlyFirstModel, std::unique_ptr<MacroMolImport>& import,
                           ViewableModel*& model) {
    const std::string name = stream.name;
    // The whole text in memory, whichever road it came by (a file, a download in the cache folder, a
    // "data:" address or a Data put); the readers take LF, CR and CR LF line ends themselves.
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    if (size > 0x7FFFFFFF)
        return ReadFailure(ReadErrorText("the file is larger than 2 GB", {name, 0, std::nullopt}));
    std::string text;
    if (size > 0)
        if (ErrCode err = ReadBytes(stream, text, static_cast<std::uint32_t>(size))) return err;
    {
        // The text goes once the import has read it, before the model is built.
        std::istringstream input(std::move(text));
        import = std::make_unique<MacroMolImport>(input, mimeType, bondProximate, onlyFirstModel);
    }
    // The tree's and the text's freed heap goes back to the system before the model takes its memory.
    malloc_trim(0);
    if (!import->GetDocument()) {
        // The reader's reason at its place in the file.
        ReadPlace place = import->errorPlace;
        place.file = name;
        return ReadFailure(ReadErrorText(import->errorReason.empty() ? "no atoms or header records were found"
                                                                     : import->errorReason,
                                         place));
    }
    if (ErrCode err = EnsureDocumentModel(document, model)) return err;
    {
        ModelBuildGuard guard(*model);
        try {
            // The document goes as soon as its elements are in the model.
            if (!ConvertVrxToModel(import->TakeDocument(), *model))
                return ReadFailure("The file holds no model");
        } catch (const std::exception& e) {
            // The guard takes the atoms and bonds made out again; the groups they left empty go with them.
            if (ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy()) hierarchy->PruneMainGroup();
            return ReadFailure(e.what());
        }
        guard.Commit();
    }
    BioChainManager* chains = model->GetBioChainManager();
    if (chains && import->IsMacromolecule() && import->ChainBuildingRequested()) chains->BuildBiopolymers();
    return 0;
}

ErrCode OpenMacroMolFile(HVWFilter& filter, HVWDocument& document, HVWFileInfo& file) {
    // A file its caller did not open is opened here, for the read alone.
    const bool openHere = !file.IsOpen();
    if (openHere && file.Open(false) != 0)
        return ReadFailure(ReadErrorText("Cannot open the file",
                                         {compat::text::ToUtf8(file.GetFileName()), 0, std::nullopt}));
    ErrCode err = file.BeginRead();
    if (!err) err = filter.OpenStream(document, *file.GetStorage());
    file.EndIO();
    if (openHere) file.Close(false);
    return err;
}

ErrCode PDBFilter::OpenFile(HVWDocument& document, HVWFileInfo& file) {
    return OpenMacroMolFile(*this, document, file);
}

ErrCode PDBFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    std::unique_ptr<MacroMolImport> import;
    ViewableModel* model = nullptr;
    if (ErrCode err = ReadMacroMolStream(document, stream, "chemical/x-pdb", autoBondProximate != 0,
                                         onlyFirstModel != 0, import, model))
        return err;
    BioChainManager* chains = model->GetBioChainManager();
    const bool hasChains = chains && !chains->GetChains().empty();
    std::vector<std::string> notes = import->GetNotes();
    // A structure without biopolymer chains is a small molecule: asked to type atoms, the bond orders come
    // from the bond lengths and every atom is typed by the model's own perception.
    if (!hasChains) {
        const ErrCode err = TypeModelByPerception(*model, computeAtomTypes != 0, computeAtomTypes != 0);
        if (!err) ShowMacroMolNotes(stream.name, notes);
        return err;
    }
    if (computeAtomTypes) {
        // A typing failure leaves the read standing: the steps after it still run, and the user is told.
        ReportStatus(u"Detecting %APP% Atom Types ...");
        if (model->TypeAtomsFrom(0) != 0)
            notes.push_back("the atom types could not be assigned; the atoms keep the types the file gives");
    }
    if (rectify) {
        ReportStatus(u"Add Hydrogen ...");
        std::vector<Atom*> atoms(model->GetAtoms().begin(), model->GetAtoms().end());
        InternalCoordinateBuilder builder(*model);
        for (Atom* atom : atoms)
            if (atom->IsRealAtom()) builder.FillOpenValences(atom);
    }
    if (ModelDisplayProperties* display = model->GetDisplayProperties()) {
        display->displayMode = 6; // cartoons
        display->NotifyOwner();
    }
    model->GetDisplaySettings().hydrogenAtomDisplay = import->IsMacromolecule() ? 1 : 2;
    model->GetDisplaySettings().hydrogenBondDisplay = 1;
    ShowMacroMolNotes(stream.name, notes);
    return 0;
}

void ShowMacroMolNotes(const std::string& name, const std::vector<std::string>& notes) {
    ShowReadNotes("items", name, notes);
}

ErrCode WriteModelAsMacroMolText(ViewableModel& model, std::string& text, MacroMolTextWriter write) {
    ReportStatus(u"Analyze data hierarchy ...");
    std::unique_ptr<VrxDocument> vrx = ConvertModelToVrx(model);
    ReportStatus(u"Build PDB data structure ...");
    VrxToMacroMol converter(vrx.get());
    if (!converter.GetResult()) {
        ReportStatus(u"");
        return 1;
    }
    ReportStatus(u"Write file ...");
    std::ostringstream out;
    std::string error;
    const bool written = write(*converter.GetResult(), out, error);
    ReportStatus(u"");
    if (!written)
        return SetErrorText(kErrCodeCustomMessage,
                            "this model can not be saved in this format because " + error);
    text = out.str();
    return 0;
}

ErrCode WriteModelAsPDB(ViewableModel& model, std::string& text) {
    return WriteModelAsMacroMolText(model, text, [](ExMacroMol& tree, std::ostream& out, std::string& error) {
        PDBWriter writer(out);
        if (writer.Write(tree)) return true;
        error = writer.GetErrorText();
        return false;
    });
}

ErrCode PDBFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return 1;
    std::string text;
    if (ErrCode err = WriteModelAsPDB(*model, text)) return err;
    if (ErrCode err = WriteStringBytes(stream, ToCRLF(text))) return err;
    return stream.Flush();
}

ErrCode PDBFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return 1;
    std::string text;
    if (ErrCode err = WriteModelAsPDB(*model, text)) return err;
    return SaveBytesToFile(file, ToCRLF(text));
}
