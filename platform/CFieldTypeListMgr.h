// The process-wide list of field types: slots 0-15 hold the built-in types, placeholders follow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FieldType;

class CFieldTypeListMgr {
public:
    CFieldTypeListMgr();
    virtual ~CFieldTypeListMgr();
    CFieldTypeListMgr(const CFieldTypeListMgr&) = delete;
    CFieldTypeListMgr& operator=(const CFieldTypeListMgr&) = delete;

    void BuildList();
    void DeleteAll();
    FieldType* FindFieldType(std::uint32_t code) const;
    // FindFieldType, or else a new placeholder for the code, appended to the list.
    FieldType* GetFieldType(std::uint32_t code);

    std::size_t Count() const { return types_.size(); }
    FieldType* At(std::size_t slot) const { return types_[slot].get(); }

private:
    std::vector<std::unique_ptr<FieldType>> types_;
};

// The process-wide list; set by InitFieldTables.
extern CFieldTypeListMgr* gFieldTypeList;
CFieldTypeListMgr& FieldTypeList(); // the static list (gFieldTypeList when set)
