// The calling thread's last-error value: the system error number the most recent failing platform call left
// behind (resource lookups set it), as the system keeps one per thread.
#pragma once

namespace compat {

int LastError();
void SetLastError(int error);

} // namespace compat
