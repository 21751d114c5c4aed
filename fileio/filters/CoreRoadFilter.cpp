#include "fileio/filters/CoreRoadFilter.h"

#include <exception>
#include <map>
#include <memory>

#include "chemcore/objects/mkMolecule.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "platform/Alerts.h"
#include "platform/StorageRecord.h"

namespace {

// How many of the model's molecules (fragments with an atom other than hydrogen that the writers take) are
// hidden as a whole, and how many there are.
std::pair<std::size_t, std::size_t> HiddenMolecules(ViewableModel& model) {
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->UpdateFragments();
    std::map<const ModelFragment*, bool> shown;
    const GetMkMolAtomF writable(&model, false, false, false);
    for (Atom* atom : model.GetAtoms()) {
        if (!writable.Test(atom)) continue;
        bool& any = shown[atom->GetFragment()];
        any = any || model.IsAtomVisible(atom);
    }
    std::size_t hidden = 0;
    for (const auto& [fragment, any] : shown)
        hidden += any ? 0 : 1;
    return {hidden, shown.size()};
}

} // namespace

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
    if (ErrCode err = stream.Flush()) return err;
    // What is hidden is not written; whole molecules left out that way (the records of an SD file after the
    // first, say) are named, so that a save of part of the model does not pass for a save of all of it.
    if (const auto [hidden, all] = HiddenMolecules(model); hidden > 0)
        ShowErrorMessage(
            compat::text::Widen(
                std::string("written as ") + formatName + ", the model gives only what it shows: " +
                std::to_string(hidden) + " of its " + std::to_string(all) +
                (hidden == 1 ? " molecules is hidden and was" : " molecules are hidden and were") +
                " left out (an SD file holds them all)"),
            compat::ui::MB_ICONEXCLAMATION);
    return 0;
}

CoreTextRenderer CoreWriterForm(std::string (vrtMkmolWrite::*form)() const) {
    return [form](const mkMolecule& molecule, std::string& reason) {
        const vrtMkmolWrite writer(&molecule, false);
        std::string text = (writer.*form)();
        reason = writer.GetLastError();
        return text;
    };
}
