// Alchemy structure text: a count line, one fixed-column line per atom with its Alchemy atom type and
// coordinates, one line per bond with its bond type word, and optional trailing text kept as the model's
// comment. Atom types translate through the "Alchemy.xml" table.
#pragma once

#include "fileio/HVWFilter.h"

class AlchemyFilter : public HVWFilter {
public:
    AlchemyFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom or bond, the field
    // and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    // 0, the stored error of an atom too far out for the coordinate fields, or the first write error.
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in serial order, lone pairs left out; positions, bond orders with their delocalised flags,
    // serial numbers, symbols and the format's type texts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "AlchemyFilter"; }
};
