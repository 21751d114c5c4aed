// The ordered columns of one table, with the table code and record name. It deletes exactly the layouts
// whose owner it is, so a dependents list deletes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class FieldDefinition;
class HVWStorageRecord;
class Layout;

class LayoutList : public std::vector<Layout*> {
public:
    LayoutList();
    virtual ~LayoutList();
    LayoutList(const LayoutList&) = delete;
    LayoutList& operator=(const LayoutList&) = delete;

    ErrCode Read(HVWStorageRecord& record);
    ErrCode Write(HVWStorageRecord& record) const;
    Layout* FindById(std::uint32_t fieldId) const;
    ErrCode AddLayoutFor(FieldDefinition& definition, Layout** added = nullptr);
    void GetRecordName(std::string& name) const;
    void SetRecordName(const std::string& name);
    void Clear(); // deletes the owned layouts and empties the list

    std::string recordName;
    std::uint32_t tableCode;
};

// String-table text 9011, "Record" when it cannot be loaded.
std::string DefaultRecordName();
