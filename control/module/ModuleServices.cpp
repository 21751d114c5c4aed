#include "control/module/ModuleServices.h"

#include "control/automation/SurfaceAccess.h"

#include "chemcore/objects/mkMolecule.h"
#include "control/module/CoreStartup.h"
#include "conversions/KrvDocumentBuilder.h"
#include "conversions/ModelToPLX.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/VrtFilter.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/filters/ISISFilter.h"
#include "fileio/filters/PLFilter.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "surfaces/PointerUtilities.h"
#include "surfaces/SurfaceServices.h"

void InstallModuleServices() {
    // Each step installs only what is missing, so a second start-up changes nothing.
    InstallCoreServices();
    // The exchange conversions: documents read by any structure reader become core molecules, the model's
    // file record becomes an exchange document for the exchange-format writers, and the atom-type
    // definitions drawn as an exchange document are read through the structure import.
    SetPLXMoleculeReader(&CoreMoleculeFromPLX);
    SetRecordPLXDocumentBuilder(&PLXDocumentFromModel);
    SetLegacyDrawingImportReader(&ImportLegacyDrawing);
    // The ISIS sketches: both forms are read through the structure import and written by the sketch filters.
    SetSketchTextImportReader(&ImportSketchText);
    SetSketchBinaryImportReader(&ImportSketchBinary);
    SetSketchWriter(&WriteSketchOfDocument);
    SetLCEDrawingConversions(LCEDrawingConversions{
        [](std::istream& in) -> std::unique_ptr<PLXDocument> {
            PLXDocumentHolder holder;
            std::string error;
            if (ImportStructure(in, "text/xml", {}, holder, kImportNoFitting, &error).empty()) return nullptr;
            return holder.Release();
        },
        [](PLXDocument& document) {
            return std::unique_ptr<mkMolecule>(ReadMoleculeFromPLX(
                document, nullptr, nullptr, kPLXToMolRejectUntranslatable, nullptr, kmkErrDest_Report));
        }});
    // Every model's own surfaces, and the automation's list of them.
    InstallSurfaceServices();
    InstallModelSurfaceLister();
    // Frames stored with a model file are kept only for a window whose title bar would be on this screen.
    SetSavedWindowOnScreenTest([](const HVWRect& r) {
        return IsTitleBarOnScreen(PortRect{r.top, r.left, r.bottom, r.right});
    });
}
