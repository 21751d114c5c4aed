// The element-driven reader over expat: a stack of open objects and a stack of element handlers. Elements
// whose names are in the element table become objects made by the factory; their attributes go to the
// objects' virtual operations. Element handlers take over nested structures that are not objects; unknown
// elements are swallowed with everything inside them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/base/PLXObjectFactory.h"
#include "exchange/xml/PLXMLElementTags.h"
#include "hvutil/expatpp.h"

class PLXObject;
class XMLParser;

// Deepest element nesting the reader accepts.
constexpr int kPLXMLMaxDepth = 1000;

class XMLElementHandler {
public:
    explicit XMLElementHandler(XMLParser& parser) : m_parser(parser) {}
    virtual ~XMLElementHandler() = default;
    XMLElementHandler(const XMLElementHandler&) = delete;
    XMLElementHandler& operator=(const XMLElementHandler&) = delete;

    // The end of this handler's own element. Base: nothing.
    virtual void EndElement(const char* name);
    // Character data inside this handler's element. Base: nothing.
    virtual void CharacterData(const char* text, int length);
    // An element nested in this handler's element. Base: swallows it (pushes an XMLUnknownHandler).
    virtual void StartElement(const char* name, const char** attributes);

protected:
    XMLParser& m_parser;
};

// Swallows its element and everything nested in it.
class XMLUnknownHandler : public XMLElementHandler {
public:
    using XMLElementHandler::XMLElementHandler;
};

class XMLParser : public expatpp {
public:
    // The element table is not owned and must outlive the parser.
    explicit XMLParser(const PLXMLElementTagMap& elementTags);
    ~XMLParser() override;

    void StartElement(const char* name, const char** attributes) override;
    void EndElement(const char* name) override;
    void CharacterData(const char* text, int length) override;
    // Answers 1: a document type line with a system identifier is accepted; the DTD is never loaded.
    int NotStandalone() override;

    // Creates the object of a known element, applies its attributes and opens it.
    virtual void StartKnownElement(std::uint16_t tag, const char** attributes);
    // The attribute tag of an XML attribute name; 0 for a name without one.
    virtual std::uint16_t AttributeTag(const char* name) = 0;

    // The element table's tag for the name; 0x8FFF when it has none.
    std::uint16_t LookupElementTag(std::string_view name) const;

    // Makes the handler the innermost one; it receives the events of its element from now on.
    void PushHandler(std::unique_ptr<XMLElementHandler> handler);
    bool HasHandler() const { return !m_handlers.empty(); }
    // The innermost open object, or null.
    PLXObject* CurrentObject() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    PLXObject* Root() const { return m_root.get(); }
    PLXObjectFactory& Factory() { return m_factory; }

    // What was read in a way the reader had to decide, in document order: the document was still read.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    // Records a warning, prefixed with the current line.
    void AddWarning(const std::string& text);

protected:
    // Counts one more open element; throws std::runtime_error when the nesting is deeper than the cap.
    void EnterElement();
    std::unique_ptr<PLXObject> TakeRoot() { return std::move(m_root); }

private:
    PLXObjectFactory m_factory;
    std::vector<PLXObject*> m_objects; // owned by their parents or, for the root, by m_root
    std::vector<std::unique_ptr<XMLElementHandler>> m_handlers;
    std::unique_ptr<PLXObject> m_root;
    const PLXMLElementTagMap& m_elementTags;
    int m_depth = 0;
    std::vector<std::string> m_warnings;
};
