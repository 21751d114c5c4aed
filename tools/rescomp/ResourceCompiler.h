// The resource compiler: reads the text resources of resources/*.rsc (format in resources/README.md) and
// writes them as the C++ table of compat/resources/ResourceTable.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rescomp {

struct Location {
    std::string file;
    int line = 0;
};

// Malformed input; what() reads "file:line: message".
class CompileError : public std::runtime_error {
public:
    CompileError(const Location& where, const std::string& message);
};

// A custom-type resource ("ESTR" entry, "STRI" list, data section): its final bytes.
struct RawResource {
    std::uint32_t type = 0;
    std::string typeName; // a type named by a text longer than four characters; `type` is then 0
    std::uint16_t id = 0; // 0 when named
    std::string name;
    std::string bytes;
    Location where;
};

struct StringResource {
    std::uint16_t id = 0;
    std::string utf8;
    Location where;
};

struct ControlDef {
    std::string kind; // static, button, defbutton, checkbox, edit, combobox, updown, trackbar, progress
    int id = -1;
    int x = 0, y = 0, width = 0, height = 0;
    std::string utf8;
};

struct DialogDef {
    std::uint16_t id = 0;
    int width = 0, height = 0;
    bool hasCaption = false;
    std::string caption; // UTF-8
    std::vector<ControlDef> controls;
    Location where;
};

struct ResourceSet {
    std::vector<RawResource> raw;
    std::vector<StringResource> strings;
    std::vector<DialogDef> dialogs;
};

// Parses one source file into `out`. Throws CompileError on malformed input.
void ParseResources(std::string_view text, const std::string& fileName, ResourceSet& out);

// Throws CompileError naming the second definition of any (type, id) or (type, name).
void CheckDuplicates(const ResourceSet& set);

// The C++ source of the resource table.
std::string EmitTable(const ResourceSet& set);

} // namespace rescomp
