// Small element-number predicates shared by the utility library and the format filters.
#pragma once

#include <cstdint>

// True for the metallic elements 3, 4, 11-13, 19-32, 37-51, 55-84 and every number from 87 up.
bool IsMetalElement(std::int32_t elementNumber);
