// "Int Coords" text: a z-matrix that places each atom by a distance, an angle and a dihedral angle or a
// second bond angle to earlier atoms, then atom pairs that correct the bonds the z-matrix implies. Type
// numbers translate through the "Internal Coordinates.xml" table. Writing fills the z-matrix from the
// model's own internal coordinates or builds one by serial number, as the options choose.
#pragma once

#include <cstdint>

#include "fileio/HVWFilter.h"

class InternalFilter : public HVWFilter {
public:
    InternalFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error of an empty file, a stream error, or 1000 with a read error naming the atom
    // or bond, the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // The z-matrix mode of the options; the bonds, z-matrix entries and the format's type texts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    // With the model's own internal coordinates, a model in which more than one atom lacks a distance
    // reference has its z-matrix rebuilt from its first atom first.
    ErrCode FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile) override;
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 0 : 1172; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    const char* GetClassName() const override { return "InternalFilter"; }

    // 0: the model's internal coordinates; 1: by serial number with bond and dihedral angles; 2: by serial
    // number with dihedral angles only.
    std::int32_t ZMatrixMode() const { return useInternalCoordinates ? 0 : useSerialNumbers ? 1 : 2; }

    std::int32_t useInternalCoordinates = 1; // "Use Internal Coordinates"
    std::int32_t useSerialNumbers = 0;       // "Use SN"
    std::int32_t useDihedralsOnly = 0;       // "Use Dihedral" (stored and shown; the mode follows the others)
};
