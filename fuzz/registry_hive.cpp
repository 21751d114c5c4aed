// The registry stand-in reading a damaged or hostile hive file, and the typed settings readers over what
// it holds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "compat/registry/Registry.h"
#include "platform/RegistryTool.h"

namespace {

// Writes each input over the same hive file in a scratch folder, then reads it back through the
// registry calls and the typed readers of two sections. ScratchFolder makes the folder on its
// first call and puts its path in the environment, so it has to run before the first registry
// call.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/veranth-fuzz-reg-XXXXXX";
        // mkdtemp fills in the X's of tmpl in place, so tmpl holds the real path once it succeeds.
        std::string dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        ::setenv("VERANTH_REGISTRY_DIR", dir.c_str(), 1);
        return dir;
    }();
    return folder;
}

// Every typed read of the section, from the machine's values.
void ReadSection(std::u16string_view section) {
    RegistryTool tool(true);
    if (!tool.OpenSection(section, true)) return;
    tool.readFromMachine = true;
    // Each name goes through all eleven readers whatever type it suggests, 8 x 11 = 88 reads a
    // section, so mismatched types are covered too.
    for (const char16_t* name :
         {u"Int", u"Flag", u"Byte", u"Short", u"Float", u"Text", u"Colour", u"Point"}) {
        std::uint32_t raw = 0;
        std::int32_t i = 0;
        bool b = false;
        std::uint8_t byte = 0;
        std::int16_t s = 0;
        double d = 0;
        std::u16string text;
        HVWPoint point;
        HVWRect rect;
        std::uint32_t colours[4] = {};
        tool.QueryDWord(name, raw);
        tool.ReadInt(name, i);
        tool.ReadBool(name, b);
        tool.ReadByte(name, byte);
        tool.ReadShort(name, s);
        tool.ReadFloat(name, d);
        tool.ReadString(name, text);
        tool.ReadColorKey(name, raw);
        tool.ReadPointKey(name, point);
        tool.ReadRectKey(name, rect);
        tool.ReadColorList(name, colours, 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace reg = compat::reg;
    const std::string path = ScratchFolder() + "/HKLM.reg.txt";
    {
        // The enclosing block closes the stream, which flushes the bytes to disk before CheckHive
        // runs; trunc drops what a longer earlier input left.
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
    ReadSection(u"Preference");
    ReadSection(u"General\\Model Display");
    return 0;
}
