// Field types: the meaning of a table column, named by a four-character code. A field type creates the
// column's Layout. The sixteen built-in types live in fixed slots of the process-wide CFieldTypeListMgr;
// a code no built-in type has gets a NullFieldType placeholder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"

class CFieldTypeListMgr;
class Layout;
class LayoutList;

class FieldType {
public:
    explicit FieldType(CFieldTypeListMgr* list) : list_(list) {}
    virtual ~FieldType();
    FieldType(const FieldType&) = delete;
    FieldType& operator=(const FieldType&) = delete;

    // Creates this type's layout for `fieldId` owned by `owner` (may be null); 0, or 8 when none can be made.
    virtual ErrCode CreateLayout(Layout*& layout, std::uint32_t fieldId, LayoutList* owner) = 0;
    virtual std::uint32_t GetTypeCode() const = 0;
    virtual ErrCode GetTypeName(std::string& name) const = 0;
    virtual bool IsSpecial() const { return false; }
    virtual std::uint32_t GetBaseTypeCode() const = 0;
    virtual std::uint32_t GetValueFormat() const = 0;
    virtual std::uint32_t GetTransferFormat() const = 0;

    CFieldTypeListMgr* List() const { return list_; }

private:
    CFieldTypeListMgr* list_;
};

// Makes the layout of a column type. The column-type library registers one per built-in code at start-up;
// a built-in type without a factory makes a plain text layout.
using LayoutFactory = Layout* (*)(std::uint32_t fieldId, LayoutList* owner, FieldType* type);
void RegisterLayoutFactory(std::uint32_t typeCode, LayoutFactory factory);

// A built-in type, described by its row of the built-in table.
struct BuiltInFieldTypeInfo {
    std::uint32_t code;
    int nameItem; // item of string list 9008
    std::uint32_t baseCode;
    std::uint32_t valueFormat;
    std::uint32_t transferFormat;
};

class BuiltInFieldType : public FieldType {
public:
    BuiltInFieldType(CFieldTypeListMgr* list, const BuiltInFieldTypeInfo& info)
        : FieldType(list), info_(info) {}
    ErrCode CreateLayout(Layout*& layout, std::uint32_t fieldId, LayoutList* owner) override;
    std::uint32_t GetTypeCode() const override { return info_.code; }
    ErrCode GetTypeName(std::string& name) const override;
    std::uint32_t GetBaseTypeCode() const override { return info_.baseCode; }
    std::uint32_t GetValueFormat() const override { return info_.valueFormat; }
    std::uint32_t GetTransferFormat() const override { return info_.transferFormat; }

private:
    BuiltInFieldTypeInfo info_;
};

// The sixteen built-in type classes, in slot order.
#define VERANTH_BUILTIN_FIELD_TYPE(Name)                                                                     \
    class Name : public BuiltInFieldType {                                                                   \
    public:                                                                                                  \
        explicit Name(CFieldTypeListMgr* list);                                                              \
    };
VERANTH_BUILTIN_FIELD_TYPE(AtomTypeIndexFieldType)
VERANTH_BUILTIN_FIELD_TYPE(AtomTypeNumFieldType)
VERANTH_BUILTIN_FIELD_TYPE(AngleTypeFieldType)
VERANTH_BUILTIN_FIELD_TYPE(BondOrderFieldType)
VERANTH_BUILTIN_FIELD_TYPE(ChemicalNameFieldType)
VERANTH_BUILTIN_FIELD_TYPE(FormattedNumberFieldType)
VERANTH_BUILTIN_FIELD_TYPE(FormulaFieldType)
VERANTH_BUILTIN_FIELD_TYPE(GeometryFieldType)
VERANTH_BUILTIN_FIELD_TYPE(ModelAtomIndexFieldType)
VERANTH_BUILTIN_FIELD_TYPE(ModelFieldType)
VERANTH_BUILTIN_FIELD_TYPE(PatternFieldType)
VERANTH_BUILTIN_FIELD_TYPE(QualityFieldType)
VERANTH_BUILTIN_FIELD_TYPE(RGBColorFieldType)
VERANTH_BUILTIN_FIELD_TYPE(StructureFieldType)
VERANTH_BUILTIN_FIELD_TYPE(SymbolFieldType)
VERANTH_BUILTIN_FIELD_TYPE(WordFieldType)
#undef VERANTH_BUILTIN_FIELD_TYPE

// Placeholder for a code that no built-in type has.
class NullFieldType : public FieldType {
public:
    NullFieldType(CFieldTypeListMgr* list, std::uint32_t code) : FieldType(list), code_(code) {}
    ErrCode CreateLayout(Layout*& layout, std::uint32_t fieldId, LayoutList* owner) override;
    std::uint32_t GetTypeCode() const override { return code_; }
    ErrCode GetTypeName(std::string& name) const override;
    std::uint32_t GetBaseTypeCode() const override;
    std::uint32_t GetValueFormat() const override;
    std::uint32_t GetTransferFormat() const override;

private:
    std::uint32_t code_;
};

// Same type object, or both text codes ('TEXT' or 'tLTX').
bool FieldTypesCompatible(const FieldType* a, const FieldType* b);
