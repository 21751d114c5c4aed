/*
 * Keeps process-wide maps between installed face names and 16-bit ids, and turns an id, a point
 * size and style bits into a created font with its metrics. InitFonts has to run first: it fills
 * the maps and only then builds the shared fonts, whose faces are looked up in them. Before that,
 * a name gives id 0 and an id gives an empty name. Measuring selects a font into a device context
 * and asks it for the extent. Documents hold the face name instead of the id, since an id depends
 * on the order in which the faces were enumerated.
 */
#include "render/PortFonts.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "compat/text/Text.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kDisplayDpi = 96;

// walk is the one cursor behind FirstFontName and NextFontName, shared by their callers, so two
// walks cannot be interleaved.
struct FontTables {
    std::map<std::u16string, std::int16_t> byName;
    std::map<std::int16_t, std::u16string> byId;
    std::int16_t walk = 0;
    std::unique_ptr<FontRecord> defaultFont, dialogFont, smallFont;
};

FontTables& Tables() {
    static FontTables tables;
    return tables;
}

void AddFontName(const std::u16string& name, std::int16_t id) {
    Tables().byName[name] = id;
    Tables().byId[id] = name;
}

} // namespace

ErrCode InitFonts() {
    FontTables& t = Tables();
    t.byName.clear();
    t.byId.clear();
    t.walk = 0;
    std::int16_t next = 0;
    for (const std::u16string& family : compat::gdi::EnumerateFontFamilies()) {
        // Stopping here keeps next++ within 16 bits; id 32767 is never handed out.
        if (next == INT16_MAX) break;
        AddFontName(family, next++);
    }
    const std::u16string system = compat::gdi::SystemFontName();
    auto zero = t.byId.find(0);
    if (zero == t.byId.end() || zero->second != system) {
        // The system font answers id 0; the face enumerated first keeps its own name entry.
        t.byId[0] = system;
        // With faces One and Two enumerated and Two the system font, byId[0] becomes Two and
        // byName[Two] changes from 1 to 0, while byId[1] still answers Two.
        t.byName[system] = 0;
    }
    // These look up faces through the maps, so they follow the filling; a second InitFonts frees
    // the earlier records.
    t.defaultFont = GetDefaultFont();
    t.dialogFont = GetDialogFont();
    t.smallFont = GetSmallFont();
    return 0;
}

std::int16_t InstalledFontId(std::u16string_view name) {
    auto it = Tables().byName.find(std::u16string(name));
    return it == Tables().byName.end() ? 0 : it->second;
}

std::u16string GetInstalledFontName(std::int16_t id) {
    auto it = Tables().byId.find(id);
    return it == Tables().byId.end() ? std::u16string() : it->second;
}

std::u16string FirstFontName() {
    Tables().walk = 0;
    return NextFontName();
}

std::u16string NextFontName() {
    std::int16_t& walk = Tables().walk;
    std::u16string name = GetInstalledFontName(walk);
    // The cursor stays put at the first id without a name, so further calls keep returning an
    // empty name until FirstFontName resets it.
    if (!name.empty() && walk < INT16_MAX) ++walk;
    return name;
}

std::int16_t GetSystemFontId() {
    return 0;
}

compat::gdi::LogFont MakeLogFont(std::int16_t id, std::int16_t size, std::uint8_t style,
                                 std::int16_t escapement) {
    compat::gdi::LogFont spec;
    // Points to pixels at 96 dpi: 10 points give 13.33, rounded to 13, and 6 points give 8. A zero
    // or negative size ends up as height 1.
    spec.height = static_cast<int>(std::lround(size * static_cast<double>(kDisplayDpi) / 72.0));
    if (spec.height <= 0) spec.height = 1;
    spec.escapement = escapement;
    // Weight 400 is set only for a style of 0; italic or underline without bold leaves the weight
    // LogFont starts with.
    if (style == 0) {
        spec.weight = 400;
    } else {
        if (style & kStyleBold) spec.weight = 700;
        spec.italic = (style & kStyleItalic) != 0;
        spec.underline = (style & kStyleUnderline) != 0;
    }
    spec.faceName = GetInstalledFontName(id);
    return spec;
}

void RealizeFont(FontRecord& record, std::int16_t id, std::int16_t size, std::uint8_t style,
                 std::int16_t escapement) {
    record.font = compat::gdi::CreateFont(MakeLogFont(id, size, style, escapement));
    record.fontId = id;
    record.size = size;
    record.style = style;
    record.escapement = escapement;
    // A temporary device context reads the metrics once, so GetHeight and GetDescent need none
    // later.
    compat::gdi::DeviceContext info;
    info.SelectFont(record.font);
    record.metrics = info.GetTextMetrics();
    record.realised = 1;
}

ErrCode CreateFontRecord(std::unique_ptr<FontRecord>& out, std::int16_t id, std::int16_t size,
                         std::uint8_t style) {
    out = std::make_unique<FontRecord>();
    RealizeFont(*out, id, size, style, 0);
    return 0;
}

void DestroyFontRecord(std::unique_ptr<FontRecord>& holder) {
    holder.reset();
}

std::unique_ptr<FontRecord> GetDefaultFont() {
    std::unique_ptr<FontRecord> r;
    CreateFontRecord(r, 0, 10, 0);
    return r;
}

std::unique_ptr<FontRecord> GetDialogFont() {
    std::unique_ptr<FontRecord> r;
    CreateFontRecord(r, InstalledFontId(u"MS Shell Dlg"), 8, kStyleBold);
    return r;
}

std::unique_ptr<FontRecord> GetSmallFont() {
    std::unique_ptr<FontRecord> r;
    CreateFontRecord(r, InstalledFontId(u"MS Sans Serif"), 6, 0);
    return r;
}

// The tables own this record, so the pointer must not be kept across another InitFonts.
const FontRecord* GetSharedSmallFont() {
    return Tables().smallFont.get();
}

bool GetTextExtent(const compat::gdi::DeviceContext& dc, std::u16string_view text, std::size_t count,
                   compat::gdi::Size& out) {
    const std::u16string_view part = text.substr(0, std::min(count, text.size()));
    compat::gdi::Size size{};
    if (part.find(u'\t') != std::u16string_view::npos) size = dc.GetTextExtent(part, true);
    if (size.cx == 0 && size.cy == 0) size = dc.GetTextExtent(part, false);
    // Last resort when the device reports no width for real text: 5 characters at an average width
    // of 7 count as 35.
    if (size.cx == 0 && !part.empty()) {
        const compat::gdi::TextMetrics m = dc.GetTextMetrics();
        size = {static_cast<int>(part.size()) * m.averageCharWidth, m.height};
    }
    out = size;
    return true;
}

std::int32_t TextWidth(std::u16string_view text, std::size_t count, const compat::gdi::DeviceContext& dc) {
    compat::gdi::Size size;
    if (!GetTextExtent(dc, text, count, size)) return 0;
    return size.cx;
}

std::int32_t TextWidthInFont(const FontRecord& font, std::u16string_view text, std::size_t index,
                             std::size_t count) {
    compat::gdi::DeviceContext info;
    info.SelectFont(font.font);
    // substr throws when the start lies past the end, so a large index is cut to the length and
    // measures an empty text.
    index = std::min(index, text.size());
    return TextWidth(text.substr(index), count, info);
}

ErrCode ReadFontName(HVWStorageRecord& storage, std::int16_t& outId) {
    std::string bytes;
    if (const ErrCode err = ReadLengthPrefixedString(storage, bytes)) return err;
    // A face that is not installed here becomes id 0, the system font; on a read error outId keeps
    // its value.
    outId = InstalledFontId(compat::text::Widen(bytes));
    return 0;
}

ErrCode WriteFontName(HVWStorageRecord& storage, std::int16_t id) {
    const std::string bytes = compat::text::Narrow(GetInstalledFontName(id));
    return WriteLengthPrefixedBytes(storage, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
