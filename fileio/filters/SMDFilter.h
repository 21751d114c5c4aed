// The SMD file: read through the chemistry core, written from the file record through the
// connection-table document, with the program text as its comment.
#pragma once

#include "fileio/HVWFilter.h"

class SMDFilter : public HVWFilter {
public:
    SMDFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // Atoms by serial number, lone pairs left out; the connection-table columns.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "SMDFilter"; }
};
