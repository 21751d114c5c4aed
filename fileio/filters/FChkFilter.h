// Gaussian formatted checkpoint files, read only: the molecule from the atom sections, then a calculation
// result that keeps the file's text and reads its orbitals from it.
#pragma once

#include "fileio/HVWFilter.h"

class FChkFilter : public HVWFilter {
public:
    FChkFilter();

    bool CanRead() const override { return true; }
    // The atoms: 0, a stream error, the end-of-data error, or 1000 with a read error naming the atom or the
    // count, the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // The molecule, then the result named by the file's method and basis, appended and made current: the
    // same from a file as from data that came without one.
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    const char* GetClassName() const override { return "FChkFilter"; }
};
