// The XML document object model over arbitrary text: load, walk every node, clone the document element into
// another document, write, and load what was written again.
#include <cstdint>
#include <string>

#include "compat/text/Text.h"
#include "compat/xmldom/XmlDom.h"

namespace dom = compat::xmldom;

namespace {

void Walk(const dom::Node& n, int depth) {
    if (depth > 64) return;
    (void)n.nodeName();
    (void)n.nodeValue();
    dom::NamedNodeMap attributes = n.attributes();
    for (long i = 0; i < attributes.length(); ++i)
        (void)attributes.item(i).xml();
    dom::NodeList children = n.childNodes();
    for (long i = 0; i < children.length(); ++i)
        Walk(children.item(i), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text =
        compat::text::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    dom::Document doc = dom::Document::Create();
    if (!doc.loadXML(text)) return 0;
    Walk(doc, 0);
    const std::u16string written = doc.xml();
    try {
        (void)doc.SaveToBytes();
    } catch (const dom::Error&) {
        // A declared encoding that cannot be written is refused, never written wrongly.
    }
    if (dom::Node root = doc.documentElement()) {
        dom::Document other = dom::Document::Create();
        other.appendChild(root.cloneNode(true));
        (void)other.xml();
    }
    dom::Document again = dom::Document::Create();
    if (!again.loadXML(written)) __builtin_trap();
    return 0;
}
