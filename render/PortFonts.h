// Fonts of the drawing ports, named by a 16-bit font id (an index into the process-wide list of installed
// face names, 0 the system font), a point size and style bits (1 bold, 2 italic, 4 underline); the font
// record that realises such a triple, the shared fonts, text measurement and font names in documents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compat/gdi/Gdi.h"
#include "platform/ErrorCodes.h"

class HVWStorageRecord;

struct FontRecord {
    std::int16_t fontId = 0;
    std::int16_t size = 0; // points
    std::uint8_t style = 0;
    std::int16_t escapement = 0; // tenths of a degree
    std::uint8_t realised = 0;
    compat::gdi::Font font;
    compat::gdi::TextMetrics metrics;

    std::int16_t GetDescent() const { return static_cast<std::int16_t>(metrics.descent); }
    std::int16_t GetHeight() const { return static_cast<std::int16_t>(metrics.height); }
};

constexpr std::uint8_t kStyleBold = 1;
constexpr std::uint8_t kStyleItalic = 2;
constexpr std::uint8_t kStyleUnderline = 4;

// Builds the font tables and the shared fonts; returns 0. A second call rebuilds them.
ErrCode InitFonts();
// The font id of an installed face name; 0 when the name is not installed. Start-up installs it as the
// model's font lookup, so IsFontAvailable (model/VrtPort.h) answers by it.
std::int16_t InstalledFontId(std::u16string_view name);
// The face name of an id; empty for an id the list lacks.
std::u16string GetInstalledFontName(std::int16_t id);
// Walk the names by id from 0; the end is an empty name.
std::u16string FirstFontName();
std::u16string NextFontName();
std::int16_t GetSystemFontId();

ErrCode CreateFontRecord(std::unique_ptr<FontRecord>& out, std::int16_t id, std::int16_t size,
                         std::uint8_t style);
void RealizeFont(FontRecord& record, std::int16_t id, std::int16_t size, std::uint8_t style,
                 std::int16_t escapement);
void DestroyFontRecord(std::unique_ptr<FontRecord>& holder);
std::unique_ptr<FontRecord> GetDefaultFont();
std::unique_ptr<FontRecord> GetDialogFont();
std::unique_ptr<FontRecord> GetSmallFont();
// The small font of start-up, which other parts measure text with; null before InitFonts.
const FontRecord* GetSharedSmallFont();

// The extent of count characters of the text: tabbed when it holds a tab, else plain; always true.
bool GetTextExtent(const compat::gdi::DeviceContext& dc, std::u16string_view text, std::size_t count,
                   compat::gdi::Size& out);
std::int32_t TextWidth(std::u16string_view text, std::size_t count, const compat::gdi::DeviceContext& dc);
std::int32_t TextWidthInFont(const FontRecord& font, std::u16string_view text, std::size_t index,
                             std::size_t count);

ErrCode ReadFontName(HVWStorageRecord& storage, std::int16_t& outId);
ErrCode WriteFontName(HVWStorageRecord& storage, std::int16_t id);

// The font's description for a device context (face of its id, cell height at the display's resolution).
compat::gdi::LogFont MakeLogFont(std::int16_t id, std::int16_t size, std::uint8_t style,
                                 std::int16_t escapement);
