#include "exchange/PLXStandardClasses.h"

#include "exchange/PLXObject.h"

std::unique_ptr<PLXObject> PLXCreateAnnotationObject(std::uint16_t, std::uint32_t) { return nullptr; }
