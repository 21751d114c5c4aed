// Folders of the build that the running test program belongs to, found from the program's own place
// (<build>/tests/<program>), so that the tests' sources name no build folder: they then compile to the same
// objects in every build folder, and the sanitizer build takes the main build's from the compiler cache.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

inline std::string BuildFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().parent_path().string();
}

// The data folder installed beside the host program ("Vrt Items"), with the ring templates the build writes.
inline std::string DataFolder() {
    return BuildFolder() + "/host/Vrt Items";
}

// The control's shared library, as a host registers it.
inline std::string ControlLibrary() {
    return BuildFolder() + "/control/libveranthctl.so";
}

} // namespace testsupport
