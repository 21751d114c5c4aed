// Reading and writing whole files for the record, side and picture files. Writing goes to a temporary
// file beside the target that replaces it only once it is complete, so a failed save leaves the old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace slatepen {

enum class FileResult { Ok, Missing, CannotOpen, CannotRead, TooLarge, CannotCreate, CannotWrite };

// Reads at most `limit` bytes from the start of the file; with `refuseLarger` a longer file is TooLarge.
FileResult ReadFileBytes(const std::u16string& path, std::uint64_t limit, bool refuseLarger,
                         std::vector<std::uint8_t>& out);
FileResult WriteFileReplacing(const std::u16string& path, const std::uint8_t* bytes, std::size_t size);

// The extension of a path from its last dot after the last separator, in lower case ("" for none).
std::u16string LowerExtension(const std::u16string& path);

} // namespace slatepen
