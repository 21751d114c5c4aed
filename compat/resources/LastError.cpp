#include "compat/resources/LastError.h"

namespace compat {
namespace {
thread_local int tLastError = 0;
}

int LastError() {
    return tLastError;
}
void SetLastError(int error) {
    tLastError = error;
}

} // namespace compat
