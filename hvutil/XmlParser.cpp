/*
 * Turns expat events into tree nodes. StartElement adds a node under the top of m_stack, or makes
 * the root when the stack is empty, and EndElement takes it off again. The stack only borrows its
 * pointers, as the document owns the nodes. Attribute values and text are converted from UTF-8 on
 * the way in, element names are not.
 */
#include "hvutil/XmlParser.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "hvutil/XmlDoc.h"
#include "platform/Encodings.h"

namespace {

// Printable ASCII, independent of the process locale.
bool IsPrintable(char c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

CXmlParser::CXmlParser(CXmlDoc& document) : expatpp(true), m_document(document) {}

void CXmlParser::StartElement(const char* name, const char** attributes) {
    // Tested before a node is made: the element at level 1000 still sees a depth of 999 and
    // passes, the one at level 1001 throws.
    if (m_depth >= kMaxDepth)
        throw std::runtime_error("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
    CXmlNode* node = m_stack.empty() ? m_document.CreateRoot(name) : m_stack.back()->AddChild(name);
    for (const char** a = attributes; a && a[0] && a[1]; a += 2)
        node->SetAttribute(a[0], ConvertFromUTF8(a[1]));
    m_stack.push_back(node);
    ++m_depth;
}

void CXmlParser::EndElement(const char*) {
    if (!m_stack.empty()) m_stack.pop_back();
    --m_depth;
}

void CXmlParser::CharacterData(const char* text, int length) {
    if (m_stack.empty() || length <= 0) return;
    // Expat may deliver one stretch of text in several pieces, so each is appended to what the
    // node already has.
    m_stack.back()->AppendText(ConvertFromUTF8(std::string_view(text, static_cast<std::size_t>(length))));
}

void CXmlParser::ProcessingInstruction(const char* target, const char* data) {
    m_document.AddProcessingInstruction(target ? target : "", data ? data : "");
}

void CXmlParser::Default(const char* text, int length) {
    if (!text || length <= 0 || !IsPrintable(text[0])) return;
    const std::string_view s(text, static_cast<std::size_t>(length));
    if (s.size() >= 5 && s.starts_with("<?") && s.ends_with("?>")) {
        m_document.AddHeaderLine(std::string(s));
    } else if (s.size() >= 8 && s.starts_with("<!--") && s.ends_with("-->")) {
        const std::string comment(s.substr(4, s.size() - 7));
        if (m_stack.empty())
            m_document.AddComment(comment);
        else
            m_stack.back()->AddComment(comment);
    }
}

int CXmlParser::NotStandalone() {
    return 1;
}
