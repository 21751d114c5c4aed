// Alerts (dialog templates whose texts hold the place holders "^0" to "^3") and message boxes (texts in which
// "%APP%" stands for the application's display name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compat/ui/Dialog.h"
#include "compat/ui/Window.h"
#include "platform/ErrorCodes.h"

inline constexpr std::u16string_view kAppDisplayName = u"Veranth ActiveX Control";

// Message-box style bits of the control's own box: add the check box "Don't ask me this again" or
// "Don't show me this again"; the result carries the same bit when the box was ticked.
constexpr unsigned kMbDontAskAgain = 0x1000000;
constexpr unsigned kMbDontShowAgain = 0x2000000;

// A text, or the id (0 to 65535) of a string-table entry that holds it.
class TextOrId {
public:
    TextOrId(std::u16string_view text) : text_(text) {}
    TextOrId(const char16_t* text) : text_(text) {}
    TextOrId(const std::u16string& text) : text_(text) {}
    TextOrId(int id) : id_(id) {}

    // The text, or the string-table entry (empty when missing).
    std::u16string Resolve() const;

private:
    std::u16string_view text_;
    std::optional<int> id_;
};

// Empties all four parameters and clears their flags, then stores and flags each given one.
void SetAlertParamTexts(std::optional<std::u16string_view> text0,
                        std::optional<std::u16string_view> text1 = {},
                        std::optional<std::u16string_view> text2 = {},
                        std::optional<std::u16string_view> text3 = {});

// The dialog procedure of every alert: substitutes the parameters into the child texts, centres the dialog
// on its parent, adds the icon, and ends with 1 for command 1 and 2 for any other.
class AlertDialogProc : public compat::ui::DialogHandler {
public:
    AlertDialogProc(int iconId, bool centre) : iconId_(iconId), centre_(centre) {}
    void OnInit(compat::ui::Dialog& dialog) override;
    void OnCommand(compat::ui::Dialog& dialog, int id) override;

private:
    int iconId_;
    bool centre_;
};

// Shows dialog template `dialogId` modally, owned by the active window; `item` (may be null) receives the
// code the dialog ended with. Returns 0, or the system error when the dialog cannot be created.
ErrCode ShowAlert(std::int16_t* item, int dialogId, bool centre, int iconId);
ErrCode ShowCautionAlert(int dialogId, bool centre, std::int16_t* item = nullptr); // exclamation icon
ErrCode ShowStopAlert(int dialogId, bool centre, std::int16_t* item = nullptr);    // stop icon

// A copy of the text (or string-table entry) with every "%APP%" replaced by the display name.
std::u16string ExpandAppName(TextOrId text);

// The control's message box: the system flags plus kMbDontAskAgain / kMbDontShowAgain. An empty caption
// takes the default one. With both the error icon and MB_SYSTEMMODAL the plain system box is used.
// Returns the button id, with the check-box bit set when that box was ticked.
int CheckMessageBox(compat::ui::WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                    unsigned style, unsigned helpId);

// Expands "%APP%" in text and caption and shows the control's message box.
int ShowMessageBox(compat::ui::WindowHandle parent, TextOrId text, TextOrId caption, unsigned style,
                   unsigned helpId);
// ShowMessageBox without owner and with the caption "%APP% Error".
int ShowErrorMessage(TextOrId text, unsigned style);
// An information box that the user can switch off for good; the choice is kept in the registry value
// `flagName` of the section "General\Dont Show Dialog".
void ShowInfoOnce(TextOrId text, TextOrId flagName);
// The system message box without owner window.
int PlainMessageBox(std::u16string_view text, unsigned style, std::u16string_view caption);

// For tests: empties the alert parameters.
void ResetAlertParams();
