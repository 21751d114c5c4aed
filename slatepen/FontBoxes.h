// The font bar's boxes: the owner-drawn box of the installed font faces, with its preview mode, and the
// box of font sizes by their Chinese typesetting names and in points.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace slatepen {

struct FontSize {
    const char16_t* name;
    int lfHeight;
};
// The 32 entries of the size box, in order.
extern const FontSize kFontSizes[32];
// Entry 6, "三号", the height of the default font, is selected at start.
constexpr int kDefaultSizeEntry = 6;
// The lfHeight an entry sets; 0 for no entry.
int FontSizeHeight(int entry);

struct CFontFaceInfo {
    int isTrueType = 0;
    std::uint8_t charSet = 1; // 2: a symbol face
};

class CFontNameCombo {
public:
    // The list's font: the items are drawn in it and measure by it.
    CFontNameCombo();

    // Fills the list from the faces the font system reports (by default, the installed families): raster
    // faces are left out, faces with a vertical variant come first under their plain names, and the first
    // face whose name begins with "宋体" is selected.
    void FillFaces();
    void FillFaces(const std::vector<compat::gdi::FontFamilyInfo>& families);
    // The preview mode from HKEY_LOCAL_MACHINE "Software\FontTest", value "Value": on when 1 or unreadable.
    void LoadPreviewMode();
    // The list drops down with `editText` typed in the box: the code word toggles the preview mode.
    void OnDropDown(const std::u16string& editText);
    // Paints item `index` into `rect` of the context.
    void DrawItem(compat::gdi::DeviceContext& dc, int index, const compat::gdi::Rect& rect, bool selected,
                  bool focused);
    // The selected face, or empty.
    std::u16string SelectedFace() const;

    std::u16string typedText;
    bool previewMode = false;
    compat::gdi::Font listFont;
    std::map<std::u16string, CFontFaceInfo> faces;
    std::vector<std::u16string> items; // in list order
    int selection = -1;
    int normalDropWidth = 160;
    int normalItemHeight = 0;
    // What the list shows now.
    int dropWidth = 160;
    int itemHeight = 0;
};

} // namespace slatepen
