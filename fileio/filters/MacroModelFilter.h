// MacroModel structure text: a header with the atom count and title, then one line per atom with its
// MacroModel type number, six connection fields (atom and bond order) and coordinates. Type numbers
// translate through the "MacroModel.xml" table.
#pragma once

#include "fileio/HVWFilter.h"

class MacroModelFilter : public HVWFilter {
public:
    MacroModelFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom, the field and the
    // line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    // 0, the stored error of a model the layout cannot hold (an atom of more than six bonds, an atom too far
    // out), or the first write error.
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in serial order; positions, bond orders and the format's type texts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "MacroModelFilter"; }
};
