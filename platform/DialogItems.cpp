/*
 * Reads and writes dialog controls through the record each one keeps in its window's user-data
 * slot. Calls that take an id go through FindDialogItem first and then act on the record found,
 * either by a window message or through the framework's control object. When no record is found,
 * setters do nothing and the number getter gives 0. The functions that search by kind look at
 * direct children only and do not enter property sheets.
 */
#include "platform/DialogItems.h"

#include <charconv>
#include <string_view>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "platform/StorageRecord.h"
#include "platform/ValueSlider.h"

namespace ui = compat::ui;

namespace {

// The longest prefix of the text, after blanks, that reads as a number; 0 when none does.
double ScanLeadingDouble(std::u16string_view text) {
    // Collects plain ASCII up to the first blank, control or non-ASCII character, so "12.5 mg"
    // leaves "12.5".
    std::string ascii;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    for (; i < text.size() && text[i] > u' ' && text[i] < 0x7F; ++i)
        ascii += static_cast<char>(text[i]);
    std::string_view s = ascii;
    // std::from_chars does not accept a leading '+', so one is removed here. A second sign after
    // it makes the text no number: "+-5" gives 0 instead of -5.
    const bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (!s.empty() && (s[0] == '+' || (s[0] == '-' && plus))) return 0.0;
    // A number beyond the range of a double reads as 0 too.
    double value = 0.0;
    // std::from_chars ignores the locale, so the decimal character is '.' here: "1,5" reads as 1.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0.0;
}

} // namespace

// The slot is cast without a check, so a window passed here must hold a DialogItemRecord or null
// in it.
DialogItemRecord* DialogItemOf(ui::WindowHandle window) {
    const ui::WindowState* w = ui::Windows().Find(window);
    return w ? static_cast<DialogItemRecord*>(w->userData) : nullptr;
}

// What `value` means depends on the kind: a state for buttons, a position for scroll bars, and a
// 1-based choice for combo boxes, list boxes and property sheets. Their messages count from 0, so
// 3 is sent as index 2, and 0 as -1, which in a combo box clears the selection.
void SetDialogItemRecordValue(DialogItemRecord& item, int value) {
    ui::WindowTree& windows = ui::Windows();
    // Going through intptr_t extends the sign, so that a negative value keeps its meaning in a
    // wider message parameter.
    const auto v = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value));
    const auto previous = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value - 1));
    switch (item.kind) {
    case dialogitem::kPushButton:
    case dialogitem::kButtonLike9:
    case dialogitem::kButtonLike14:
    case dialogitem::kButtonLike18:
        windows.Send(item.window, ui::BM_SETSTATE, v);
        break;
    case dialogitem::kCheckBox:
    case dialogitem::kRadioButton:
        windows.Send(item.window, ui::BM_SETCHECK, v);
        break;
    case dialogitem::kScrollBar:
    case dialogitem::kScrollBar2:
        windows.SetScrollPos(item.window, ui::SB_CTL, value, true);
        break;
    case dialogitem::kComboBox:
    case dialogitem::kComboBox2:
        windows.Send(item.window, ui::CB_SETCURSEL, previous);
        break;
    case dialogitem::kValueSlider:
    case dialogitem::kValueSlider16:
    case dialogitem::kValueSlider17:
    case dialogitem::kValueSlider20:
        if (auto* slider = dynamic_cast<ValueSlider*>(item.control))
            SetSliderValue(*slider, static_cast<std::int16_t>(value));
        break;
    case dialogitem::kListBox: {
        const ui::WindowState* w = windows.Find(item.window);
        // LB_SETCURSEL is meant for single-selection list boxes, so an extended one has its item
        // selected by LB_SETSEL, with the index as the last argument.
        if (w && (w->style & ui::LBS_EXTENDEDSEL))
            windows.Send(item.window, ui::LB_SETSEL, 1, static_cast<std::intptr_t>(value) - 1);
        else
            windows.Send(item.window, ui::LB_SETCURSEL, previous);
        break;
    }
    case dialogitem::kTextControl:
        if (item.control) item.control->SetValue(value);
        break;
    case dialogitem::kPropertySheet:
        windows.Send(item.window, ui::PSM_SETCURSEL, previous);
        break;
    default:
        break;
    }
}

DialogItemRecord* FindDialogItem(ui::WindowHandle window, int id) {
    ui::WindowTree& windows = ui::Windows();
    // A child that has the id but no record does not end the search; the pages are still tried.
    if (ui::WindowHandle child = windows.Child(window, id))
        if (DialogItemRecord* r = DialogItemOf(child)) return r;
    for (ui::WindowHandle child : windows.Children(window)) {
        const DialogItemRecord* sheet = DialogItemOf(child);
        if (!sheet || sheet->kind != dialogitem::kPropertySheet) continue;
        const ui::WindowState* s = windows.Find(sheet->window);
        if (!s) continue;
        for (ui::WindowHandle page : s->pages)
            if (ui::WindowHandle control = windows.Child(page, id))
                if (DialogItemRecord* r = DialogItemOf(control)) return r;
    }
    return nullptr;
}

void SetDialogItemValue(ui::WindowHandle window, int id, bool on) {
    // For kinds with a 1-based choice, `on` therefore picks the first entry.
    if (DialogItemRecord* r = FindDialogItem(window, id)) SetDialogItemRecordValue(*r, on ? 1 : 0);
}

std::u16string GetDialogItemText(const DialogItemRecord& item) {
    // A text control without its control object falls back to the window's text.
    if (item.kind == dialogitem::kTextControl && item.control) return item.control->GetText();
    return ui::Windows().Text(item.window);
}

void SetDialogItemText(ui::WindowHandle window, int id, const std::u16string& text) {
    DialogItemRecord* r = FindDialogItem(window, id);
    if (!r) return;
    if (r->kind == dialogitem::kTextControl && r->control)
        r->control->SetText(text);
    else
        ui::Windows().SetText(r->window, text);
}

double GetDialogItemDouble(ui::WindowHandle window, int id) {
    const DialogItemRecord* r = FindDialogItem(window, id);
    return r ? ScanLeadingDouble(GetDialogItemText(*r)) : 0.0;
}

void SetDialogItemNumber(ui::WindowHandle window, int id, double value, int digits) {
    SetDialogItemText(window, id, compat::text::Widen(FormatFixed(value, digits)));
}

int SetDialogItemUserData(ui::WindowHandle window, int id, void* userData) {
    // Sets the pointer inside the record. The window's own slot must keep pointing at the record,
    // or DialogItemOf would break.
    if (DialogItemRecord* r = FindDialogItem(window, id)) r->userData = userData;
    return 0;
}

int CountChildItemsOfKind(ui::WindowHandle window, int kind) {
    int n = 0;
    for (ui::WindowHandle child : ui::Windows().Children(window))
        if (const DialogItemRecord* r = DialogItemOf(child); r && r->kind == kind) ++n;
    return n;
}

DialogItemRecord* FindChildItemOfKind(ui::WindowHandle window, int kind, int n) {
    if (n < 1) return nullptr;
    for (ui::WindowHandle child : ui::Windows().Children(window))
        if (DialogItemRecord* r = DialogItemOf(child); r && r->kind == kind && --n == 0) return r;
    return nullptr;
}
