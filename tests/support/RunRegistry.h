// The registry folder the test run was started with (the build's, set by the test command and CTest): a test
// that points the registry elsewhere for a while points it back here afterwards, so that the tests after it
// never fall back to the user's own settings.
#pragma once

#include <stdlib.h>

#include <string>

namespace testsupport {

inline const std::string kRunRegistryFolder = [] {
    const char* dir = ::getenv("VERANTH_REGISTRY_DIR");
    return std::string(dir ? dir : "");
}();

// Points the registry back at the run's folder (or at none, when the run was started without one).
inline void RestoreRunRegistry() {
    if (kRunRegistryFolder.empty())
        ::unsetenv("VERANTH_REGISTRY_DIR");
    else
        ::setenv("VERANTH_REGISTRY_DIR", kRunRegistryFolder.c_str(), 1);
}

} // namespace testsupport
