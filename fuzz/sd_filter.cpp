// The SD filter over arbitrary text: every readable record into the document's model as a labelled group
// with its data items, the others skipped; a model of a few hundred atoms at most is written again (the
// writing of larger ones took more than the reading). The model import is the plain one of the tests (no 3D
// building), so that the run exercises the filter and the record reader.
#include <cstdint>
#include <string>

#include "compat/ui/HeadlessBackend.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/filters/SDFilter.h"
#include "forcefield/perception/ModelCoreMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "platform/FileIO.h"
#include "tests/support/PlainMoleculeImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool wired = (InstallFormatCoreHooks(), InstallModelCoreMoleculeBuilder(), true);
    (void)wired;
    static plainimport::Scope import;
    static SDFilter filter;
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 0;
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    io.GetStorage()->name = "fuzz.sdf";
    ViewableModel& model = *document.GetModelHolder().model;
    if (filter.ReadModel(model, *io.GetStorage(), nullptr) == 0 && model.GetNumAtoms() <= 300) {
        std::string bytes;
        WriteDocumentToString(document, filter, bytes);
    }
    document.Close();
    compat::ui::Headless().Reset(); // the messages about records left out
    return 0;
}
