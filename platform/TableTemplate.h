// Table templates: the columns of a new table come from a "LIST" resource indexed by a "LIST_HASH" one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"

class SimpleTable;

std::int32_t LookupTableTemplateId(std::uint32_t tableCode);
ErrCode LoadTableTemplate(std::uint32_t tableCode, std::string& bytes);
ErrCode BuildTableFromTemplate(const std::string& bytes, SimpleTable& table);
ErrCode CreateTableFromTemplate(SimpleTable& table, std::uint32_t tableCode);
