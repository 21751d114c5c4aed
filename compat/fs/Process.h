// Starting another program: by its full path, with its arguments as separate strings (no shell ever reads
// them), without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace compat::fs {

// The full path of a program found in the folders of $PATH (or `name` itself when it is a path); empty when
// none is executable.
std::string FindProgram(const std::string& name);
// Starts the program; false when it cannot start.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace compat::fs
