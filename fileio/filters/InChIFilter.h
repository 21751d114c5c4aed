// InChI: written from the model's core molecule (its hydrogens included, so that stereocentres that bear one
// keep their configuration); not read.
#pragma once

#include "fileio/HVWFilter.h"

class InChIFilter : public HVWFilter {
public:
    InChIFilter();

    bool CanWrite() const override { return true; }
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "InChIFilter"; }
};
