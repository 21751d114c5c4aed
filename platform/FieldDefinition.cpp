/*
 * Moves one field definition to and from a storage record; Read and Write must handle the three
 * values in the same order, and both stop at the first error.
 */
#include "platform/FieldDefinition.h"

#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldType.h"
#include "platform/StorageRecord.h"

// Values are assigned as they arrive, so a failure partway leaves the earlier ones changed; a
// failed name read keeps the old name.
ErrCode FieldDefinition::Read(HVWStorageRecord& record) {
    std::int32_t id = 0, code = 0;
    std::string text;
    if (ErrCode err = ReadLong(id, record)) return err;
    fieldId = static_cast<std::uint32_t>(id);
    if (ErrCode err = ReadLong(code, record)) return err;
    type = FieldTypeList().GetFieldType(static_cast<std::uint32_t>(code));
    if (ErrCode err = ReadLengthPrefixedStringCopy(record, text)) return err;
    name = std::move(text);
    return 0;
}

ErrCode FieldDefinition::Write(HVWStorageRecord& record) const {
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(fieldId), record)) return err;
    // A definition without a type is stored with code 0.
    const std::uint32_t code = type ? type->GetTypeCode() : 0;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(code), record)) return err;
    return WriteLengthPrefixedString(record, name);
}
