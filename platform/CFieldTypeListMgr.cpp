/*
 * Owns the field type objects and finds them by type code with a linear search. BuildList fills
 * the fixed slots first, and GetFieldType appends placeholders for unknown codes behind them.
 */
#include "platform/CFieldTypeListMgr.h"

#include "platform/FieldType.h"

CFieldTypeListMgr* gFieldTypeList = nullptr;

// Falls back to a local static list, which stays empty until someone builds it, while
// gFieldTypeList is null.
CFieldTypeListMgr& FieldTypeList() {
    static CFieldTypeListMgr list;
    return gFieldTypeList ? *gFieldTypeList : list;
}

CFieldTypeListMgr::CFieldTypeListMgr() = default;
CFieldTypeListMgr::~CFieldTypeListMgr() = default;

void CFieldTypeListMgr::BuildList() {
    // Destroys the old objects, so FieldType pointers obtained earlier must not be used after a
    // rebuild.
    DeleteAll();
    types_.reserve(16);
    // The order fixes the slot numbers used by At, so a new type belongs at the end.
    types_.push_back(std::make_unique<AtomTypeIndexFieldType>(this));
    types_.push_back(std::make_unique<AtomTypeNumFieldType>(this));
    types_.push_back(std::make_unique<AngleTypeFieldType>(this));
    types_.push_back(std::make_unique<BondOrderFieldType>(this));
    types_.push_back(std::make_unique<ChemicalNameFieldType>(this));
    types_.push_back(std::make_unique<FormattedNumberFieldType>(this));
    types_.push_back(std::make_unique<FormulaFieldType>(this));
    types_.push_back(std::make_unique<GeometryFieldType>(this));
    types_.push_back(std::make_unique<ModelAtomIndexFieldType>(this));
    types_.push_back(std::make_unique<ModelFieldType>(this));
    types_.push_back(std::make_unique<PatternFieldType>(this));
    types_.push_back(std::make_unique<QualityFieldType>(this));
    types_.push_back(std::make_unique<RGBColorFieldType>(this));
    types_.push_back(std::make_unique<StructureFieldType>(this));
    types_.push_back(std::make_unique<SymbolFieldType>(this));
    types_.push_back(std::make_unique<WordFieldType>(this));
}

void CFieldTypeListMgr::DeleteAll() {
    types_.clear();
}

FieldType* CFieldTypeListMgr::FindFieldType(std::uint32_t code) const {
    for (const auto& t : types_)
        if (t->GetTypeCode() == code) return t.get();
    return nullptr;
}

FieldType* CFieldTypeListMgr::GetFieldType(std::uint32_t code) {
    if (FieldType* t = FindFieldType(code)) return t;
    // Growing the vector moves only the owning pointers, so FieldType pointers already handed out
    // stay valid.
    types_.push_back(std::make_unique<NullFieldType>(this, code));
    return types_.back().get();
}
