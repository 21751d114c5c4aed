// The older SYBYL MOL text: a counted block of fixed-column atom lines, a counted block of bond lines and a
// third counted block that is passed over. Atom types travel as four-column type texts, translated through
// the "SYBYL Mol.xml" table.
#pragma once

#include "fileio/HVWFilter.h"

class SYBYLMolFilter : public HVWFilter {
public:
    SYBYLMolFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom, bond or block,
    // the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in serial order, lone pairs left out; positions, bond orders by bond type, symbols, serial
    // numbers and the format's type texts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "SYBYLMolFilter"; }
};
