// The process-wide drawing state (colours, pen, fill mode and the face chosen last), the text font in the
// platform's LOGFONT fields, and the 8-bit code page of the texts the program keeps and stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compat/gdi/Gdi.h"

namespace slatepen {

using Color = compat::gdi::Color;

struct DrawState {
    Color fgColor = 0;        // pen and text
    Color bgColor = 0xFFFFFF; // brush: fills, area brush, text-box background
    int penStyle = 0;         // 0 solid, 1 dash, 2 dot, 3 dash-dot
    int penWidth = 2;
    int fillOn = 1;
    int outlineOn = 1;
    std::string faceName; // in the texts' code page; empty until a face is chosen
};

// The current state and the one kept while the playback dialog replays.
DrawState& Current();
DrawState& Saved();
// Both back to the program's start (tests).
void ResetDrawStates();

// A text font by the fields the records and the font boxes use. The face is 8-bit text of at most 31 bytes.
struct LogFont {
    std::int32_t lfHeight = 21;
    std::int32_t lfWidth = 9;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 1; // DEFAULT_CHARSET
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0x20; // FF_SWISS
    std::string lfFaceName;
    bool operator==(const LogFont&) const = default;
};
constexpr std::size_t kFaceNameBytes = 31;

// The font after a reset: 21 pixels high, 9 wide, face "宋体".
LogFont DefaultLogFont();
// Copies a face into lfFaceName, cut after whole characters at 31 bytes.
void SetFaceName(LogFont& font, std::string_view face);
// The drawing layer's font for it.
compat::gdi::LogFont ToGdiFont(const LogFont& font);
compat::gdi::Pen MakePen(int style, int width, Color color);
// The platform's default pen of a device context: solid, black, 1 pixel.
inline const compat::gdi::Pen kDefaultPen{compat::gdi::PenStyle::Solid, 1, 0};

// The texts' 8-bit code page: 936 (GBK) unless the setting "CodePage" of the program's settings key says
// otherwise. Load reads the setting; Set overrides it (tests).
unsigned TextCodePage();
void LoadTextCodePage();
void SetTextCodePage(unsigned codePage);
// Conversions between the texts' code page and UTF-16; characters the code page lacks become "?".
std::string ToCodePage(std::u16string_view text);
std::u16string FromCodePage(std::string_view bytes);
// The byte length of the first character.
std::size_t CharacterBytes(std::string_view bytes);
// The byte length of the longest prefix of at most `limit` bytes made of whole characters.
std::size_t WholeCharacters(std::string_view bytes, std::size_t limit);

} // namespace slatepen
