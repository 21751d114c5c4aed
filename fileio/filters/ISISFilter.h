// The ISIS sketch in its binary form (ISISSKCFilter) and its transportable text (ISISTGFFilter). Reading goes
// through the chemistry core; writing builds the exchange document of the file record (as the exchange
// format's filters do, visible hydrogens kept) and serialises it as a sketch through the sketch formats,
// which register their writer here.
#pragma once

#include <string>

#include "fileio/HVWFilter.h"

class PLXDocument;

// The sketch of an exchange document: kind 1 the binary sketch, 2 the transportable text.
using SketchWriter = std::string (*)(const PLXDocument& document, int kind);
void SetSketchWriter(SketchWriter writer);

class ISISFilter : public HVWFilter {
public:
    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode BeginWrite(ModelFileRecord& record) override;
    virtual int GetSketchKind() const = 0;

protected:
    ISISFilter() = default;
};

class ISISSKCFilter : public ISISFilter {
public:
    ISISSKCFilter();
    int GetSketchKind() const override { return 1; }
    const char* GetClassName() const override { return "ISISSKCFilter"; }
};

class ISISTGFFilter : public ISISFilter {
public:
    ISISTGFFilter();
    int GetSketchKind() const override { return 2; }
    const char* GetClassName() const override { return "ISISTGFFilter"; }
};
