/*
 * Supplies the font boxes with their contents: a fixed table of size names and a sorted list of
 * the installed scalable faces. FillFaces builds the list, its row measures and its selection, and
 * loads the preview mode; OnDropDown then picks the row size for that mode, and DrawItem paints
 * one row by it. The map faces holds what is known of a face and items the order shown, so
 * DrawItem goes from the index to the name and from the name to the map. FillFaces comes first, as
 * it sets the normal row height that OnDropDown returns to.
 */
#include "slatepen/FontBoxes.h"

#include <algorithm>

#include "compat/registry/Registry.h"

namespace slatepen {

using compat::gdi::Point;

const FontSize kFontSizes[32] = {
    {u"初号", 56}, {u"小初", 48}, {u"一号", 35}, {u"小一", 32}, {u"二号", 29}, {u"小二", 24}, {u"三号", 21},
    {u"四号", 19}, {u"五号", 14}, {u"小五", 12}, {u"六号", 10}, {u"小六", 9},  {u"七号", 7},  {u"小七", 6},
    {u"8", 11},    {u"9", 12},    {u"10", 13},   {u"11", 15},   {u"12", 16},   {u"14", 19},   {u"16", 21},
    {u"18", 24},   {u"20", 27},   {u"22", 29},   {u"24", 32},   {u"26", 35},   {u"28", 37},   {u"36", 48},
    {u"48", 60},   {u"72", 96},   {u"96", 120},  {u"128", 144},
};

int FontSizeHeight(int entry) {
    // The bounds are those of the table: entry 6 gives 21, while -1 and 32 give 0, which callers
    // can take as no size.
    return entry >= 0 && entry < 32 ? kFontSizes[entry].lfHeight : 0;
}

namespace {

constexpr const char16_t* kCodeWord = u"QUMOTE";
constexpr const char16_t* kSongFace = u"宋体";
constexpr compat::gdi::Color kHighlight = 0xD77800; // the selection's colour
constexpr compat::gdi::Color kHighlightText = 0xFFFFFF;
constexpr compat::gdi::Color kWindow = 0xFFFFFF;

// Only the letters a to z change; accented and Chinese characters stay as they are.
std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

// The list sorts as the platform's sorted boxes do: without regard to case.
bool ListOrder(const std::u16string& a, const std::u16string& b) {
    const std::u16string ua = Upper(a), ub = Upper(b);
    // Names that differ only in case are ordered by their raw characters, "Arial" before "arial",
    // so the result does not depend on the order in which they came in.
    return ua != ub ? ua < ub : a < b;
}

} // namespace

CFontNameCombo::CFontNameCombo() {
    compat::gdi::LogFont spec;
    spec.faceName = kSongFace;
    spec.height = 12;
    listFont = compat::gdi::CreateFont(spec);
}

void CFontNameCombo::FillFaces() {
    FillFaces(compat::gdi::EnumerateFontFamilyInfo());
}

void CFontNameCombo::FillFaces(const std::vector<compat::gdi::FontFamilyInfo>& families) {
    // 1. The faces, each once; raster faces are skipped.
    for (const compat::gdi::FontFamilyInfo& f : families) {
        // The first report of a name decides its entry. The map is not emptied here, so a second
        // fill adds to the faces already known.
        if (!f.scalable || faces.count(f.name)) continue;
        faces[f.name] = CFontFaceInfo{f.trueType ? 1 : 0, static_cast<std::uint8_t>(f.symbol ? 2 : 1)};
    }
    // 2. Into the sorted list.
    items.clear();
    for (const auto& [name, info] : faces)
        items.push_back(name);
    std::sort(items.begin(), items.end(), ListOrder);
    // 3. A face with a vertical variant ("@" and its name) is listed once, first, under its plain name.
    for (std::size_t k = 0; k + 1 < items.size() && !items[k].empty() && items[k][0] == u'@'; ++k) {
        const std::u16string plain = items[k].substr(1);
        auto it = std::find(items.begin(), items.end(), plain);
        if (it != items.end()) {
            const auto removed = it - items.begin();
            items.erase(it);
            // An entry removed before k moves the rest down by one, so k steps back to stay on the
            // same name.
            if (static_cast<std::size_t>(removed) < k) --k;
        }
    }
    for (std::size_t k = 0; k + 1 < items.size() && !items[k].empty() && items[k][0] == u'@'; ++k)
        items[k] = items[k].substr(1);
    // 4. The standard Chinese face is selected.
    selection = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].rfind(kSongFace, 0) == 0) {
            selection = static_cast<int>(i);
            break;
        }
    // 5. The list's measures.
    compat::gdi::DeviceContext measure;
    measure.SelectFont(listFont);
    normalItemHeight = measure.GetTextExtent(u"str").cy;
    itemHeight = normalItemHeight;
    dropWidth = normalDropWidth;
    // 6. The preview mode from the machine's settings.
    LoadPreviewMode();
}

void CFontNameCombo::LoadPreviewMode() {
    // The machine's settings are only read here; a key that is missing would be made with the mode on.
    compat::reg::Key key;
    if (compat::reg::OpenKey(compat::reg::Hive::LocalMachine, u"Software\\FontTest", false, key) !=
        compat::reg::kOk) {
        compat::reg::Key created;
        if (compat::reg::CreateKey(compat::reg::Hive::LocalMachine, u"Software\\FontTest", created) ==
            compat::reg::kOk) {
            const std::uint8_t one[4] = {1, 0, 0, 0};
            compat::reg::SetValue(created, u"Value", compat::reg::kTypeDword, one, 4);
            compat::reg::CloseKey(created);
        }
        previewMode = true;
        return;
    }
    // A missing or too short value counts as 1 and leaves the preview on; a stored number other
    // than 1 turns it off.
    std::uint32_t value = 1;
    compat::reg::Value stored;
    if (compat::reg::QueryValue(key, u"Value", stored) == compat::reg::kOk && stored.data.size() >= 4)
        value = stored.data[0] | (stored.data[1] << 8) | (stored.data[2] << 16) |
                (static_cast<std::uint32_t>(stored.data[3]) << 24);
    previewMode = value == 1;
    compat::reg::CloseKey(key);
}

void CFontNameCombo::OnDropDown(const std::u16string& editText) {
    typedText = Upper(editText);
    // Typing the code word in either case and opening the list flips the preview. The flip lives
    // in this object only and is not written to the settings.
    if (typedText == kCodeWord) previewMode = !previewMode;
    if (previewMode) {
        itemHeight = 24;
        dropWidth = 300;
    } else {
        itemHeight = normalItemHeight;
        dropWidth = normalDropWidth;
    }
}

std::u16string CFontNameCombo::SelectedFace() const {
    return selection >= 0 && selection < static_cast<int>(items.size()) ? items[selection] : std::u16string();
}

void CFontNameCombo::DrawItem(compat::gdi::DeviceContext& dc, int index, const compat::gdi::Rect& rect,
                              bool selected, bool focused) {
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    const std::u16string& face = items[index];
    if (focused) {
        dc.SelectPen({compat::gdi::PenStyle::Dot, 1, 0});
        dc.SelectBrush({compat::gdi::BrushStyle::Null, 0, 0});
        dc.Rectangle(rect);
    }
    // The fill stays one pixel inside the row, so the dotted focus frame drawn before it remains
    // visible.
    dc.FillRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                selected ? kHighlight : kWindow);
    dc.SetTextColor(selected ? kHighlightText : 0);
    dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
    const auto found = faces.find(face);
    // A name whose "@" was stripped has no entry if its plain form was never reported; it is then
    // drawn with a default CFontFaceInfo.
    const CFontFaceInfo info = found != faces.end() ? found->second : CFontFaceInfo{};
    Point origin{rect.left, rect.top};
    if (previewMode) origin = {origin.x + 3, origin.y + 7};
    if (info.isTrueType) {
        // The TrueType mark: two overlapping letters T.
        compat::gdi::LogFont mark;
        mark.height = 11;
        mark.weight = 700;
        const compat::gdi::Font saved = dc.SelectFont(compat::gdi::CreateFont(mark));
        const compat::gdi::Color text = dc.SetTextColor(0x808080);
        dc.TextOut({origin.x + 1, origin.y + 1}, u"T");
        dc.SetTextColor(selected ? kHighlightText : 0);
        dc.TextOut({origin.x + 5, origin.y + 3}, u"T");
        // Colour and font go back to what they were before the mark, and the text moves 17 pixels
        // right to clear both letters.
        dc.SetTextColor(text);
        dc.SelectFont(saved);
        origin.x += 17;
    }
    if (previewMode) {
        // A symbol face would show its own name as signs, so the name is written in the list font
        // first and sample letters in the face follow after a gap of 5 pixels.
        if (info.charSet == 2) {
            dc.SelectFont(listFont);
            dc.TextOut(origin, face);
            origin.x += dc.GetTextExtent(face).cx + 5;
        }
        compat::gdi::LogFont own;
        own.faceName = face;
        own.height = 20;
        dc.SelectFont(compat::gdi::CreateFont(own));
        // The 5 pixels up undo most of the 7 added above: the 20-pixel sample starts 2 below the
        // top of the 24-pixel row, which leaves about 2 under it.
        dc.TextOut({origin.x, origin.y - 5}, info.charSet == 2 ? u"AbBdDfGhIj" : face);
    } else {
        dc.SelectFont(listFont);
        dc.TextOut(origin, face);
    }
}

} // namespace slatepen
