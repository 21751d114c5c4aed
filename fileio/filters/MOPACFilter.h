// MOPAC input: keyword, title and comment lines, then a geometry as a z-matrix or in Cartesian coordinates
// (each value followed by its optimisation flag), optionally several geometries in a row as frames. Written
// as a z-matrix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/HVWFilter.h"

class RecordTextLines;

class MOPACFilter : public HVWFilter {
public:
    MOPACFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom, field and line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Z-matrix entries chosen by the fill in output order, lone pairs left out, two frames with the frames
    // option; internal coordinates, symbols and serial numbers.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    int GetOptionsDialogId(bool) const override { return 755; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    // The check box reads "Expect Multiple Frames" for reading and "Save All Frames" for saving.
    void InitOptionControls(compat::ui::Dialog& dialog, bool forRead) override;
    const char* GetClassName() const override { return "MOPACFilter"; }

    // "Save All Frames": reading expects several geometries in a row, writing writes every frame.
    std::int32_t multipleFrames = 0;

private:
    ErrCode ReadLaterFrames(ModelFileRecord& record, RecordTextLines& lines, bool cartesian);
};

// The symbol of a MOPAC atom label: "0" for the end marker "0"; an atomic number of 1 to 107 by MOPAC's
// element table (99 the dummy "Du", 103 to 106 the point charges "++", "+", "--", "-", 107 "Tv"), empty for
// another number; otherwise the label's first letter, with a second letter unless the label is one character
// long or goes on with a digit ("Xx" is the dummy "Du"). A bracketed integer after the label is passed over.
// 0, or the read error of a bracket without an integer.
ErrCode ParseMopacAtomSymbol(const char*& cursor, const char* end, std::string& symbol,
                             std::int32_t atomNumber, RecordTextLines& lines);
