// The reader of the exchange XML dialect: the dialect's element and attribute tables and the handlers of its
// nested structures (styled text runs, colour and font tables, represented properties). Feed it with the
// expatpp parse operations, then take the document.
#pragma once

#include <cstdint>
#include <memory>

#include "exchange/base/PLXTypes.h"
#include "exchange/xml/XMLParser.h"

class PLXDocument;

class PLXMLParser : public XMLParser {
public:
    PLXMLParser();

    void StartElement(const char* name, const char** attributes) override;
    // A name of the attribute-name table, or "attrib" + four hexadecimal digits; 0 for any other name.
    std::uint16_t AttributeTag(const char* name) override;

    // The root if it is a document, else null; the parser keeps it.
    PLXDocument* GetDocument() const;
    // Hands the root over when it is a document; otherwise null, and the parser keeps the root.
    std::unique_ptr<PLXDocument> TakeDocument();
};

// "s": the text of one styled run, given to the innermost object's XMLAddStyledRun at its end.
class PLXMLStringHandler : public XMLElementHandler {
public:
    PLXMLStringHandler(XMLParser& parser, const char** attributes);
    void CharacterData(const char* text, int length) override;
    void EndElement(const char* name) override;

private:
    PLXString m_string;
};

// "colortable": the document's stored colours are replaced by the nested "color" elements.
class PLXMLColorTableHandler : public XMLElementHandler {
public:
    explicit PLXMLColorTableHandler(XMLParser& parser);
    void StartElement(const char* name, const char** attributes) override;

private:
    PLXDocument& m_document;
};

// "color": appends its r, g and b to the document's colour table.
class PLXMLColorHandler : public XMLElementHandler {
public:
    PLXMLColorHandler(XMLParser& parser, PLXDocument& document, const char** attributes);
};

// "fonttable": the nested "font" elements are appended to the document's font table.
class PLXMLFontTableHandler : public XMLElementHandler {
public:
    explicit PLXMLFontTableHandler(XMLParser& parser);
    void StartElement(const char* name, const char** attributes) override;

private:
    PLXDocument& m_document;
};

// "font": appends its id, charset and name to the document's font table.
class PLXMLFontHandler : public XMLElementHandler {
public:
    PLXMLFontHandler(XMLParser& parser, PLXDocument& document, const char** attributes);
};

// "represent": one represented property of the innermost object when it is a positioned object.
class PLXMLPropRepHandler : public XMLElementHandler {
public:
    PLXMLPropRepHandler(XMLParser& parser, const char** attributes);
};
