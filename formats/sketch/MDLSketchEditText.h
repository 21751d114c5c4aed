// The edit text of a sketch text object ("$MDLEdittext:", type code 21): its characters with style runs,
// written as a small RTF dialect in the text form and in two binary layouts (mode 0 big-endian, mode 1
// little-endian); and the parse of a payload read from a file into the characters, style runs, line starts,
// justification and word wrap of an exchange text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/base/PLXTypes.h"
#include "formats/sketch/MDLSketchObj.h"

struct MDLSketchEditRun {
    std::int32_t start = 0;
    std::string font;
    std::int32_t face = 0; // 1 bold, 2 italic, 4 underline, 8 superscript, 16 subscript, 32 formula
    std::int32_t size = 0; // tenths of a point
    std::int32_t red = 0, green = 0, blue = 0;
};

class MDLSketchEditText : public MDLSketchObj {
public:
    explicit MDLSketchEditText(std::int32_t typeCode = 21) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;

    // The payload alone, in the write mode.
    std::string Payload() const;

    std::string text;
    std::int32_t wordWrap = 0;
    std::int32_t justification = 0; // -1 right, 0 left, 1 centre
    std::vector<MDLSketchEditRun> runs;
};

// What the parse of an edit-text payload needs of the document being built.
class EditTextContext {
public:
    virtual ~EditTextContext() = default;
    // The font-table ID of a font name (-1 for an empty name).
    virtual std::int32_t FontIndexByName(const std::string& name) = 0;
    // The colour-table index of an 8-bit colour.
    virtual std::int32_t ColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue) = 0;
    // The Mac Roman code page for this and every later font entry.
    virtual void UseMacCodePage() = 0;
    virtual PLXFontStyle CaptionStyle() const = 0;
};

struct EditTextParse {
    std::string characters; // line breaks are CR
    std::vector<PLXStyleRun> runs;
    std::vector<std::uint16_t> lineStarts;
    std::int32_t justification = 0;
    bool wordWrap = false;
};

// Parses a payload in `mode`; `textColor` is the text object's colour index (0 without one). False for a
// text-form payload that is no edit text. Throws ffBinaryError "Unexpected end of file." for a binary
// payload that ends early.
bool ParseEditText(std::string_view payload, int mode, EditTextContext& context, std::int32_t textColor,
                   EditTextParse& result);
