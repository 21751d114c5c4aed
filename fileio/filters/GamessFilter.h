// GAMESS input: the Cartesian "$DATA" group (title, point group, one line per atom with its nuclear charge
// and coordinates in Angstrom) read into atoms, and written as a minimal "$DATA" group.
#pragma once

#include "fileio/HVWFilter.h"

class GamessFilter : public HVWFilter {
public:
    GamessFilter();

    bool CanRead() const override { return true; }
    // 0; the end-of-data error when "$DATA" or its "$END" is missing; a read error naming the atom, the
    // field and the line for a number that cannot be read; or a stream error.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in output order; coordinates and charges.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "GamessFilter"; }
};
