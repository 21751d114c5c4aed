/*
 * Ties four integer reading options to their stored values and check boxes through one table,
 * which both the settings load and the dialog exchange walk, so a new row serves both. Preparing a
 * record for writing is separate and uses none of the options.
 */
#include "fileio/filters/CIFOrPDBFilter.h"

#include "compat/ui/Dialog.h"
#include "model/records/ModelFileRecord.h"
#include "platform/RegistryTool.h"

namespace {

struct OptionSlot {
    const char16_t* valueName;
    int checkBox;
    std::int32_t CIFOrPDBFilter::*member;
};

// The value names are the lookup keys in the settings: respelling one would leave choices stored
// under it unfound.
constexpr OptionSlot kOptions[] = {
    {u"Auto Bond Proximate", 1167, &CIFOrPDBFilter::autoBondProximate},
    {u"Compute Atome Type", 1168, &CIFOrPDBFilter::computeAtomTypes},
    {u"Recitity", 1169, &CIFOrPDBFilter::rectify},
    {u"Only First Model", 1170, &CIFOrPDBFilter::onlyFirstModel},
};

} // namespace

void CIFOrPDBFilter::SerializeOptions(RegistryTool& store, bool load) {
    if (!load) return;
    for (const OptionSlot& o : kOptions) {
        std::uint32_t raw = 0;
        // A failed query leaves the member as it was, 0 in a new filter. A stored 5 stays 5 and
        // shows as a checked box.
        if (store.QueryDWord(o.valueName, raw)) this->*o.member = static_cast<std::int32_t>(raw);
    }
}

void CIFOrPDBFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    for (const OptionSlot& o : kOptions) {
        compat::ui::Control* box = exchange.dialog.FindControl(o.checkBox);
        if (!box) continue;
        if (exchange.saveAndValidate)
            this->*o.member = box->checked ? 1 : 0;
        else
            box->checked = this->*o.member != 0;
    }
}

// Must run before the record is filled, since resizing also cuts a longer column to one element.
ErrCode CIFOrPDBFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 4; // the model's atom order
    record.keepLonePairs = 0;
    // One element in a column asks the fill for that column.
    record.positions.resize(1);
    record.charges.resize(1);
    record.symbols.resize(1);
    record.atomNames.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.serialNumbers.resize(1);
    record.residueNameList.resize(1);
    record.atomResidueNames.resize(1);
    record.atomResidueNumbers.resize(1);
    record.atomChainNames.resize(1);
    record.atomBackboneFlags.resize(1);
    return 0;
}
