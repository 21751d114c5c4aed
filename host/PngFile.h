// Writes a memory image (0xAARRGGBB pixels, rows top to bottom) as a PNG file, through a temporary file
// beside the target that takes its place when complete.
#pragma once

#include <string>

#include "compat/com/OleControl.h"

namespace host {

bool WritePng(const std::string& path, const compat::com::MemoryImage& image, std::string& error);

} // namespace host
