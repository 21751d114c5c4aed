#include "fileio/filters/CoreRoadFilter.h"

#include <exception>
#include <memory>

#include "chemcore/objects/mkMolecule.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "model/containers/ViewableModel.h"
#include "platform/StorageRecord.h"

ErrCode WriteModelThroughCore(ViewableModel& model, HVWStorageRecord& stream, bool keepHydrogens,
                              const char* formatName, const CoreTextRenderer& render) {
    const std::string failed = std::string("the model cannot be written as ") + formatName + ": ";
    std::unique_ptr<mkMolecule> molecule;
    std::string text, reason;
    try {
        molecule.reset(model.MakeCoreMolecule(nullptr, keepHydrogens, true));
        if (!molecule) return SetErrorText(kErrCodeCustomMessage, failed + "no core molecule was made");
        text = render(*molecule, reason);
    } catch (const std::exception& e) {
        return SetErrorText(kErrCodeCustomMessage, failed + e.what());
    }
    // A structure with atoms never gives an empty file: that would look like a save that worked.
    if (text.empty() && molecule->GetNA() > 0)
        return SetErrorText(kErrCodeCustomMessage,
                            failed + (reason.empty() ? std::string("the writer gave no text") : reason));
    if (ErrCode err = WriteStringBytes(stream, text)) return err;
    return stream.Flush();
}

CoreTextRenderer CoreWriterForm(std::string (vrtMkmolWrite::*form)() const) {
    return [form](const mkMolecule& molecule, std::string& reason) {
        const vrtMkmolWrite writer(&molecule, false);
        std::string text = (writer.*form)();
        reason = writer.GetLastError();
        return text;
    };
}
