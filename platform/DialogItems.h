// Value access to the controls of the framework's dialogs by control id. Every control of those dialogs
// carries a DialogItemRecord in its window's user-data slot; property sheets among a dialog's controls are
// searched page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/ui/Window.h"

// Control kinds of the records.
namespace dialogitem {
constexpr int kPushButton = 0;
constexpr int kCheckBox = 1;
constexpr int kRadioButton = 2;
constexpr int kScrollBar = 3;
constexpr int kScrollBar2 = 4;
constexpr int kComboBox = 7;
constexpr int kComboBox2 = 8;
constexpr int kButtonLike9 = 9;
constexpr int kValueSlider = 10;
constexpr int kListBox = 11;
constexpr int kTextControl = 13;
constexpr int kButtonLike14 = 14;
constexpr int kValueSlider16 = 16;
constexpr int kValueSlider17 = 17;
constexpr int kButtonLike18 = 18;
constexpr int kPropertySheet = 19;
constexpr int kValueSlider20 = 20;
} // namespace dialogitem

// The framework's own controls (the value slider, the text control): what the record reaches them by.
class FrameworkControl {
public:
    virtual ~FrameworkControl() = default;
    virtual void SetValue(int value) = 0;
    virtual std::u16string GetText() const = 0;
    virtual void SetText(const std::u16string& text) = 0;
};

struct DialogItemRecord {
    int kind = 0;
    compat::ui::WindowHandle window = compat::ui::kNoWindow;
    FrameworkControl* control = nullptr; // the framework's control object, not owned; null for others
    void* userData = nullptr;
};

// The record in a window's user-data slot; null when it has none.
DialogItemRecord* DialogItemOf(compat::ui::WindowHandle window);

void SetDialogItemRecordValue(DialogItemRecord& item, int value);
// The record of the window's child `id`, else of the first control with that id on a page of a property
// sheet among the window's children (sheets in child order, pages in page order); null when none.
DialogItemRecord* FindDialogItem(compat::ui::WindowHandle window, int id);
void SetDialogItemValue(compat::ui::WindowHandle window, int id, bool on);
std::u16string GetDialogItemText(const DialogItemRecord& item);
void SetDialogItemText(compat::ui::WindowHandle window, int id, const std::u16string& text);
// The item's text read as a number the way "%lf" reads it (leading blanks, the longest number prefix);
// 0 when it holds none or there is no such item.
double GetDialogItemDouble(compat::ui::WindowHandle window, int id);
// The value with `digits` decimals as the item's text.
void SetDialogItemNumber(compat::ui::WindowHandle window, int id, double value, int digits);
int SetDialogItemUserData(compat::ui::WindowHandle window, int id, void* userData);
// Over the window's direct children in Z order: how many have a record of `kind`, and the n-th (1-based).
int CountChildItemsOfKind(compat::ui::WindowHandle window, int kind);
DialogItemRecord* FindChildItemOfKind(compat::ui::WindowHandle window, int kind, int n);
