// The small XML document over arbitrary text: parse, and when it parses, write and parse again.
#include <cstdint>
#include <sstream>
#include <string>

#include "hvutil/XmlDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CXmlDoc doc;
    if (!doc.Load(in)) return 0;
    std::ostringstream out;
    doc.Write(out);
    std::istringstream again(out.str());
    CXmlDoc copy;
    if (!copy.Load(again)) __builtin_trap();
    return 0;
}
