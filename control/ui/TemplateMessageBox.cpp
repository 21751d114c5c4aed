/*
 * Builds a message box out of its text and type bits, runs it modally and answers the button
 * pressed. The CDialogTemplate constructor measures the text, lays the items out in pixels and
 * converts them to dialog units; Run then writes them as a binary dialog template, reads that back
 * and creates the dialog from what was read. BoxHandler ends the dialog and adds the check box's
 * flag to the button id. One shared record, cleared at the start of each TemplateMessageBox call,
 * keeps the help and beep details of the latest box.
 */
#include "control/ui/TemplateMessageBox.h"

#include <algorithm>
#include <cstring>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Widgets.h"
#include "control/module/ClassFactories.h"

using namespace tmb;
using compat::ui::Rect;

namespace {

TemplateMessageBoxRecord gRecord;

std::u16string Cut(const std::u16string& text) {
    return text.size() > kMaxText ? text.substr(0, kMaxText) : text;
}

// The text broken at blanks into lines no wider than `limit` (a word wider than the limit stands alone);
// answers the widest line and the height.
compat::ui::Size MeasureWrapped(const std::u16string& text, int limit, const MessageBoxMetrics& m) {
    // With a limit of 50 and characters 10 wide, "aaa bb cc" breaks after "aaa" (30 + 10 + 20 =
    // 60) and keeps "bb cc" together (20 + 10 + 20 = 50), so the answer is 50 wide and two lines
    // high.
    int widest = 0, lines = 0;
    std::size_t start = 0;
    // The test is <= so that an empty text still counts as one line, and a text ending in a
    // newline gets an empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string paragraph = text.substr(start, end - start);
        int lineWidth = 0;
        bool any = false;
        std::size_t at = 0;
        ++lines;
        while (at < paragraph.size()) {
            std::size_t blank = paragraph.find(u' ', at);
            if (blank == std::u16string::npos) blank = paragraph.size();
            const int word = static_cast<int>(blank - at) * m.charWidth;
            // The blank before a word counts only when a word already stands in the paragraph;
            // when the word moves to a new line, its blank is dropped.
            const int space = any ? m.charWidth : 0;
            if (any && lineWidth + space + word > limit) {
                widest = std::max(widest, lineWidth);
                ++lines;
                lineWidth = word;
            } else {
                lineWidth += space + word;
            }
            any = true;
            at = blank + 1;
        }
        widest = std::max(widest, std::min(lineWidth, std::max(limit, lineWidth)));
        start = end + 1;
        if (end == text.size()) break;
    }
    return {widest, lines * m.lineHeight};
}

int IconOf(std::uint32_t type) {
    // The four bits are compared as one value, not tested singly. The 0 for other values means no
    // icon, and the constructor then lays the text out without room for one.
    switch (type & 0xF0) {
    case 0x10:
        return compat::ui::kIconHand;
    case 0x20:
        return compat::ui::kIconQuestion;
    case 0x30:
        return compat::ui::kIconExclamation;
    case 0x40:
        return compat::ui::kIconAsterisk;
    default:
        return 0;
    }
}

void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}
void PutText(std::string& out, const std::u16string& text) {
    for (char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
}
// Pads relative to the start of the string, so the string must begin with the template itself.
void Align4(std::string& out) {
    while (out.size() % 4)
        out.push_back('\0');
}

// Reads what the Put functions write. A read past the end clears `ok` and yields 0, and nothing
// sets `ok` again, so callers can read several fields in a row and test it once afterwards.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool ok = true;
    std::uint16_t U16() {
        if (at + 2 > bytes.size()) {
            ok = false;
            return 0;
        }
        const auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                  static_cast<unsigned char>(bytes[at + 1]) << 8);
        at += 2;
        return v;
    }
    std::uint32_t U32() {
        // The low half is read in its own statement because the operands of | have no fixed order
        // of evaluation, and each U16 call moves `at`.
        const std::uint32_t lo = U16();
        return lo | static_cast<std::uint32_t>(U16()) << 16;
    }
    std::u16string Text() {
        std::u16string s;
        for (;;) {
            const std::uint16_t c = U16();
            if (!ok || c == 0) break;
            // Keeps a string without a terminator from growing without bound. Texts written
            // through Cut stay within kMaxText and pass.
            if (s.size() > kMaxText) {
                ok = false;
                break;
            }
            s.push_back(static_cast<char16_t>(c));
        }
        return s;
    }
    // Rounds up to a multiple of four, as Align4 does when writing: 13 becomes 16, and 16 stays.
    void Align() { at = (at + 3) & ~std::size_t(3); }
};

// The dialog procedure of the box.
class BoxHandler : public compat::ui::DialogHandler {
public:
    // Keeps a reference, so the template must outlive the handler; Run meets this by making the
    // handler a local of the template's own method.
    explicit BoxHandler(const CDialogTemplate& t) : t_(t) {}
    void OnInit(compat::ui::Dialog& dialog) override {
        if (compat::ui::Control* box = dialog.FindControl(kIdCheckBox)) box->checked = false;
        closeGrayed = !t_.hasCancel && !t_.okOnly;
    }
    void OnCommand(compat::ui::Dialog& dialog, int id) override {
        // Reached when the box has no Cancel control. A Yes/No box has neither flag set, so the
        // command is dropped and the box stays open until a button is chosen.
        if (id == compat::ui::IDCANCEL && !dialog.FindControl(compat::ui::IDCANCEL)) {
            // Escape or the close box.
            if (t_.hasCancel)
                dialog.End(compat::ui::IDCANCEL);
            else if (t_.okOnly)
                dialog.End(compat::ui::IDOK);
            return;
        }
        // Cancel ends the box with its bare id, so a ticked check box is not reported with it.
        if (id == compat::ui::IDCANCEL) {
            dialog.End(compat::ui::IDCANCEL);
            return;
        }
        // Help leaves the box open and only notes the request. The extension is cut only when no
        // slash follows the last dot: "/opt/tool.so" gives "/opt/tool.hlp", while
        // "/opt/app.d/tool" keeps its directory and becomes "/opt/app.d/tool.hlp".
        if (id == kIdHelp) {
            ++gRecord.helpRequests;
            std::string path = compat::text::ToUtf8(veranth::ModulePath());
            const std::size_t dot = path.rfind('.');
            if (dot != std::string::npos && path.find('/', dot) == std::string::npos) path.erase(dot);
            gRecord.helpFile = path + ".hlp";
            return;
        }
        // Ticking the box must not end the dialog; its state is read when a button is pressed.
        if (id == kIdCheckBox) return;
        // The answer is the button id plus a flag, for example 6 + kDontAskAgain for Yes with the
        // box ticked, so a caller offering the check box must separate the two before comparing
        // ids.
        int result = id;
        const compat::ui::Control* box = dialog.FindControl(kIdCheckBox);
        if (box && box->checked) {
            if (t_.checkMode == CDialogTemplate::CheckMode::Ask) result += kDontAskAgain;
            if (t_.checkMode == CDialogTemplate::CheckMode::Show) result += kDontShowAgain;
        }
        dialog.End(result);
    }
    bool closeGrayed = false;

private:
    const CDialogTemplate& t_;
};

} // namespace

TemplateMessageBoxRecord& LastTemplateMessageBox() {
    return gRecord;
}

CDialogTemplate::CDialogTemplate(const std::u16string& text, std::uint32_t type, const MessageBoxMetrics& m)
    : metrics_(m) {
    icon = IconOf(type);
    const int s = m.screenWidth;
    // The width at which text wraps, in pixels: on a 1024 wide screen it is 612 without an icon,
    // and 512 + 84 - 32 = 564 with one 32 wide.
    const int limit = icon ? s / 2 + 84 - m.iconWidth : s / 2 + 100;
    // The text is cut before measuring because AddItem cuts it too; otherwise room would be made
    // for characters that are not shown.
    const compat::ui::Size measured = MeasureWrapped(Cut(text), limit, m);
    Rect textRect{16, 16, measured.width + 28, measured.height + 21};
    Rect dialog{0, 0, measured.width + 28, std::max(measured.height + 21, 70)};
    style = (type & kSystemModal) ? (kBoxStyle | DS_SYSMODAL) : kBoxStyle;
    int iconBottom = 0;
    if (icon) {
        textRect.left += m.iconWidth + 8;
        textRect.right += m.iconWidth + 8;
        dialog.right = textRect.right + 8;
        AddItem(Kind::Static, kIdIcon, {8, 8, m.iconWidth + 10, m.iconHeight + 10}, u"");
        iconBottom = m.iconHeight + 10;
    }
    AddItem(Kind::Static, kIdText, textRect, text);

    const std::uint32_t set = type & 0xF;
    const bool yesNo = set == 3 || set == 4;
    const bool yesAll = yesNo && (type & kYesToAll), noAll = yesNo && (type & kNoToAll);
    // The number of buttons is needed before any is placed, since the row's width and the default
    // button depend on it. It must agree with the button calls in the second switch: Yes/No/Cancel
    // with both "to All" buttons and Help gives 3 + 1 + 1 + 1 = 6.
    int n = 1;
    switch (set) {
    case 1:
    case 4:
    case 5:
    case 8:
        n = 2;
        break;
    case 2:
    case 3:
        n = 3;
        break;
    default:
        n = 1;
    }
    if (type & kHelpButton) ++n;
    if (yesAll) ++n;
    if (noAll) ++n;
    // When both flags are given, the "ask" wording and result win.
    checkMode = (type & kDontAskAgain)    ? CheckMode::Ask
                : (type & kDontShowAgain) ? CheckMode::Show
                                          : CheckMode::None;

    const int y0 = std::max(textRect.bottom, iconBottom) + 8;
    // Buttons are 82 wide with gaps of 6, so three take 88 * 3 - 6 = 258.
    const int w = 88 * n - 6;
    const std::uint32_t def = (type >> 8) & 0xF;
    // Bits 8 to 11 hold a zero-based index, kept here counted from one: 0x100 picks the second
    // button. An index above 5 or beyond the last button falls back to the first. This must be set
    // before the buttons are added, because AddItem compares against it.
    defaultButton_ = def <= 5 ? static_cast<int>(def) + 1 : 1;
    if (defaultButton_ > n) defaultButton_ = 1;
    dialog.bottom = y0 + 23 + 10;
    dialog.right = std::max(dialog.right, w + 32);
    const int x0 = (dialog.right - w) / 2;
    int xi = x0;
    auto button = [&](int id, const char16_t* caption) {
        AddItem(Kind::Button, id, {xi, y0, xi + 82, y0 + 23}, caption);
        xi += 88;
    };
    switch (set) {
    case 0:
        button(1, u"OK");
        okOnly = true;
        break;
    case 1:
        button(1, u"OK");
        button(2, u"Cancel");
        hasCancel = true;
        break;
    case 2:
        button(3, u"&Abort");
        button(4, u"&Retry");
        button(5, u"&Ignore");
        break;
    case 3:
    case 4:
        button(6, u"&Yes");
        // Follows Yes directly, so it takes the second place in the count of buttons and moves No
        // to the third, which shifts what a default index selects.
        if (yesAll) button(kIdYesToAll, u"Yes to &All");
        button(7, u"&No");
        if (noAll) button(kIdNoToAll, u"No to A&ll");
        if (set == 3) {
            button(2, u"Cancel");
            hasCancel = true;
        }
        break;
    case 5:
        button(4, u"&Retry");
        button(2, u"Cancel");
        hasCancel = true;
        break;
    case 8:
        button(kIdContinue, u"&Continue");
        button(3, u"&Abort");
        break;
    default:
        button(1, u"OK");
        break;
    }
    if (type & kHelpButton) button(kIdHelp, u"&Help");
    if (checkMode != CheckMode::None) {
        const std::u16string caption =
            checkMode == CheckMode::Ask ? u"Don't ask me this again" : u"Don't show me this again";
        // The caption's estimated width is held to a third of the screen, and the control gets a
        // third more: 23 characters of 6 pixels give 138, and a control 138 + 46 = 184 wide.
        const int cw = std::min(static_cast<int>(caption.size()) * m.charWidth, s / 3);
        AddItem(Kind::CheckBox, kIdCheckBox, {17, y0 + 35, 17 + cw + cw / 3, y0 + 51}, caption);
        dialog.bottom = y0 + 51 + 8;
        dialog.right = std::max(dialog.right, 17 + cw + cw / 3);
    }
    dialogPixels = dialog;
    x = y = 0;
    // Four horizontal dialog units make one base unit across and eight vertical ones make one
    // down. The division drops fractions: with a horizontal base unit of 8, 301 pixels become 150
    // units.
    cx = static_cast<std::int16_t>(dialog.Width() * 4 / m.baseUnitX);
    cy = static_cast<std::int16_t>(dialog.Height() * 8 / m.baseUnitY);
}

void CDialogTemplate::AddItem(Kind kind, int id, const Rect& r, const std::u16string& text) {
    // Items past the limit are dropped silently, which also keeps the count within what Read
    // accepts.
    if (items.size() >= kMaxItems) return;
    DialogItem item;
    item.id = static_cast<std::uint16_t>(id);
    item.text = Cut(text);
    switch (kind) {
    case Kind::Static:
        item.style = WS_CHILD | WS_VISIBLE;
        item.classAtom = kClassStatic;
        break;
    case Kind::Button:
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        item.classAtom = kClassButton;
        // Counts push buttons in the order they are added, leaving out the check box, so the order
        // of the calls decides which one gets the default style and the focus.
        if (++buttonsPlaced_ == defaultButton_) {
            item.style |= BS_DEFPUSHBUTTON;
            focusId = id;
        }
        break;
    case Kind::CheckBox:
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
        item.classAtom = kClassButton;
        break;
    }
    const int bx = metrics_.baseUnitX, by = metrics_.baseUnitY;
    item.x = static_cast<std::int16_t>(r.left * 4 / bx);
    item.y = static_cast<std::int16_t>(r.top * 8 / by);
    item.cx = static_cast<std::int16_t>(r.Width() * 4 / bx);
    item.cy = static_cast<std::int16_t>(r.Height() * 8 / by);
    items.push_back(std::move(item));
}

// The layout is the platform's DLGTEMPLATE: a header, menu, class and caption, then the items,
// each starting on a four-byte boundary. Read goes through the same fields in the same order, so a
// change here needs its match there.
std::string CDialogTemplate::Write(const std::u16string& caption) const {
    std::string out;
    Put32(out, style);
    Put32(out, 0); // extended style
    Put16(out, static_cast<std::uint16_t>(items.size()));
    Put16(out, static_cast<std::uint16_t>(x));
    Put16(out, static_cast<std::uint16_t>(y));
    Put16(out, static_cast<std::uint16_t>(cx));
    Put16(out, static_cast<std::uint16_t>(cy));
    Put16(out, 0); // no menu
    Put16(out, 0); // the default dialog class
    PutText(out, Cut(caption));
    for (const DialogItem& item : items) {
        Align4(out);
        Put32(out, item.style);
        Put32(out, item.extendedStyle);
        Put16(out, static_cast<std::uint16_t>(item.x));
        Put16(out, static_cast<std::uint16_t>(item.y));
        Put16(out, static_cast<std::uint16_t>(item.cx));
        Put16(out, static_cast<std::uint16_t>(item.cy));
        Put16(out, item.id);
        // 0xFFFF says that a numeric class atom follows instead of a class name.
        Put16(out, 0xFFFF);
        Put16(out, item.classAtom);
        PutText(out, item.text);
        Put16(out, 0); // no creation data
    }
    return out;
}

// The parameters `style` and `items` hide the members of the same names, so the results go to the
// caller's variables. On false these may already be partly filled and must not be used.
bool CDialogTemplate::Read(const std::string& bytes, std::uint32_t& style, std::u16string& caption,
                           std::int16_t (&frame)[4], std::vector<DialogItem>& items) {
    Reader r{bytes};
    style = r.U32();
    r.U32();
    const std::uint16_t count = r.U16();
    for (std::int16_t& f : frame)
        f = static_cast<std::int16_t>(r.U16());
    if (r.U16() != 0 || r.U16() != 0) return false; // menus and classes of their own are not written here
    caption = r.Text();
    // Tested before the loop so that a bad count cannot drive it.
    if (!r.ok || count > kMaxItems) return false;
    items.clear();
    for (std::uint16_t i = 0; i < count && r.ok; ++i) {
        r.Align();
        DialogItem item;
        item.style = r.U32();
        item.extendedStyle = r.U32();
        item.x = static_cast<std::int16_t>(r.U16());
        item.y = static_cast<std::int16_t>(r.U16());
        item.cx = static_cast<std::int16_t>(r.U16());
        item.cy = static_cast<std::int16_t>(r.U16());
        item.id = r.U16();
        if (r.U16() != 0xFFFF) return false;
        item.classAtom = r.U16();
        item.text = r.Text();
        r.U16();
        items.push_back(std::move(item));
    }
    return r.ok;
}

int CDialogTemplate::Run(const std::u16string& caption, compat::ui::WindowHandle owner) {
    const std::string bytes = Write(caption);
    std::uint32_t readStyle = 0;
    std::u16string readCaption;
    std::int16_t frame[4];
    std::vector<DialogItem> readItems;
    // The dialog is made from the items read back, not from the members, so what is shown is what
    // the template says.
    if (!Read(bytes, readStyle, readCaption, frame, readItems)) return -1;
    // The dialog in pixels from its dialog units, as the platform creates it from the template.
    compat::ui::Dialog dialog(0, owner);
    dialog.caption = readCaption;
    const int bx = metrics_.baseUnitX, by = metrics_.baseUnitY;
    dialog.rect = {0, 0, frame[2] * bx / 4, frame[3] * by / 8};
    for (const DialogItem& item : readItems) {
        compat::ui::Control c;
        c.id = item.id;
        c.text = item.text;
        c.rect = {item.x * bx / 4, item.y * by / 8, (item.x + item.cx) * bx / 4, (item.y + item.cy) * by / 8};
        // The check box must be tested before the default button: button types are values in the
        // low four bits, and the standard 3 of BS_AUTOCHECKBOX shares a bit with the 1 of
        // BS_DEFPUSHBUTTON.
        if (item.classAtom == kClassStatic)
            c.kind = compat::res::ControlKind::Static;
        else if ((item.style & 0xF) == BS_AUTOCHECKBOX)
            c.kind = compat::res::ControlKind::CheckBox;
        else
            c.kind = (item.style & BS_DEFPUSHBUTTON) ? compat::res::ControlKind::DefButton
                                                     : compat::res::ControlKind::Button;
        // The template carries no icon number, so it comes from the member the constructor set.
        if (item.id == kIdIcon) c.icon = icon;
        dialog.controls.push_back(std::move(c));
    }
    BoxHandler handler(*this);
    compat::ui::CurrentBackend().RunModal(dialog, handler);
    return dialog.EndCode();
}

int TemplateMessageBox(compat::ui::WindowHandle owner, const std::u16string& text,
                       const std::u16string& caption, std::uint32_t type, std::uint32_t helpContext) {
    gRecord = TemplateMessageBoxRecord{};
    gRecord.helpContext = helpContext;
    const std::u16string title = caption.empty() ? u"Error" : caption;
    // This path uses the plain message box: only the low 16 bits of the type are passed on, and of
    // the record only the help context is filled.
    if ((type & 0x10) && (type & kSystemModal)) {
        compat::ui::MessageBoxRequest request;
        request.owner = owner;
        request.text = text;
        request.caption = title;
        request.style = type & 0xFFFF;
        return compat::ui::RunMessageBox(request).button;
    }
    MessageBoxMetrics metrics;
    const compat::ui::Display& screen = compat::ui::Screen();
    metrics.screenWidth = compat::ui::CurrentBackend().DesktopRect().Width();
    // A width of 0 would leave a wrap limit of 100 without an icon, and a check box of no width,
    // as that is held to a third of the screen.
    if (metrics.screenWidth <= 0) metrics.screenWidth = 1024;
    metrics.lineHeight = screen.fontLineHeight;
    metrics.charWidth = screen.fontCharWidth;
    metrics.baseUnitX = compat::ui::kDialogBaseUnitX;
    metrics.baseUnitY = compat::ui::kDialogBaseUnitY;
    CDialogTemplate box(text, type, metrics);
    if (!(type & kNoBeep)) gRecord.beeped = true;
    return box.Run(title, owner);
}
