// An XML model document read into a model through the XML model filter and written back: a read either
// fails and leaves the model as it was, or gives atoms that all stand in groups with bonds between them, and
// the written document reads again to as many atoms and bonds.
#include <cstdint>
#include <string>

#include "fileio/filters/VrxMLFilter.h"
#include "forcefield/perception/ModelPerceptionService.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FileIO.h"
#include "surfaces/SurfaceServices.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxMLWriter.h"
#include "xmlmodel/VrxModelConversion.h"

namespace {

ErrCode Read(VrxMLFilter& filter, ViewableModel& model, const std::string& bytes) {
    HVWMemIO io;
    io.BeginRead(bytes);
    return filter.ReadModel(model, *io.GetStorage(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        InstallCorePerceptionBridge();
        InstallSurfaceServices(); // the model's surfaces take the document's meshes, as in the control
        return true;
    }();
    (void)installed;
    VrxMLFilter filter;
    ViewableModel model;
    if (Read(filter, model, std::string(reinterpret_cast<const char*>(data), size)) != 0) {
        if (model.GetNumAtoms() != 0 || model.GetNumBonds() != 0) __builtin_trap();
        return 0;
    }
    for (const Atom* atom : model.GetAtoms())
        if (!atom->GetParent()) __builtin_trap();
    for (std::int32_t i = 0; i < model.GetNumBonds(); ++i) {
        const Bond* bond = model.GetBond(i);
        if (bond->GetAtom1() == bond->GetAtom2()) __builtin_trap();
        for (const Atom* end : {bond->GetAtom1(), bond->GetAtom2()})
            if (end->GetIndex() < 0 || end->GetIndex() >= model.GetNumAtoms() ||
                model.GetAtom(end->GetIndex()) != end)
                __builtin_trap();
    }
    const std::string text = VrxMLDocumentText(*ConvertModelToVrx(model));
    ViewableModel again;
    if (Read(filter, again, text) != 0) __builtin_trap();
    if (again.GetNumAtoms() != model.GetNumAtoms() || again.GetNumBonds() != model.GetNumBonds())
        __builtin_trap();
    return 0;
}
