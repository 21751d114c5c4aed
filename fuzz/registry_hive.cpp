// The registry stand-in reading a damaged or hostile hive file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "compat/registry/Registry.h"

namespace {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/veranth-fuzz-reg-XXXXXX";
        std::string dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        ::setenv("VERANTH_REGISTRY_DIR", dir.c_str(), 1);
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace reg = compat::reg;
    const std::string path = ScratchFolder() + "/HKLM.reg.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    reg::CheckHive(reg::Hive::LocalMachine);
    reg::Key key;
    if (reg::OpenKey(reg::Hive::LocalMachine, u"Software\\Halvorne", false, key) == reg::kOk) {
        reg::Value value;
        reg::QueryValue(key, u"Version", value);
        reg::CloseKey(key);
    }
    return 0;
}
