#include "fileio/filters/PDBFilter.h"

#include <fstream>
#include <sstream>

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/PDBWriter.h"
#include "fileio/macromol/VrxToMacroMol.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioChainManager.h"
#include "model/objects/Atom.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxModelConversion.h"

namespace {

constexpr ErrCode kErrPDBRead = 9987;

ErrCode ReadFailure(const std::string& message) { return SetErrorText(kErrPDBRead, message), kErrPDBRead; }

} // namespace

PDBFilter::PDBFilter() {
    SetNameId(28);
    AddMacType(MakeFourCC("TEXT"));
    AddMacType(MakeFourCC("PDBk"));
    AddExtensionId(36);
    AddExtensionId(37);
    AddMimeTypeId(17);
    AddMimeTypeId(18);
}

ErrCode PDBFilter::OpenFile(HVWDocument& document, HVWFileInfo& file) {
    const std::u16string path = file.GetFullPath();
    // Binary: the reader takes LF, CR and CR LF line ends itself.
    std::ifstream input(compat::text::ToUtf8(path), std::ios::binary);
    if (!input) return ReadFailure("Cannot open the file");
    MacroMolImport import(input, "chemical/x-pdb", autoBondProximate != 0, onlyFirstModel != 0);
    VrxDocument* vrx = import.GetDocument();
    if (!vrx) {
        // The file's name and the reader's line and reason.
        const std::string name = compat::text::ToUtf8(file.GetFileName());
        return ReadFailure(import.errorText.empty() ? name + ": no atoms or header records were found"
                                                    : name + ": " + import.errorText);
    }
    ViewableModel* model = nullptr;
    if (ErrCode err = EnsureDocumentModel(document, model)) return err;
    if (!ConvertVrxToModel(*vrx, *model)) return ReadFailure("The file holds no model");
    BioChainManager* chains = model->GetBioChainManager();
    if (chains && import.IsMacromolecule() && import.ChainBuildingRequested()) chains->BuildBiopolymers();
    const bool hasChains = chains && !chains->GetChains().empty();
    // A structure without biopolymer chains is a small molecule: asked to type atoms, the bond orders come
    // from the bond lengths and every atom is typed by the model's own perception.
    if (!hasChains) return TypeModelByPerception(*model, computeAtomTypes != 0, computeAtomTypes != 0);
    if (computeAtomTypes) {
        // A typing failure leaves the read standing: the steps after it still run.
        ReportStatus(u"Detecting %APP% Atom Types ...");
        if (model->TypeAtomsFrom(0) != 0)
            ReportStatus(u"The atom types could not be assigned; the atoms keep the types read.");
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
    model->GetDisplaySettings().hydrogenAtomDisplay = import.IsMacromolecule() ? 1 : 2;
    model->GetDisplaySettings().hydrogenBondDisplay = 1;
    return 0;
}

bool WriteModelAsPDB(ViewableModel& model, std::string& text) {
    ReportStatus(u"Analyze data hierarchy ...");
    std::unique_ptr<VrxDocument> vrx = ConvertModelToVrx(model);
    ReportStatus(u"Build PDB data structure ...");
    VrxToMacroMol converter(vrx.get());
    if (!converter.GetResult()) return false;
    ReportStatus(u"Write file ...");
    std::ostringstream out;
    PDBWriter(out).Write(*converter.GetResult());
    text = out.str();
    return true;
}

ErrCode PDBFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return 1;
    std::string text;
    if (!WriteModelAsPDB(*model, text)) return 1;
    return SaveBytesToFile(file, ToCRLF(text));
}
