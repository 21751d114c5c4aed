// One column of a typed table: reads, writes, converts and parses the cells of that column. The base class
// handles a plain length-prefixed byte value; the column types override what differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LayoutList.h"

class FieldDefinition;
class FieldType;
class HVWStorageRecord;
struct HVWRect;
class SimpleTable;
class TableCell;
class TableRecord;

class Layout {
public:
    Layout(std::uint32_t fieldId, LayoutList* owner, FieldType* type);
    virtual ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    virtual ErrCode ReadValue(HVWStorageRecord& record, std::string& value);
    virtual ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written);
    virtual ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                                 std::string& out);
    virtual ErrCode ParseText(const std::string& text, std::string& value);
    virtual ErrCode FinishCell(SimpleTable& table, TableRecord& record, TableCell* cell);
    virtual bool NeedsFinishing() const { return false; }
    virtual ErrCode SkipValue(HVWStorageRecord& record);
    virtual ErrCode GetShortAttribute(std::uint32_t code, std::int32_t& value) const;
    virtual ErrCode GetByteAttribute(std::uint32_t code, std::uint8_t& value) const;
    virtual ErrCode GetListAttribute(std::uint32_t code, std::vector<std::int32_t>& values) const;
    virtual void SetShortAttribute(std::uint32_t code, std::int16_t value);
    virtual void SetByteAttribute(std::uint32_t code, std::uint8_t value);
    virtual void SetListAttribute(std::uint32_t code, const std::vector<std::int32_t>& values);
    virtual bool IsPicture() const { return false; }
    virtual std::uint32_t GetNativeType() const;
    virtual std::uint32_t GetTransferType() const;

    // The layout record after its field definition.
    ErrCode Read(HVWStorageRecord& record);
    ErrCode Write(HVWStorageRecord& record, const HVWRect& frame) const;
    void GetLabel(std::string& label) const;
    void SetLabel(const std::string& text);
    void SetDefinition(FieldDefinition* definition);
    void RenumberDependent(std::uint32_t oldId, std::uint32_t newId);
    void ResolveDependents(const LayoutList& list);

    LayoutList* owner;
    FieldType* fieldType;
    FieldDefinition* definition;
    std::uint32_t fieldId;
    LayoutList dependents;
    std::vector<std::uint32_t> dependentIds;
    const Layout* idListOwner = nullptr;
    std::string label;
};

// Base of the layouts whose cells convert to text.
class TextLayout : public Layout {
public:
    using Layout::Layout;
};

// Base of the picture layouts.
class PictLayout : public Layout {
public:
    using Layout::Layout;
};

// Layout of a placeholder type: converts only to 'null'.
class NullLayout : public Layout {
public:
    using Layout::Layout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    std::uint32_t GetNativeType() const override;
    std::uint32_t GetTransferType() const override;
};
