/*
 * Keeps a row-wrapped toolbar as plain data and draws it without any child windows. The entries
 * and their wrapped flags go into Layout, which works out one rectangle for each entry and the
 * total size; hit testing and painting then only read those results. Layout therefore has to run
 * after each change of the flags, as the constructor and WrapEvery see to. The vectors of entries,
 * flags and rectangles share one index, which is also what ButtonAt returns and Paint takes as its
 * hot entry. The pictures are drawn with lines and shapes from the command's id, so no bitmaps are
 * loaded.
 */
#include "slatepen/WrapToolBar.h"

#include <algorithm>

#include "slatepen/Commands.h"

namespace slatepen {

using compat::gdi::Brush;
using compat::gdi::BrushStyle;
using compat::gdi::Color;
using compat::gdi::DeviceContext;
using compat::gdi::Pen;
using compat::gdi::PenStyle;
using compat::gdi::Point;
using compat::gdi::Rect;

// The order matters: WrapEvery counts positions in this list, separators included, so an inserted
// entry moves the row ends after it.
const std::vector<ToolEntry> kDrawingTools = {
    {cmd::kRelatedMenu, u"相关菜单命令"},
    {cmd::kTransparent, u"透明显示"},
    {cmd::kTemporaryExit, u"临时退出 [ALT+1]"},
    {cmd::kPointer, u"标准指针"},
    {0, u""},
    {cmd::kScreenMode, u"白屏->黑屏->末图->首图"},
    {cmd::kFlashBlock, u"闪烁不规则块"},
    {cmd::kFlashRect, u"闪烁矩形块"},
    {cmd::kMagnifier, u"放大/缩小[左/右键]"},
    {0, u""},
    {cmd::kFloodFill, u"以当前背景色填充"},
    {cmd::kAreaBrush, u"面状画笔"},
    {cmd::kPen, u"画笔"},
    {cmd::kLine, u"线段"},
    {cmd::kArrow, u"尾部带箭头的线段"},
    {cmd::kPolyline, u"折线"},
    {cmd::kRectangle, u"矩形"},
    {cmd::kRoundRect, u"圆角矩形"},
    {0, u""},
    {cmd::kEllipse, u"椭圆"},
    {cmd::kFlashMark, u"闪烁标记"},
    {cmd::kColorPick, u"取鼠标左/右点击处颜色为前/背景色"},
    {cmd::kText, u"输入文字"},
    {0, u""},
    {cmd::kUndo, u"撤销最后一步作图操作"},
    {cmd::kRedo, u"恢复刚才所作的撤销"},
    {cmd::kClearAll, u"清除全部作图记录"},
    {cmd::kReplay, u"回放作图记录"},
    {0, u""},
};

// The flags are sized from entries_, not from the parameter, which has been moved from by then.
// This relies on entries_ being declared before wrapped_ in the class.
CWrapToolBar::CWrapToolBar(std::vector<ToolEntry> entries)
    : entries_(std::move(entries)), wrapped_(entries_.size(), false) {
    Layout();
}

// With n = 5 the entries at index 4, 9, 14 and so on end their rows. Zero or a negative n clears
// all the flags, and the test of n comes first so that the remainder is never taken by zero.
void CWrapToolBar::WrapEvery(int n) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        wrapped_[i] = n > 0 && (i + 1) % static_cast<std::size_t>(n) == 0;
    Layout();
}

// Places the entries from left to right and starts a new row after each wrapped one. For the
// drawing tools wrapped every 5, the widest row is the third, with five buttons: 5 + 5 * 23 = 120,
// so the client width is 125. The six rows give a height of 5 + 6 * 22 + 5 = 142.
void CWrapToolBar::Layout() {
    rects_.assign(entries_.size(), {});
    int x = kBorder, y = kBorder, widest = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A separator that ends a row takes no room of its own.
        const int w = entries_[i].id == 0 ? (wrapped_[i] ? 0 : kSeparatorWidth) : kButtonWidth;
        rects_[i] = {x, y, x + w, y + kButtonHeight};
        x += w;
        widest = std::max(widest, x);
        // A wrapped last entry starts no new row, which would only add empty height.
        if (wrapped_[i] && i + 1 < entries_.size()) {
            x = kBorder;
            y += kButtonHeight;
        }
    }
    size_ = {widest + kBorder, y + kButtonHeight + kBorder};
}

Rect CWrapToolBar::EntryRect(std::size_t index) const {
    return index < rects_.size() ? rects_[index] : Rect{};
}

compat::gdi::Size CWrapToolBar::ClientSize() const {
    return size_;
}

// The right and bottom edges are exclusive, so a point on the border between two neighbours
// belongs to just one of them.
std::optional<std::size_t> CWrapToolBar::ButtonAt(Point p) const {
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        if (entries_[i].id != 0 && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return std::nullopt;
}

void CWrapToolBar::Paint(compat::gdi::Bitmap& image, const std::function<ButtonState(int)>& state,
                         std::optional<std::size_t> hot) const {
    constexpr Color kFace = 0xD8D8D8, kDark = 0x808080, kLight = 0xFFFFFF, kPressed = 0xB8B8B8;
    // The picture takes the size from the last Layout and is filled with the face colour, so
    // nothing of an earlier painting remains.
    image.Resize(size_.cx, size_.cy, kFace);
    DeviceContext dc(&image);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Rect& r = rects_[i];
        if (entries_[i].id == 0) {
            // A separator that ends its row has no width and gets no dash.
            if (r.Width() == 0) continue;
            dc.SelectPen({PenStyle::Solid, 1, kDark});
            dc.MoveTo({(r.left + r.right) / 2 - 2, (r.top + r.bottom) / 2});
            dc.LineTo({(r.left + r.right) / 2 + 2, (r.top + r.bottom) / 2});
            continue;
        }
        // Without a state function the buttons are painted enabled and unchecked.
        const ButtonState s = state ? state(entries_[i].id) : ButtonState{};
        if (s.checked || (hot && *hot == i)) {
            // The fill stays one pixel inside the rectangle and leaves room for the edge lines
            // drawn next.
            dc.FillRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, s.checked ? kPressed : kFace);
            dc.SelectPen({PenStyle::Solid, 1, s.checked ? kDark : kLight});
            // The edge is one path from the bottom left corner up, across, down and back. Only the
            // pen changes at the top right corner, as the drawing position carries on. Light above
            // and dark below looks raised; a checked button swaps the two and looks sunken.
            dc.MoveTo({r.left, r.bottom - 1});
            dc.LineTo({r.left, r.top});
            dc.LineTo({r.right - 1, r.top});
            dc.SelectPen({PenStyle::Solid, 1, s.checked ? kLight : kDark});
            dc.LineTo({r.right - 1, r.bottom - 1});
            dc.LineTo({r.left, r.bottom - 1});
        }
        // A checked button's picture moves one pixel right and down with the pressed look. At 3 +
        // 1 + 16 = 20 of 23 pixels across and 3 + 1 + 15 = 19 of 22 down, it still fits.
        const int offset = s.checked ? 1 : 0;
        DrawButtonPicture(dc, entries_[i].id, {r.left + 3 + offset, r.top + 3 + offset}, s.enabled);
    }
}

// The pictures are simple drawings of what each command does.
void DrawButtonPicture(DeviceContext& dc, int id, Point o, bool enabled) {
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xC00000 a dark blue. Disabled
    // pictures use greys in their place.
    const Color ink = enabled ? 0x000000 : 0xA0A0A0;
    const Color red = enabled ? 0x0000FF : 0xA0A0A0, blue = enabled ? 0xC00000 : 0xB0B0B0;
    const Brush none{BrushStyle::Null, 0, 0};
    auto pen = [&](Color c, int w = 1) { dc.SelectPen({PenStyle::Solid, w, c}); };
    auto line = [&](int x0, int y0, int x1, int y1) {
        dc.MoveTo({o.x + x0, o.y + y0});
        dc.LineTo({o.x + x1, o.y + y1});
    };
    // The fill 0xFFFFFFFF stands for no fill; it lies outside the 24-bit colours, so it cannot be
    // mistaken for white.
    auto rect = [&](int l, int t, int r, int b, Color fill) {
        dc.SelectBrush(fill == 0xFFFFFFFF ? none : Brush{BrushStyle::Solid, fill, 0});
        dc.Rectangle({o.x + l, o.y + t, o.x + r, o.y + b});
    };
    // Cases that select no pen or brush of their own, such as the ellipse, rely on this thin
    // outline without a fill.
    dc.SelectBrush(none);
    pen(ink);
    switch (id) {
    case cmd::kRelatedMenu:
        for (int y : {3, 7, 11})
            line(2, y, 14, y);
        break;
    case cmd::kTransparent:
        rect(1, 1, 11, 10, 0xFFFFFFFF);
        // The second rectangle inverts what lies under it, so the first one shows through. The
        // brush colour does not count in this mode, but the brush must not be the null one or
        // nothing would be inverted.
        dc.SetROP2(compat::gdi::R2_NOT);
        dc.SelectPen({PenStyle::Null, 1, 0});
        rect(5, 5, 15, 14, 0x000000);
        dc.SetROP2(compat::gdi::R2_COPYPEN);
        break;
    case cmd::kTemporaryExit:
        rect(2, 1, 10, 14, 0xFFFFFFFF);
        pen(red, 2);
        line(7, 7, 15, 7);
        line(12, 4, 15, 7);
        line(12, 10, 15, 7);
        break;
    case cmd::kPointer:
        // Rows that grow by one pixel each, from 0 to 8, build up the arrow head.
        for (int k = 0; k < 9; ++k)
            line(4, 2 + k, 4 + k, 2 + k);
        line(7, 10, 10, 14);
        break;
    case cmd::kScreenMode:
        rect(1, 2, 8, 13, 0xFFFFFF);
        rect(8, 2, 15, 13, ink);
        break;
    case cmd::kFlashBlock: {
        const Point p[] = {{o.x + 2, o.y + 5},
                           {o.x + 8, o.y + 1},
                           {o.x + 14, o.y + 6},
                           {o.x + 10, o.y + 14},
                           {o.x + 3, o.y + 12}};
        dc.SelectBrush({BrushStyle::Solid, enabled ? 0x00C0FFu : 0xC0C0C0u, 0});
        dc.Polygon(p, 5);
        break;
    }
    case cmd::kFlashRect:
        rect(2, 3, 14, 12, enabled ? 0x00C0FF : 0xC0C0C0);
        break;
    case cmd::kMagnifier:
        pen(ink, 2);
        dc.Ellipse({o.x + 1, o.y + 1, o.x + 10, o.y + 10});
        line(9, 9, 14, 14);
        break;
    case cmd::kFloodFill:
        rect(3, 4, 11, 13, blue);
        pen(blue, 2);
        line(11, 6, 14, 11);
        break;
    case cmd::kAreaBrush:
        rect(2, 4, 14, 11, blue);
        break;
    case cmd::kPen:
        pen(ink);
        // The strokes join into a zigzag: k = 0 runs from (2, 12) to (4, 7), and k = 1 from there
        // to (6, 12).
        for (int k = 0; k < 5; ++k)
            line(2 + 2 * k, 12 - (k % 2) * 5, 4 + 2 * k, 7 + (k % 2) * 5);
        break;
    case cmd::kLine:
        pen(ink, 2);
        line(2, 13, 14, 2);
        break;
    case cmd::kArrow: {
        pen(ink, 2);
        line(2, 13, 11, 4);
        const Point head[] = {{o.x + 14, o.y + 1}, {o.x + 8, o.y + 3}, {o.x + 12, o.y + 7}};
        dc.SelectBrush({BrushStyle::Solid, ink, 0});
        dc.Polygon(head, 3);
        break;
    }
    case cmd::kPolyline: {
        const Point p[] = {
            {o.x + 1, o.y + 12}, {o.x + 5, o.y + 3}, {o.x + 10, o.y + 11}, {o.x + 15, o.y + 2}};
        dc.Polyline(p, 4);
        break;
    }
    case cmd::kRectangle:
        rect(2, 3, 14, 12, 0xFFFFFFFF);
        break;
    case cmd::kRoundRect:
        dc.RoundRect({o.x + 1, o.y + 2, o.x + 15, o.y + 13}, 6, 6);
        break;
    case cmd::kEllipse:
        dc.Ellipse({o.x + 1, o.y + 3, o.x + 15, o.y + 13});
        break;
    case cmd::kFlashMark:
        pen(red, 2);
        line(8, 2, 8, 13);
        line(2, 7, 14, 7);
        line(3, 2, 13, 12);
        line(13, 2, 3, 12);
        break;
    case cmd::kColorPick:
        pen(ink, 2);
        line(3, 13, 10, 6);
        rect(10, 2, 14, 6, red);
        break;
    case cmd::kText:
    case cmd::kBold:
    case cmd::kItalic:
    case cmd::kUnderline: {
        // A letter in the style the button stands for.
        compat::gdi::LogFont f;
        f.faceName = u"DejaVu Serif";
        f.height = 14;
        f.weight = id == cmd::kText || id == cmd::kBold ? 700 : 400;
        f.italic = id == cmd::kItalic;
        f.underline = id == cmd::kUnderline;
        dc.SelectFont(compat::gdi::CreateFont(f));
        dc.SetTextColor(ink);
        dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
        dc.TextOut({o.x + 3, o.y}, id == cmd::kText     ? u"A"
                                   : id == cmd::kBold   ? u"B"
                                   : id == cmd::kItalic ? u"I"
                                                        : u"U");
        break;
    }
    case cmd::kUndo:
    case cmd::kRedo: {
        pen(blue, 2);
        // Redo is undo mirrored by x to 16 - x: 4 becomes 12, 13 becomes 3 and 7 becomes 9. A
        // change to one arm has to be made on both sides.
        const bool undo = id == cmd::kUndo;
        line(undo ? 4 : 12, 5, undo ? 13 : 3, 5);
        line(undo ? 13 : 3, 5, undo ? 13 : 3, 12);
        line(undo ? 4 : 12, 5, undo ? 7 : 9, 2);
        line(undo ? 4 : 12, 5, undo ? 7 : 9, 8);
        break;
    }
    case cmd::kClearAll:
        pen(red, 2);
        line(3, 3, 13, 12);
        line(13, 3, 3, 12);
        break;
    case cmd::kReplay: {
        const Point p[] = {{o.x + 4, o.y + 2}, {o.x + 13, o.y + 7}, {o.x + 4, o.y + 13}};
        dc.SelectBrush({BrushStyle::Solid, enabled ? 0x008000u : 0xB0B0B0u, 0});
        dc.Polygon(p, 3);
        break;
    }
    // An id without a picture leaves the button blank.
    default:
        break;
    }
    dc.SetROP2(compat::gdi::R2_COPYPEN);
}

} // namespace slatepen
