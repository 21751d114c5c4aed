/*
 * Implements the field types. A built-in type is little more than a constructor that fills a
 * record of codes, and the shared BuiltInFieldType methods work from that record. To make a
 * layout, the type code is looked up in a process-wide factory table that RegisterLayoutFactory
 * fills, with TextLayout as the fallback. The null type uses neither the record nor the table.
 */
#include "platform/FieldType.h"

#include <map>
#include <new>

#include "platform/CFieldTypeListMgr.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/Layout.h"

namespace {

constexpr int kTypeNameList = 9008;
constexpr ErrCode kErrNoMemory = 8;

// The table is built on first use, so factories can be registered whatever the order of static
// initialization.
std::map<std::uint32_t, LayoutFactory>& Factories() {
    static std::map<std::uint32_t, LayoutFactory> factories;
    return factories;
}

// The array references accept only literals of exactly four characters plus the terminator, so a
// code of the wrong length does not compile.
constexpr BuiltInFieldTypeInfo Info(const char (&code)[5], int item, const char (&base)[5],
                                    const char (&value)[5], const char (&transfer)[5]) {
    return {MakeFourCC(code), item, MakeFourCC(base), MakeFourCC(value), MakeFourCC(transfer)};
}

} // namespace

FieldType::~FieldType() = default;

// Registering a code again replaces its factory; a null factory removes the entry, and the type
// goes back to TextLayout.
void RegisterLayoutFactory(std::uint32_t typeCode, LayoutFactory factory) {
    if (factory)
        Factories()[typeCode] = factory;
    else
        Factories().erase(typeCode);
}

ErrCode BuiltInFieldType::CreateLayout(Layout*& layout, std::uint32_t fieldId, LayoutList* owner) {
    layout = nullptr;
    auto it = Factories().find(info_.code);
    if (it != Factories().end())
        layout = it->second(fieldId, owner, this);
    else
        layout = new (std::nothrow) TextLayout(fieldId, owner, this);
    // A null result from a registered factory is reported as error 8, just like a failed
    // allocation.
    return layout ? 0 : kErrNoMemory;
}

ErrCode BuiltInFieldType::GetTypeName(std::string& name) const {
    try {
        return AppendIndexedString(name, kTypeNameList, info_.nameItem);
    } catch (const ResourceErr& e) {
        // A ResourceErr becomes a returned code here, so callers need not catch it; other
        // exceptions pass through.
        return e.code;
    }
}

#define VERANTH_DEFINE_TYPE(Name, code, item, base, value, transfer)                                         \
    Name::Name(CFieldTypeListMgr* list) : BuiltInFieldType(list, Info(code, item, base, value, transfer)) {}
// The columns are type code, item in the type name list, base code, value format and transfer
// format. StructureFieldType alone has a base that differs from its code: 'ST2D' is based on
// 'ST3D'.
VERANTH_DEFINE_TYPE(AtomTypeIndexFieldType, "tATI", 21, "tATI", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(AtomTypeNumFieldType, "tAT#", 16, "tAT#", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(AngleTypeFieldType, "tAGT", 20, "tAGT", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(BondOrderFieldType, "tBDO", 8, "tBDO", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(ChemicalNameFieldType, "tCdT", 4, "tCdT", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(FormattedNumberFieldType, "tTX#", 3, "tTX#", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(FormulaFieldType, "tFom", 5, "tFom", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(GeometryFieldType, "tGEO", 10, "tGEO", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(ModelAtomIndexFieldType, "tMAI", 19, "tMAI", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(ModelFieldType, "ST3D", 7, "ST3D", "PICT", "PICT")
VERANTH_DEFINE_TYPE(PatternFieldType, "tPAT", 12, "tPAT", "shor", "tPAT")
VERANTH_DEFINE_TYPE(QualityFieldType, "tQLT", 13, "tQLT", "shor", "TEXT")
VERANTH_DEFINE_TYPE(RGBColorFieldType, "cRGB", 9, "cRGB", "cRGB", "cRGB")
VERANTH_DEFINE_TYPE(StructureFieldType, "ST2D", 6, "ST3D", "PICT", "PICT")
VERANTH_DEFINE_TYPE(SymbolFieldType, "tSym", 15, "tSym", "TEXT", "TEXT")
VERANTH_DEFINE_TYPE(WordFieldType, "TEXT", 1, "TEXT", "TEXT", "TEXT")
#undef VERANTH_DEFINE_TYPE

ErrCode NullFieldType::CreateLayout(Layout*& layout, std::uint32_t fieldId, LayoutList* owner) {
    layout = new (std::nothrow) NullLayout(fieldId, owner, this);
    return layout ? 0 : kErrNoMemory;
}

ErrCode NullFieldType::GetTypeName(std::string& name) const {
    name.clear();
    return 0;
}

std::uint32_t NullFieldType::GetBaseTypeCode() const {
    return MakeFourCC("null");
}
std::uint32_t NullFieldType::GetValueFormat() const {
    return MakeFourCC("null");
}
std::uint32_t NullFieldType::GetTransferFormat() const {
    return MakeFourCC("null");
}

// Types are compared by object, so two null pointers match but two separate objects with code
// 'tPAT' do not. The exception is text: 'TEXT' and 'tLTX' are interchangeable, and columns of
// these types need no cell conversion.
bool FieldTypesCompatible(const FieldType* a, const FieldType* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    auto isText = [](std::uint32_t c) { return c == MakeFourCC("TEXT") || c == MakeFourCC("tLTX"); };
    return isText(a->GetTypeCode()) && isText(b->GetTypeCode());
}
