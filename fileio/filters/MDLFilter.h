// The MDL molfile: variant 1 "MDL MolFile" (V2000) and variant 2 "MDL MolFile 3000" (V3000). Read through
// the chemistry core (any structure format with TryAllFormats, else as a molfile), written from the model's
// core molecule with its hydrogens.
#pragma once

#include "fileio/HVWFilter.h"

class MDLFilter : public HVWFilter {
public:
    explicit MDLFilter(int variant);

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    const char* GetClassName() const override { return variant_ == 2 ? "MDLFilter(2)" : "MDLFilter(1)"; }
    int GetVariant() const { return variant_; }

private:
    int variant_;
};
