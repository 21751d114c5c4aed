/*
 * Holds a table's columns in order and stores them with the table code and record name. Each
 * column goes into the record as its field definition followed by its layout; reading hands the
 * definitions to the shared registry, while the list owns only the layouts. Reading appends, and a
 * failure part way leaves the columns added so far in the list.
 */
#include "platform/LayoutList.h"

#include <memory>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/StorageRecord.h"

std::string DefaultRecordName() {
    if (auto text = compat::res::LoadString(9011)) return compat::text::Narrow(*text);
    return "Record";
}

LayoutList::LayoutList() : tableCode(MakeFourCC("null")) {}

LayoutList::~LayoutList() {
    Clear();
}

void LayoutList::Clear() {
    // Entries owned elsewhere are only dropped. An owned layout must stand in the list once, since
    // each occurrence is deleted.
    for (Layout* l : *this)
        if (l && l->owner == this) delete l;
    clear();
}

Layout* LayoutList::FindById(std::uint32_t fieldId) const {
    for (Layout* l : *this)
        if (l && l->fieldId == fieldId) return l;
    return nullptr;
}

ErrCode LayoutList::AddLayoutFor(FieldDefinition& definition, Layout** added) {
    if (added) *added = nullptr;
    if (!definition.type) return ErrInvalidData();
    Layout* layout = nullptr;
    if (ErrCode err = definition.type->CreateLayout(layout, definition.fieldId, this)) return err;
    // Sets the link directly, because a definition being read is not in the registry yet and a
    // lookup by id could not return it.
    layout->SetDefinition(&definition);
    push_back(layout);
    if (added) *added = layout;
    return 0;
}

void LayoutList::GetRecordName(std::string& name) const {
    name = recordName.empty() ? DefaultRecordName() : recordName;
}

void LayoutList::SetRecordName(const std::string& name) {
    if (!name.empty()) recordName = name;
}

ErrCode LayoutList::Read(HVWStorageRecord& record) {
    const std::int16_t v = record.version;
    std::int32_t code = 0;
    // From version 20578 the table code comes first; older records have it after the two closing
    // strings.
    if (v >= 20578) {
        if (ErrCode err = ReadLong(code, record)) return err;
        tableCode = static_cast<std::uint32_t>(code);
    }
    std::int16_t count = 0;
    if (ErrCode err = ReadShort(count, record)) return err;
    const std::uint16_t n = static_cast<std::uint16_t>(count);
    for (std::uint16_t i = 0; i < n; ++i) {
        auto definition = std::make_unique<FieldDefinition>();
        if (ErrCode err = definition->Read(record)) return err; // no layout refers to it yet
        Layout* layout = nullptr;
        if (ErrCode err = AddLayoutFor(*definition, &layout)) return err;
        // The error is held back until the registry has the definition; returning here would free
        // it while the listed layout still points to it.
        ErrCode err = layout->Read(record);
        FieldDefinitions().Add(std::move(definition)); // the layout refers to it either way
        if (err) return err;
    }
    std::string text;
    if (ErrCode err = ReadLengthPrefixedStringCopy(record, text)) return err;
    recordName = text;
    // Read past and dropped; Write puts "N/A" in its place.
    if (ErrCode err = ReadLengthPrefixedStringCopy(record, text)) return err;
    if (v < 20578) {
        if (ErrCode err = ReadLong(code, record)) return err;
        tableCode = static_cast<std::uint32_t>(code);
    }
    return 0;
}

ErrCode LayoutList::Write(HVWStorageRecord& record) const {
    if (size() > 0x7FFF) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(tableCode), record)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(size()), record)) return err;
    for (std::size_t i = 0; i < size(); ++i) {
        // Frames stand side by side, 60 wide and 20 high: the column at index 2 runs from 120 to
        // 180.
        const std::int32_t left = static_cast<std::int32_t>(60 * i);
        HVWRect frame;
        frame.top = 0;
        frame.left = left;
        frame.bottom = 20;
        frame.right = left + 60;
        if (ErrCode err = (*this)[i]->Write(record, frame)) return err;
    }
    std::string name;
    GetRecordName(name);
    if (ErrCode err = WriteLengthPrefixedString(record, name)) return err;
    return WriteLengthPrefixedString(record, "N/A");
}
