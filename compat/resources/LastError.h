// The calling thread's last-error value: the system error number the most recent failing platform call left
// behind (resource lookups set it), as the system keeps one per thread.
#pragma once

#include <optional>
#include <string>

namespace compat {

int LastError();
void SetLastError(int error);

// The system's message for an error number, for the numbers this layer reports; nothing for the others.
std::optional<std::u16string> SystemErrorMessage(int error);

} // namespace compat
