/*
 * Reads the XML dialect into a document tree. Ordinary elements go to the base parser, while
 * styled runs, font and colour tables and represented properties each get a handler pushed for the
 * time the element is open. Most handlers do their work in the constructor, from the attributes;
 * the run handler gathers text and delivers it when its element ends. Runs depend on the
 * document's font table for their character set, so the fonts must have been read before the text
 * that uses them.
 */
#include "exchange/xml/PLXMLParser.h"

#include "exchange/structure/PLXText.h"

#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "platform/Encodings.h"

namespace {

// The value of the attribute `name`, or null.
const char* FindAttribute(const char** attributes, const char* name) {
    // The array holds name and value pointers in turn and ends with a null name. A null value is
    // returned as "", so a null result means only that the attribute is absent.
    for (const char** a = attributes; a && a[0]; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1] ? a[1] : "";
    return nullptr;
}

// The innermost open object, which a table element requires to be the document.
PLXDocument& EnclosingDocument(XMLParser& parser, const char* message) {
    // The cast also gives null when no object is open, so a table outside every object throws the
    // same message as one inside the wrong kind of object.
    auto* document = dynamic_cast<PLXDocument*>(parser.CurrentObject());
    if (!document) throw std::runtime_error(message);
    return *document;
}

// UTF-8 text to 8-bit text in the code page that holds it best, starting with `codePage`; the text as read
// when it is not valid UTF-8.
std::string FromUTF8OrAsRead(const std::string& text, unsigned codePage) {
    try {
        return ConvertFromUTF8WithCodePage(text, codePage);
    } catch (const std::exception&) {
        return text;
    }
}

} // namespace

// ---- PLXMLParser ----

PLXMLParser::PLXMLParser() : XMLParser(PLXMLElementTags()) {
    PLXRegisterStandardObjects(Factory());
}

void PLXMLParser::StartElement(const char* name, const char** attributes) {
    // While a handler is active the base class gets the element, so the four names below are
    // special only outside such a handler. This is how a nested "color" or "font" reaches its
    // table's handler.
    if (HasHandler()) {
        XMLParser::StartElement(name, attributes);
        return;
    }
    const std::string_view element = name;
    if (element == "s") {
        EnterElement();
        PushHandler(std::make_unique<PLXMLStringHandler>(*this, attributes));
    } else if (element == "fonttable") {
        EnterElement();
        PushHandler(std::make_unique<PLXMLFontTableHandler>(*this));
    } else if (element == "colortable") {
        EnterElement();
        PushHandler(std::make_unique<PLXMLColorTableHandler>(*this));
    } else if (element == "represent") {
        EnterElement();
        PushHandler(std::make_unique<PLXMLPropRepHandler>(*this, attributes));
    } else {
        XMLParser::StartElement(name, attributes);
    }
}

std::uint16_t PLXMLParser::AttributeTag(const char* name) {
    // The table goes first; only a name it does not know is tried as a generic one, and 0 remains
    // when both fail.
    if (const std::uint16_t tag = PLXMLAttributeTag(name)) return tag;
    return PLXMLGenericAttributeTag(name);
}

PLXDocument* PLXMLParser::GetDocument() const {
    return dynamic_cast<PLXDocument*>(Root());
}

std::unique_ptr<PLXDocument> PLXMLParser::TakeDocument() {
    // The type is checked before TakeRoot, so a root of another kind stays with the parser. The
    // check also makes the static_cast below valid.
    if (!GetDocument()) return nullptr;
    return std::unique_ptr<PLXDocument>(static_cast<PLXDocument*>(TakeRoot().release()));
}

// ---- "s" ----

PLXMLStringHandler::PLXMLStringHandler(XMLParser& parser, const char** attributes)
    : XMLElementHandler(parser) {
    // The attributes are read here in full, because expat's array is valid only during the start
    // callback.
    PLXStyleRun run;
    run.color = 3;
    bool hasFont = false;
    for (const char** a = attributes; a && a[0]; a += 2) {
        const std::string_view name = a[0];
        const char* value = a[1] ? a[1] : "";
        if (name == "font") {
            const std::int32_t font = PLXMLLeadingInt(value);
            // Font 65535 counts as no font, just like a missing attribute.
            hasFont = font != 65535;
            run.font = static_cast<std::uint16_t>(font);
        } else if (name == "size") {
            // The size is stored in twentieths and truncated: "12" becomes 240 and "10.25" becomes
            // 205. Negative sizes give 0, and large ones stop at 65535.
            run.size = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 20);
        } else if (name == "face") {
            run.face = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        } else if (name == "color") {
            run.color = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        }
    }
    // Without a font the size, face and colour are dropped too, and EndElement then leaves the
    // text unconverted.
    if (hasFont) m_string.runs.push_back(run);
}

void PLXMLStringHandler::CharacterData(const char* text, int length) {
    if (length <= 0) return;
    const std::size_t start = m_string.text.size();
    // Expat may deliver one element's text in several pieces, even on both sides of an entity.
    // They are only collected here; the character set conversion waits for EndElement, when the
    // text is whole.
    m_string.text.append(text, static_cast<std::size_t>(length));
    // Line breaks are CR in a run; a CR LF pair (written as such) stays as it is.
    for (std::size_t i = start; i < m_string.text.size(); ++i)
        if (m_string.text[i] == '\n' && (i == 0 || m_string.text[i - 1] != '\r')) m_string.text[i] = '\r';
}

void PLXMLStringHandler::EndElement(const char*) {
    // The font is looked up in the root document's table, not through the innermost object. If
    // there is no run, no document or no such font, the text stays in UTF-8. Invalid UTF-8 makes
    // the conversion throw, and that exception is not caught here, whereas characters the font
    // cannot hold only cause a warning.
    if (!m_string.runs.empty()) {
        if (auto* document = dynamic_cast<PLXDocument*>(m_parser.Root())) {
            if (const PLXFontTableEntry* font = document->fontTable.LookupFont(m_string.runs.front().font)) {
                if (std::optional<std::string> bytes = PLXMLRunTextFromUTF8(m_string.text, font->charset))
                    m_string.text = std::move(*bytes);
                else
                    m_parser.AddWarning(
                        "text in font " + std::to_string(font->id) + " cannot be held by its " +
                        "character set " +
                        PLXMLValues::CharacterSet.NameOf(static_cast<std::int32_t>(font->charset)) +
                        "; the text is kept as read");
            }
        }
    }
    // An "s" outside every object has nobody to take its text: it is dropped.
    if (PLXObject* object = m_parser.CurrentObject()) object->XMLAddStyledRun(m_string);
}

// ---- "colortable" and "color" ----

PLXMLColorTableHandler::PLXMLColorTableHandler(XMLParser& parser)
    : XMLElementHandler(parser),
      m_document(EnclosingDocument(parser, "colortable not contained in a document")) {
    // This happens as the element opens, before any nested "color" is read, so a colortable
    // without colours still discards the stored ones.
    m_document.colorTable.KeepImplicitOnly();
}

void PLXMLColorTableHandler::StartElement(const char* name, const char** attributes) {
    if (std::strcmp(name, "color") == 0)
        m_parser.PushHandler(std::make_unique<PLXMLColorHandler>(m_parser, m_document, attributes));
    else
        XMLElementHandler::StartElement(name, attributes);
}

PLXMLColorHandler::PLXMLColorHandler(XMLParser& parser, PLXDocument& document, const char** attributes)
    : XMLElementHandler(parser) {
    // Scales a fraction to 16 bits, truncating: "0.5" becomes 32767. A missing or negative
    // component is 0, and anything from 1 upwards is 65535.
    auto component = [&](const char* name) -> std::uint16_t {
        const char* value = FindAttribute(attributes, name);
        return value ? PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 65535.0) : 0;
    };
    PLXColor color;
    color.red = component("r");
    color.green = component("g");
    color.blue = component("b");
    document.colorTable.AddColor(color);
}

// ---- "fonttable" and "font" ----

PLXMLFontTableHandler::PLXMLFontTableHandler(XMLParser& parser)
    : XMLElementHandler(parser),
      m_document(EnclosingDocument(parser, "fonttable not contained in a document")) {}

void PLXMLFontTableHandler::StartElement(const char* name, const char** attributes) {
    if (std::strcmp(name, "font") == 0)
        m_parser.PushHandler(std::make_unique<PLXMLFontHandler>(m_parser, m_document, attributes));
    else
        XMLElementHandler::StartElement(name, attributes);
}

PLXMLFontHandler::PLXMLFontHandler(XMLParser& parser, PLXDocument& document, const char** attributes)
    : XMLElementHandler(parser) {
    // Attributes that are absent leave the entry's default values in place; the font is added in
    // every case.
    PLXFontTableEntry entry;
    if (const char* id = FindAttribute(attributes, "id"))
        entry.id = static_cast<std::uint16_t>(PLXMLLeadingID(id));
    if (const char* charset = FindAttribute(attributes, "charset"))
        entry.charset = static_cast<std::uint32_t>(PLXMLValues::CharacterSet.CodeOf(charset));
    if (const char* name = FindAttribute(attributes, "name")) entry.name = FromUTF8OrAsRead(name, 0);
    document.fontTable.AddFont(std::move(entry));
}

// ---- "represent" ----

PLXMLPropRepHandler::PLXMLPropRepHandler(XMLParser& parser, const char** attributes)
    : XMLElementHandler(parser) {
    const char* attribute = FindAttribute(attributes, "attribute");
    const char* object = FindAttribute(attributes, "object");
    // An element without both parts names no property: it is skipped rather than given invented values.
    if (!attribute || !object) return;
    // When no object is open, or the open one is not a graphic object, the property is dropped
    // without a warning.
    if (auto* graphic = dynamic_cast<PLXGraphicObject*>(parser.CurrentObject()))
        graphic->AddRepresent(PLXMLLeadingID(object), parser.AttributeTag(attribute));
}
