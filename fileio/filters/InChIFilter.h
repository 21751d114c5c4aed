// InChI: read through the chemistry core (every structure format with TryAllFormats, else InChI alone) and
// built in 3D like a SMILES; written from the model's core molecule (its hydrogens included, so that
// stereocentres that bear one keep their configuration).
#pragma once

#include "fileio/HVWFilter.h"

class InChIFilter : public HVWFilter {
public:
    InChIFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;

    bool CanWrite() const override { return true; }
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "InChIFilter"; }
};
