/*
 * Stores one column's description in a record and gives its cells a default form, a byte string
 * behind a length prefix, that derived layouts override. References to other columns exist twice:
 * as raw ids taken from the record and as pointers found later. The pointers can be looked up only
 * once the list holds those columns, so reading comes first, then any renumbering, then resolving.
 */
#include "platform/Layout.h"

#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

Layout::Layout(std::uint32_t fieldId, LayoutList* owner, FieldType* type)
    : owner(owner), fieldType(type), definition(FieldDefinitions().FindById(fieldId)), fieldId(fieldId) {}

// The dependents belong to the table and may already be gone: forget them without looking at them.
Layout::~Layout() {
    // LayoutList's destructor reads the owner of each remaining entry, and it runs for this member
    // after the body ends, so the list has to be empty by then.
    dependents.clear();
}

ErrCode Layout::ReadValue(HVWStorageRecord& record, std::string& value) {
    return ReadLengthPrefixedStringCopy(record, value);
}

ErrCode Layout::WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) {
    written = 0;
    if (ErrCode err = WriteLengthPrefixedString(record, value)) return err;
    // The count includes four bytes for the length prefix: a 5-byte value reports 9. A failed
    // write leaves 0.
    written = static_cast<std::uint32_t>(value.size()) + 4;
    return 0;
}

ErrCode Layout::ConvertValue(const std::string&, std::uint32_t, std::uint32_t&, std::string&) {
    return ErrInvalidDataType();
}

ErrCode Layout::ParseText(const std::string&, std::string&) {
    return ErrNotImplemented();
}

ErrCode Layout::FinishCell(SimpleTable&, TableRecord&, TableCell*) {
    return 0;
}

ErrCode Layout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadLengthPrefixedStringCopy(record, dropped);
}

ErrCode Layout::GetShortAttribute(std::uint32_t, std::int32_t&) const {
    return ErrNotFound();
}
ErrCode Layout::GetByteAttribute(std::uint32_t, std::uint8_t&) const {
    return ErrNotFound();
}
ErrCode Layout::GetListAttribute(std::uint32_t, std::vector<std::int32_t>&) const {
    return ErrNotFound();
}
void Layout::SetShortAttribute(std::uint32_t, std::int16_t) {}
void Layout::SetByteAttribute(std::uint32_t, std::uint8_t) {}
void Layout::SetListAttribute(std::uint32_t, const std::vector<std::int32_t>&) {}
std::uint32_t Layout::GetNativeType() const {
    return MakeFourCC("TEXT");
}
std::uint32_t Layout::GetTransferType() const {
    return MakeFourCC("TEXT");
}

ErrCode Layout::Read(HVWStorageRecord& record) {
    const std::int16_t v = record.version;
    // SkipValue is virtual: a column type with another cell format must consume exactly its own
    // default value here, or the later fields are read from the wrong place.
    ErrCode err = SkipValue(record);
    HVWRect frame;
    if (!err) err = ReadRect(frame, record);
    // Version 20584 has two bytes and one long here, 20585 three bytes and one long, 20586 three
    // bytes and two longs. Write produces the 20585 form.
    if (!err) err = SkipBytes(record, v >= 20585 ? 3 : 2);
    std::int32_t dropped = 0;
    if (!err && v >= 20586) err = ReadLong(dropped, record);
    if (!err) err = ReadLong(dropped, record); // tag, any value
    std::string text;
    if (!err) err = ReadLengthPrefixedStringCopy(record, text);
    if (!err) label = text;
    if (!err) err = ReadLengthPrefixedStringCopy(record, text);
    std::int16_t count = 0;
    if (!err) err = ReadShort(count, record);
    if (!err) {
        const std::uint16_t n = static_cast<std::uint16_t>(count);
        // The count is unsigned, up to 65535, and is checked at four bytes per id before the loop,
        // so a false count fails before any id is stored.
        if (!RecordMayHold(record, static_cast<std::uint64_t>(n) * 4)) err = ErrEndOfData();
        for (std::uint16_t i = 0; !err && i < n; ++i) {
            std::int32_t id = 0;
            err = ReadLong(id, record);
            if (!err) dependentIds.push_back(static_cast<std::uint32_t>(id));
        }
    }
    if (!dependentIds.empty()) idListOwner = this;
    return err;
}

ErrCode Layout::Write(HVWStorageRecord& record, const HVWRect& frame) const {
    // Without a definition, a temporary one with an empty name and this layout's id and type keeps
    // the record complete.
    FieldDefinition fallback(std::string(), fieldId, fieldType);
    const FieldDefinition& def = definition ? *definition : fallback;
    ErrCode err = def.Write(record);
    if (!err) err = WriteLong(0, record); // empty default value
    if (!err) err = WriteRect(frame, record);
    const std::uint8_t flags[3] = {0, 0, 0};
    if (!err) err = WriteBytes(record, flags, 3);
    if (!err) err = WriteLong(static_cast<std::int32_t>(MakeFourCC("LABA")), record);
    std::string shown;
    GetLabel(shown);
    if (!err) err = WriteLengthPrefixedString(record, shown);
    if (!err) err = WriteLengthPrefixedString(record, std::string());
    std::vector<std::uint32_t> ids;
    if (!dependents.empty()) {
        for (const Layout* d : dependents)
            ids.push_back(d ? d->fieldId : 0);
    } else {
        ids = dependentIds;
    }
    // The count is stored as a signed 16-bit number, hence the limit of 32767. The fields before
    // it are already written when this fails.
    if (!err && ids.size() > 0x7FFF) err = ErrInvalidData();
    if (!err) err = WriteShort(static_cast<std::int16_t>(ids.size()), record);
    for (std::size_t i = 0; !err && i < ids.size(); ++i)
        err = WriteLong(static_cast<std::int32_t>(ids[i]), record);
    return err;
}

void Layout::GetLabel(std::string& text) const {
    if (!label.empty())
        text = label;
    else
        text = definition ? definition->name : std::string();
}

// Text equal to the definition's name is not stored, so a column without its own label goes on
// following that name. Case matters: "name" is stored when the definition says "Name".
void Layout::SetLabel(const std::string& text) {
    if (text.empty()) return;
    if (definition && CompareStrings(text, definition->name) == 0) return;
    label = text;
}

void Layout::SetDefinition(FieldDefinition* d) {
    definition = d;
    if (d) {
        fieldId = d->fieldId;
        fieldType = d->type;
    }
}

// Changes the first match only, and only among the raw ids: pointers already resolved stay as they
// are.
void Layout::RenumberDependent(std::uint32_t oldId, std::uint32_t newId) {
    for (auto& id : dependentIds)
        if (id == oldId) {
            id = newId;
            return;
        }
}

// Appends without clearing, so a second call would enter each pointer twice. Ids with no layout in
// the list are passed over.
void Layout::ResolveDependents(const LayoutList& list) {
    for (std::uint32_t id : dependentIds)
        if (Layout* l = list.FindById(id)) dependents.push_back(l);
}

ErrCode NullLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                                 std::string& out) {
    if (requested != MakeFourCC("null")) return ErrInvalidDataType();
    outType = requested;
    out = value;
    return 0;
}

std::uint32_t NullLayout::GetNativeType() const {
    return MakeFourCC("null");
}
std::uint32_t NullLayout::GetTransferType() const {
    return MakeFourCC("null");
}
