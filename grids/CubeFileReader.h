// The Gaussian cube file reader: a header with the atom count and grid origin, three axis lines, the atom
// lines, an orbital line in orbital files, and the grid values (x outermost, z innermost; one value per cube
// at each point). Lengths in bohr become angstrom (times 0.52917715).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class DensityCube;

constexpr double kBohrToAngstrom = 0.52917715;

// The most grid points one cube of a file may declare; a larger grid is refused before anything is allocated.
constexpr std::int64_t kMaxCubeFilePoints = std::int64_t(1) << 27;

// Reads the text into the count cubes; false with a message naming the line (and the file of that name,
// when given) on any failure (an unparsable header, axis or orbital line, a grid larger than
// kMaxCubeFilePoints or than the values the text can hold, values that end before every point is filled).
// The cubes are left empty on failure.
bool ReadGaussianCubeText(std::string_view text, DensityCube* cubes, std::int32_t count,
                          std::string* error = nullptr, std::string_view fileName = {});
// The same from a file.
bool ReadGaussianCube(const std::string& path, DensityCube* cubes, std::int32_t count,
                      std::string* error = nullptr);

// Replaces every comma and tab of the range by a blank.
void BlankSeparators(char* begin, char* end);
