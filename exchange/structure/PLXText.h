// The text block of an exchange document: a styled string with its justification, line height, word-wrap
// width, label alignment, rotation and line starts. In PLXML its text is the element's content, one "s"
// element per style run, each run converted between its font's character set and UTF-8.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXTypes.h"

constexpr std::uint16_t kPLXTextTag = 0x8006;

class PLXText : public PLXGraphicObject {
public:
    explicit PLXText(std::uint32_t id, std::string initialText = {})
        : PLXText(kPLXTextTag, id, std::move(initialText)) {}
    PLXText(const PLXText& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "t"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    bool XMLHasContent() const override { return true; }
    // The represented properties of the base, then the "s" elements of the text.
    void XMLWriteContent(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXText>(*this); }
    // Appends the text of one "s" element with its run.
    void XMLAddStyledRun(const PLXString& run) override { text.Append(run); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    void SetText(const PLXString& styled) { text = styled; }

    std::vector<std::uint16_t> lineStarts; // 0x0704
    std::int32_t rotationAngle = 0;        // 0x0205, kept as read
    std::int32_t lineHeight = 0;           // 0x0702, 16.16; 0 variable, 1 auto
    std::int32_t wordWrapWidth = 0;        // 0x0703, 16.16; 0 none
    std::int32_t justification = 0;        // 0x0701, justification table
    std::int32_t labelAlignment = 0;       // 0x0705, label-display table
    PLXString text;                        // 0x0700

protected:
    // For classes that are texts under a tag of their own.
    PLXText(std::uint16_t tag, std::uint32_t id, std::string initialText)
        : PLXGraphicObject(tag, id), text(std::move(initialText)) {}
};

// The character set of a font in the font table of the document whose XML is being written (the top of the
// current-font-table stack); nothing when no document is being written or the font is not in its table.
std::optional<std::uint32_t> PLXMLFontCharSet(std::uint16_t fontID);

// The UTF-8 form of a run's bytes. With a character set that this system can convert, the bytes are decoded
// in it and a byte sequence it does not define throws std::runtime_error "Text cannot be converted to
// Unicode" (decoding them in another code page would change the text). Without one (0, unknown or
// unavailable) the run holds what the reader kept: bytes that are UTF-8 are written as they stand, other
// bytes (older documents) are decoded in the ANSI code page and then 1252, and the same error is thrown when
// both fail.
std::string PLXMLRunTextToUTF8(std::string_view bytes, std::uint32_t charset);

// The bytes a run read from UTF-8 keeps. With a character set that this system can convert, the text in it,
// or nothing when it cannot hold every character (the reader then keeps the text as read and warns); without
// one, the UTF-8 text itself, which PLXMLRunTextToUTF8 writes back unchanged. Invalid UTF-8 throws "Invalid
// UTF-8 text".
std::optional<std::string> PLXMLRunTextFromUTF8(std::string_view utf8, std::uint32_t charset);
