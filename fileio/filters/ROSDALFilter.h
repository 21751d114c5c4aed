// ROSDAL linear notation, written only: the bonds as chains of numbered atoms on one line, each atom's
// element (carbon left out) and charge at its first mention, ended by ".@".
#pragma once

#include "fileio/HVWFilter.h"

class ROSDALFilter : public HVWFilter {
public:
    ROSDALFilter();

    bool CanWrite() const override { return true; }
    // 0, or the first write error (".@" is then not written).
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in output order, lone pairs left out; positions, charges, symbols, bonds and serial numbers.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "ROSDALFilter"; }
};
