/*
 * Sets up a table's columns from a binary template kept in the resources. CreateTableFromTemplate
 * has LoadTableTemplate turn the table code into a resource id through the index and copy the
 * bytes, which BuildTableFromTemplate then parses as a 24-byte header and 36-byte column entries.
 * Names and captions are not in the template itself but are given as list and item numbers of
 * indexed strings. Fields not yet known are added to the shared field registry, so a build can
 * affect more than its own table.
 */
#include "platform/TableTemplate.h"

#include <cstring>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/Layout.h"
#include "platform/SimpleTable.h"

namespace {

// The resource type of the templates is the text of the code 'List'; the index's type is that text followed
// by "_HASH". Type names match without regard to case.
constexpr std::uint32_t kTemplateType = MakeFourCC("List");

std::string TemplateTypeName() {
    return FourCharCodeToText(kTemplateType);
}

const compat::res::ResourceEntry* FindIndex() {
    return compat::res::FindByTypeName(TemplateTypeName() + "_HASH", 1);
}

// Low byte first: 34 12 gives 0x1234. The unsigned casts stop bytes from 0x80 up from being
// sign-extended. There is no bounds check, so callers test the size beforehand.
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

// Turns the exception into an error code, so that the callers need only one way of handling
// failure.
ErrCode AppendText(std::string& text, int list, int item) {
    try {
        return AppendIndexedString(text, list, item);
    } catch (const ResourceErr& e) {
        return e.code;
    }
}

constexpr std::size_t kHeaderSize = 24;
// The last number read from an entry is the short at offset 34, which ends exactly here.
constexpr std::size_t kColumnSize = 36;

} // namespace

// The index is a run of 6-byte entries, a little-endian 16-bit id and then the four code bytes. 0
// means not found, whether the index or the code is missing.
std::int32_t LookupTableTemplateId(std::uint32_t tableCode) {
    const compat::res::ResourceEntry* index = FindIndex();
    if (!index || !index->data) return 0;
    // High byte first, whatever the machine's byte order: 0x4C697374 is compared with the bytes 4C
    // 69 73 74.
    const char code[4] = {static_cast<char>(tableCode >> 24), static_cast<char>(tableCode >> 16),
                          static_cast<char>(tableCode >> 8), static_cast<char>(tableCode)};
    // An incomplete entry at the end is ignored.
    for (std::size_t at = 0; at + 6 <= index->size; at += 6) {
        const unsigned char* e = index->data + at;
        if (std::memcmp(e + 2, code, 4) == 0) return e[0] | (e[1] << 8);
    }
    return 0;
}

ErrCode LoadTableTemplate(std::uint32_t tableCode, std::string& bytes) {
    // Cleared so that an error left by an earlier call is not reported below as the result of this
    // lookup.
    compat::SetLastError(0);
    const std::int32_t id = LookupTableTemplateId(tableCode);
    if (id == 0) {
        // No failed lookup to report when the index exists but lacks the code.
        const int last = compat::LastError();
        return last ? last : ErrResourceNotFound();
    }
    const compat::res::ResourceEntry* e =
        compat::res::FindByTypeName(TemplateTypeName(), static_cast<std::uint16_t>(id));
    if (!e) return compat::LastError();
    bytes.assign(reinterpret_cast<const char*>(e->data), e->size);
    return 0;
}

ErrCode BuildTableFromTemplate(const std::string& bytes, SimpleTable& table) {
    if (bytes.size() < kHeaderSize) return ErrInvalidData();
    const std::size_t columns = U16(bytes, 6);
    // Covers every offset read below: two columns need 24 + 2 * 36 = 96 bytes. With at most 65535
    // columns the product cannot overflow.
    if (kHeaderSize + columns * kColumnSize > bytes.size()) return ErrInvalidData();
    const std::int16_t numberCount = static_cast<std::int16_t>(U16(bytes, 10));
    const std::uint8_t ordered = static_cast<std::uint8_t>(bytes[12]);
    const int recordList = static_cast<std::int16_t>(U16(bytes, 18));
    const int recordItem = static_cast<std::int16_t>(U16(bytes, 20));

    std::string recordName;
    if (ErrCode err = AppendText(recordName, recordList, recordItem)) return err;
    table.layouts.SetRecordName(recordName);
    // An error partway returns at once, and the columns added so far stay in the table.
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t at = kHeaderSize + c * kColumnSize;
        const std::uint32_t fieldId = U32(bytes, at + 8);
        const std::uint32_t typeCode = U32(bytes, at + 16);
        FieldDefinition* definition = FieldDefinitions().FindById(fieldId);
        if (!definition) {
            std::string name;
            if (ErrCode err = AppendText(name, static_cast<std::int16_t>(U16(bytes, at + 32)),
                                         static_cast<std::int16_t>(U16(bytes, at + 34))))
                return err;
            // The registry keeps the new definition, so a later column or template with this field
            // id finds it and does not load the name again.
            definition = FieldDefinitions().Add(
                std::make_unique<FieldDefinition>(name, fieldId, FieldTypeList().FindFieldType(typeCode)));
        }
        // A code that no built-in type has gives no type and so no layout.
        Layout* layout = nullptr;
        if (ErrCode err = table.layouts.AddLayoutFor(*definition, &layout)) return err;
        // The header's number count and order flag apply to columns of this type only. The type is
        // tested first because a definition may have none.
        if (definition->type && definition->type->GetTypeCode() == MakeFourCC("tAT#")) {
            layout->SetShortAttribute(MakeFourCC("p#T#"), numberCount);
            layout->SetByteAttribute(MakeFourCC("pOT#"), ordered);
        }
        std::string caption;
        if (ErrCode err = AppendText(caption, static_cast<std::int16_t>(U16(bytes, at + 28)),
                                     static_cast<std::int16_t>(U16(bytes, at + 30))))
            return err;
        // The caption is set on this table's layout only; the shared definition keeps its own
        // name.
        layout->SetLabel(caption);
    }
    table.layouts.SetRecordName(recordName);
    return 0;
}

ErrCode CreateTableFromTemplate(SimpleTable& table, std::uint32_t tableCode) {
    std::string bytes;
    // The table is not touched until the template has been loaded.
    if (ErrCode err = LoadTableTemplate(tableCode, bytes)) return err;
    if (bytes.empty()) return ErrInvalidData();
    return BuildTableFromTemplate(bytes, table);
}
