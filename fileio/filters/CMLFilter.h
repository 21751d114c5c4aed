// Chemical Markup Language: read through the chemistry core, written from the model's core molecule with
// its hydrogens.
#pragma once

#include "fileio/HVWFilter.h"

class CMLFilter : public HVWFilter {
public:
    CMLFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "CMLFilter"; }
};
