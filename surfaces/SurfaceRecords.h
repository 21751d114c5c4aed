// Small pieces of the surfaces' stored forms.
#pragma once

#include <cstdint>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

// Colour 1 as four float words (alpha 1), and back to a colour value (each component times 255).
ErrCode WriteColourWords(HVWStorageRecord& record, std::uint32_t colorRef);
ErrCode ReadColourWords(HVWStorageRecord& record, std::uint32_t& colorRef);
std::uint32_t FloatColorToColorRef(double red, double green, double blue);
ErrCode ReadByteFlag(HVWStorageRecord& record, std::uint8_t& value);
ErrCode WriteByte(HVWStorageRecord& record, std::uint8_t value);
