// Tinker XYZ coordinate files in three variants by the force field whose type numbers they carry: MM2,
// MM3 and MM3 for proteins. Tinker type numbers translate to the program's type numbers through built-in
// pair tables, and those through the variant's support table.
#pragma once

#include <cstdint>

#include "fileio/HVWFilter.h"

class TinkerFilter : public HVWFilter {
public:
    // 19 MM2, 20 MM3, 21 MM3 for proteins: the variant of the filter's row and the item of its support table.
    explicit TinkerFilter(int variant);

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom, the field and the
    // line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in output order, lone pairs kept; positions, charges, symbols, bonds, serial numbers and the
    // format's type texts.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override;

    int Variant() const { return variant_; }

private:
    int variant_;
};

// The variant's pair tables (19: MM2, 20 and 21: MM3). The Tinker number of a program type number: that of
// the first pair with the program number, -1 when none; and the program number of a Tinker number: that of
// the first pair with the Tinker number, -1 when none.
std::int32_t TinkerNumberOfProgramType(int variant, std::int32_t programType);
std::int32_t ProgramTypeOfTinkerNumber(int variant, std::int32_t tinkerNumber);
