/*
 * Turns expat's element events into a tree of objects held by m_root. Each event goes to the
 * innermost handler if there is one, and otherwise to the innermost open object. The end of an
 * element pops one entry, from the handlers if there are any, else from the objects, so each start
 * must push exactly one entry for the stacks to stay in step with the document. A derived class
 * supplies AttributeTag, which decides how attributes reach the objects.
 */
#include "exchange/xml/XMLParser.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "exchange/base/PLXObject.h"
#include "exchange/xml/PLXMLReading.h"

void XMLElementHandler::EndElement(const char*) {}

void XMLElementHandler::CharacterData(const char*, int) {}

// An override must push a handler as well: the nested element's end pops one, and would otherwise
// remove this handler too early.
void XMLElementHandler::StartElement(const char*, const char**) {
    m_parser.PushHandler(std::make_unique<XMLUnknownHandler>(m_parser));
}

XMLParser::XMLParser(const PLXMLElementTagMap& elementTags) : expatpp(true), m_elementTags(elementTags) {}

XMLParser::~XMLParser() {
    while (!m_handlers.empty())
        m_handlers.pop_back();
    // These pointers do not own their objects, so they go before the tree they point into is
    // freed.
    m_objects.clear();
    m_root.reset();
}

void XMLParser::AddWarning(const std::string& text) {
    m_warnings.push_back("line " + std::to_string(GetCurrentLineNumber()) + ": " + text);
}

int XMLParser::NotStandalone() {
    return 1;
}

void XMLParser::EnterElement() {
    // The check precedes the count: with 1000 elements open, the next one throws.
    if (m_depth >= kPLXMLMaxDepth) throw std::runtime_error("PLXML elements nested too deeply");
    ++m_depth;
}

std::uint16_t XMLParser::LookupElementTag(std::string_view name) const {
    auto it = m_elementTags.find(name);
    return it == m_elementTags.end() ? 0x8FFF : it->second;
}

void XMLParser::PushHandler(std::unique_ptr<XMLElementHandler> handler) {
    if (handler) m_handlers.push_back(std::move(handler));
}

void XMLParser::StartElement(const char* name, const char** attributes) {
    EnterElement();
    if (!m_handlers.empty()) {
        m_handlers.back()->StartElement(name, attributes);
        return;
    }
    const std::uint16_t tag = LookupElementTag(name);
    if (tag != 0 && tag != 0x8FFF)
        StartKnownElement(tag, attributes);
    else
        PushHandler(std::make_unique<XMLUnknownHandler>(*this));
}

void XMLParser::StartKnownElement(std::uint16_t tag, const char** attributes) {
    std::uint32_t id = 0;
    // By tag, equal tags in document order; names without a tag are kept by name.
    std::multimap<std::uint16_t, std::pair<const char*, const char*>> tagged;
    std::vector<std::pair<const char*, const char*>> untagged;
    for (const char** a = attributes; a && a[0]; a += 2) {
        const char* value = a[1] ? a[1] : "";
        if (std::strcmp(a[0], "id") == 0) {
            id = PLXMLLeadingID(value);
            continue;
        }
        const std::uint16_t attribTag = AttributeTag(a[0]);
        if (attribTag == 0)
            untagged.emplace_back(a[0], value);
        else
            tagged.emplace(attribTag, std::make_pair(a[0], value));
    }

    // The factory needs the id, which may stand anywhere among the attributes, so all of them are
    // gathered before the object is made.
    std::unique_ptr<PLXObject> object = m_factory.CreateObject(tag, id);
    for (const auto& [name, value] : untagged)
        object->KeepXMLAttribute(name, value);
    for (const auto& [attribTag, nameValue] : tagged)
        object->XMLReadAttribute(attribTag, nameValue.second);

    // The move below empties the unique_ptr, so the address is taken first.
    PLXObject* opened = object.get();
    if (PLXObject* parent = CurrentObject()) {
        parent->AddChild(std::move(object));
    } else {
        if (m_root) throw std::runtime_error("PLXML document has more than one root object");
        m_root = std::move(object);
    }
    m_objects.push_back(opened);
}

void XMLParser::EndElement(const char* name) {
    if (m_depth > 0) --m_depth;
    if (!m_handlers.empty()) {
        m_handlers.back()->EndElement(name);
        // Pops whatever is on top, so a handler's EndElement must not push another handler.
        m_handlers.pop_back();
        return;
    }
    if (m_objects.empty()) return;
    PLXObject* object = m_objects.back();
    // Children have finished by now, and the object is still the current one while it finishes.
    object->FinishReading();
    m_objects.pop_back();
}

void XMLParser::CharacterData(const char* text, int length) {
    if (!m_handlers.empty()) {
        m_handlers.back()->CharacterData(text, length);
        return;
    }
    if (PLXObject* object = CurrentObject())
        object->XMLCharacterData(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
}
