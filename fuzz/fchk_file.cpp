// The formatted-checkpoint reader of calculation results: the input is a checkpoint text, read in file order
// and, against a small model, in the model's output order, then stored and read back through the model
// record store.
#include <cstdint>
#include <string>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/ESCalcResults.h"
#include "platform/FileIO.h"

namespace {

class FuzzModel : public ViewableModel {
public:
    FuzzModel() {
        for (const char* symbol : {"O", "H", "H"}) {
            Atom* atom = new Atom();
            atom->SetSymbol(symbol);
            AddAtom(atom);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    FuzzModel model;
    for (bool fileOrder : {true, false}) {
        HVWMemIO io;
        io.BeginRead(text);
        ESCalcResults result(&model);
        result.ReadCheckpoint(*io.GetStorage(), fileOrder);
        result.ComputeSurfaceBox();
        result.FitToModelAtoms();
    }
    ESCalcResults stored(&model);
    stored.sourceKind = ESCalcResults::kSourceCheckpoint;
    stored.checkpointStore.Reset(text);
    HVWMemIO out;
    out.BeginWrite();
    if (stored.Write(*out.GetStorage(), true) == 0) {
        HVWMemIO in;
        in.BeginRead(out.buffer);
        ESCalcResults back(&model);
        back.Read(*in.GetStorage());
    }
    return 0;
}
