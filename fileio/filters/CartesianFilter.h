// Cartesian coordinate text: a count line (optionally with a crystal cell), one line per atom with its
// symbol, serial number, x, y, z, atom-type number and connections, and optionally further frames of
// coordinates. Two registered variants, "Cart Coords 1" and "Cart Coords 2", differ in their registration
// and in the atom-type table that translates the type numbers.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/HVWFilter.h"

class CartesianFilter : public HVWFilter {
public:
    // `variant` is the item of the atom-type table's name in the support-table list (2 or 3).
    explicit CartesianFilter(int variant);

    bool CanRead() const override { return true; }
    // 0, or a read error naming the atom, the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    // 0, the stored error of a model this layout cannot hold (duplicate serial numbers, an atom with more
    // than 12 bonds), or the first write error.
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    ErrCode BeginWrite(ModelFileRecord& record) override;
    int GetOptionsDialogId(bool) const override { return 1168; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    // "Save All Frames" is enabled only when the panel is shown for saving.
    void InitOptionControls(compat::ui::Dialog& dialog, bool forRead) override;
    const char* GetClassName() const override { return variant_ == 2 ? "Cart1Filter" : "Cart2Filter"; }

    // The name of this variant's atom-type table.
    std::u16string TableName() const;

    // The options (0 or 1). The connection radio group: exactly one of the first three is meant to be on.
    std::int32_t connBySerialNumber = 1; // "Conn By SN": connections name serial numbers
    std::int32_t connByPosition = 0;     // "Conn By Position": connections name 1-based positions
    std::int32_t connMissing = 0;        // "Conn Missing": no connections; bonds from distances
    std::int32_t expectSerialNumber = 1; // "SN"
    std::int32_t expectTypeNumber = 1;   // "Text Number"
    std::int32_t saveAllFrames = 0;      // "All Frames"

private:
    ErrCode ReadFrames(ModelFileRecord& record, class RecordTextLines& lines);
    ErrCode ReadFrameLine(ModelFileRecord& record, RecordTextLines& lines, std::int32_t frame,
                          std::int32_t atom);

    int variant_;
};

class Cart1Filter : public CartesianFilter {
public:
    Cart1Filter();
};

class Cart2Filter : public CartesianFilter {
public:
    Cart2Filter();
};
