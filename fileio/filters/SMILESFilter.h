// SMILES: read through the chemistry core (every structure format with TryAllFormats, else SMILES alone),
// written from the model's core molecule without hydrogens.
#pragma once

#include "fileio/HVWFilter.h"

class SMILESFilter : public HVWFilter {
public:
    SMILESFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    // A plain read into the document's model: no message on failure and no after-reading steps, so that a
    // failed attempt of the paste stays silent.
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "SMILESFilter"; }
};
