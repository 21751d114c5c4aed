/*
 * Keeps the drawing states and turns their parts into what the drawing layer takes: face names
 * into UTF-16, style numbers into pens. The text functions all go by gCodePage, so
 * LoadTextCodePage belongs before the first conversion: bytes made under one code page can read
 * wrongly under another. The two states are statics made on first use and handed out by reference,
 * so a change by one caller is seen by the next.
 */
#include "slatepen/DrawState.h"

#include "compat/registry/Registry.h"
#include "compat/text/Text.h"

namespace slatepen {
namespace {

constexpr unsigned kDefaultCodePage = 936;
unsigned gCodePage = kDefaultCodePage;

} // namespace

DrawState& Current() {
    static DrawState state;
    return state;
}

DrawState& Saved() {
    static DrawState state;
    return state;
}

void ResetDrawStates() {
    Current() = DrawState();
    Saved() = DrawState();
}

LogFont DefaultLogFont() {
    LogFont font;
    SetFaceName(font, ToCodePage(u"宋体"));
    return font;
}

void SetFaceName(LogFont& font, std::string_view face) {
    // The cut never splits a double-byte character: under 936, sixteen Chinese characters take 32
    // bytes, so fifteen are kept, 30 bytes.
    font.lfFaceName.assign(face.substr(0, WholeCharacters(face, kFaceNameBytes)));
}

compat::gdi::LogFont ToGdiFont(const LogFont& font) {
    compat::gdi::LogFont out;
    out.faceName = FromCodePage(font.lfFaceName);
    out.height = font.lfHeight;
    out.width = font.lfWidth;
    out.weight = font.lfWeight;
    out.italic = font.lfItalic != 0;
    out.underline = font.lfUnderline != 0;
    out.escapement = font.lfEscapement;
    return out;
}

compat::gdi::Pen MakePen(int style, int width, Color color) {
    using compat::gdi::PenStyle;
    PenStyle s = PenStyle::Solid;
    // Numbers without a case, 4 among them, give a solid pen.
    switch (style) {
    case 1:
        s = PenStyle::Dash;
        break;
    case 2:
        s = PenStyle::Dot;
        break;
    case 3:
        s = PenStyle::DashDot;
        break;
    case 5:
        s = PenStyle::Null;
        break;
    default:
        break;
    }
    return {s, width, color};
}

unsigned TextCodePage() {
    return gCodePage;
}

void LoadTextCodePage() {
    // Set first, so a missing key, a wrong type or an unknown code page ends at 936.
    gCodePage = kDefaultCodePage;
    compat::reg::Key key;
    if (compat::reg::OpenKey(compat::reg::Hive::CurrentUser, u"Software\\Varnholt\\slatepen\\Settings", false,
                             key) != compat::reg::kOk)
        return;
    compat::reg::Value value;
    if (compat::reg::QueryValue(key, u"CodePage", value) == compat::reg::kOk &&
        value.type == compat::reg::kTypeDword && value.data.size() == 4) {
        // The lowest byte comes first: A8 03 00 00 gives 168 + 768 = 936.
        const unsigned cp = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                            (static_cast<unsigned>(value.data[3]) << 24);
        if (compat::text::IsKnownCodePage(cp)) gCodePage = cp;
    }
    compat::reg::CloseKey(key);
}

void SetTextCodePage(unsigned codePage) {
    gCodePage = codePage;
}

std::string ToCodePage(std::u16string_view text) {
    std::string out;
    compat::text::FromUtf16(text, gCodePage, out, '?');
    return out;
}

std::u16string FromCodePage(std::string_view bytes) {
    std::u16string out;
    compat::text::ToUtf16(bytes, gCodePage, out, false);
    return out;
}

std::size_t CharacterBytes(std::string_view bytes) {
    return compat::text::CharacterLength(bytes, gCodePage);
}

std::size_t WholeCharacters(std::string_view bytes, std::size_t limit) {
    return compat::text::CharacterPrefix(bytes, limit, gCodePage);
}

} // namespace slatepen
