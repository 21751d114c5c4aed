/*
 * Shows template dialogs and message boxes after filling in their texts. For an alert, the caller
 * stores up to four texts in a shared parameter block, then ShowAlert runs the dialog, and
 * AlertDialogProc puts the texts into its controls during OnInit. Message boxes take another path:
 * ShowMessageBox expands the application name and passes the result to CheckMessageBox, which
 * translates the check-box style bits into a request and back into the answer. ShowInfoOnce builds
 * on that answer to remember the user's choice.
 */
#include "platform/Alerts.h"

#include <array>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/MessageBox.h"
#include "platform/RegistryTool.h"

namespace ui = compat::ui;

namespace {

struct AlertParams {
    std::array<std::u16string, 4> texts;
    std::array<bool, 4> set{};
};
// Shared by all alerts and left in place after one has been shown, so the texts must be set or
// reset before the next.
AlertParams gParams;

// Child texts are read through a buffer of 1024 characters, so at most 1023 take part.
constexpr std::size_t kMaxChildText = 1023;

// With "3" and "5" stored, "^0 of ^1" becomes "3 of 5". A "^4" or a final "^" is copied as it
// stands. Inserted text is not scanned again, so a "^1" inside parameter 0 stays literal.
std::u16string SubstituteParams(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'^' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'3') {
            out += gParams.texts[text[i + 1] - u'0'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains `what` cannot loop.
// `what` must not be empty, as an empty pattern would match without end.
void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    for (std::size_t pos = text.find(what); pos != std::u16string::npos;
         pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

} // namespace

std::u16string TextOrId::Resolve() const {
    if (!id_) return std::u16string(text_);
    // Without this check the cast to 16 bits would pick another entry: 65537 would load string 1.
    if (*id_ < 0 || *id_ > 0xFFFF) return {};
    return compat::res::LoadString(static_cast<std::uint16_t>(*id_)).value_or(std::u16string());
}

void SetAlertParamTexts(std::optional<std::u16string_view> text0, std::optional<std::u16string_view> text1,
                        std::optional<std::u16string_view> text2, std::optional<std::u16string_view> text3) {
    ResetAlertParams();
    const std::optional<std::u16string_view>* given[] = {&text0, &text1, &text2, &text3};
    for (int i = 0; i < 4; ++i) {
        if (!*given[i]) continue;
        gParams.texts[i] = std::u16string(**given[i]);
        gParams.set[i] = true;
    }
}

void ResetAlertParams() {
    gParams = AlertParams{};
}

void AlertDialogProc::OnInit(ui::Dialog& dialog) {
    // With no parameter given, the texts keep a literal "^0" and their full length. Once one is
    // given, every control is processed, and place holders of the others become empty.
    if (gParams.set[0] || gParams.set[1] || gParams.set[2] || gParams.set[3])
        for (ui::Control& c : dialog.controls)
            c.text = SubstituteParams(std::u16string_view(c.text).substr(0, kMaxChildText));

    ui::Backend& backend = ui::CurrentBackend();
    if (centre_ && dialog.Owner() != ui::kNoWindow) {
        if (std::optional<ui::Rect> parent = backend.WindowRect(dialog.Owner())) {
            const int width = dialog.rect.Width(), height = dialog.rect.Height();
            ui::Rect r;
            // A parent from 100 to 500 and a width of 200 give left = (100 + 500 - 200) / 2 = 200.
            // The result is then shifted onto the desktop: left 1800 with a desktop edge at 1920
            // becomes 1720.
            r.top = (parent->top + parent->bottom - height) / 2;
            r.left = (parent->left + parent->right - width) / 2;
            const ui::Rect desk = backend.DesktopRect();
            if (r.left < desk.left)
                r.left = desk.left;
            else if (r.left + width > desk.right)
                r.left = desk.right - width;
            if (r.top < desk.top)
                r.top = desk.top;
            else if (r.top + height > desk.bottom)
                r.top = desk.bottom - height;
            r.right = r.left + width;
            r.bottom = r.top + height;
            dialog.rect = r;
        }
    }

    if (iconId_ != 0) {
        ui::Control icon;
        icon.kind = compat::res::ControlKind::Static;
        icon.rect = {20, 10, 40, 28};
        icon.icon = iconId_;
        dialog.controls.push_back(icon);
    }
}

void AlertDialogProc::OnCommand(ui::Dialog& dialog, int id) {
    // Only the low 16 bits name the command, so 0x10001 also ends the dialog with 1.
    dialog.End((id & 0xFFFF) == 1 ? 1 : 2);
}

ErrCode ShowAlert(std::int16_t* item, int dialogId, bool centre, int iconId) {
    AlertDialogProc proc(iconId, centre);
    // Cleared first so that an error left by an earlier call is not returned as the reason for
    // this failure.
    compat::SetLastError(0);
    int result = ui::RunModalDialog(dialogId, ui::CurrentBackend().ActiveWindow(), proc);
    if (result == -1) {
        ErrCode e = compat::LastError();
        return e != 0 ? e : ErrResourceNotFound();
    }
    if (item) *item = static_cast<std::int16_t>(result);
    return 0;
}

ErrCode ShowCautionAlert(int dialogId, bool centre, std::int16_t* item) {
    return ShowAlert(item, dialogId, centre, ui::kIconExclamation);
}

ErrCode ShowStopAlert(int dialogId, bool centre, std::int16_t* item) {
    return ShowAlert(item, dialogId, centre, ui::kIconHand);
}

std::u16string ExpandAppName(TextOrId text) {
    std::u16string s = text.Resolve();
    ReplaceAll(s, u"%APP%", kAppDisplayName);
    return s;
}

int CheckMessageBox(ui::WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                    unsigned style, unsigned helpId) {
    const unsigned checkBits = kMbDontAskAgain | kMbDontShowAgain;
    // The icon is a field, not a flag: in Windows the warning icon's value 0x30 contains the error
    // icon's bit 0x10, so the whole field is compared. This path drops the owner, the help id and
    // the check box.
    if ((style & ui::MB_ICONMASK) == ui::MB_ICONERROR && (style & ui::MB_SYSTEMMODAL))
        return PlainMessageBox(text, style & ~checkBits, caption);
    ui::MessageBoxRequest request;
    request.owner = owner;
    request.text = std::u16string(text);
    request.caption = caption.empty() ? std::u16string(u"Error") : std::u16string(caption);
    request.style = style & ~checkBits;
    request.helpId = helpId;
    unsigned checkBit = 0;
    // When both bits are given, "show" wins and only its bit can come back.
    if (style & kMbDontShowAgain) {
        request.checkBoxText = u"Don't show me this again";
        checkBit = kMbDontShowAgain;
    } else if (style & kMbDontAskAgain) {
        request.checkBoxText = u"Don't ask me this again";
        checkBit = kMbDontAskAgain;
    }
    ui::MessageBoxAnswer answer = ui::RunMessageBox(request);
    // Button 1 with a ticked "show" box returns 0x2000001, so callers must mask the check bit off
    // before comparing button ids.
    return answer.button | (answer.checked ? static_cast<int>(checkBit) : 0);
}

int ShowMessageBox(ui::WindowHandle parent, TextOrId text, TextOrId caption, unsigned style,
                   unsigned helpId) {
    return CheckMessageBox(parent, ExpandAppName(text), ExpandAppName(caption), style, helpId);
}

int ShowErrorMessage(TextOrId text, unsigned style) {
    return ShowMessageBox(ui::kNoWindow, text, u"%APP% Error", style, 0);
}

void ShowInfoOnce(TextOrId text, TextOrId flagName) {
    static constexpr std::u16string_view kSection = u"General\\Dont Show Dialog";
    const std::u16string flag = flagName.Resolve();
    RegistryTool settings;
    // Starts as true so that the box appears when the section cannot be opened.
    bool show = true;
    if (settings.OpenSection(kSection, true)) settings.ReadBool(flag, show);
    if (!show) return;
    int result =
        ShowMessageBox(ui::kNoWindow, text, u"%APP% Info", ui::MB_ICONINFORMATION | kMbDontShowAgain, 0);
    if ((result & kMbDontShowAgain) && settings.OpenSection(kSection, false)) settings.WriteInt(flag, 0);
}

int PlainMessageBox(std::u16string_view text, unsigned style, std::u16string_view caption) {
    ui::MessageBoxRequest request;
    request.text = std::u16string(text);
    request.caption = caption.empty() ? std::u16string(u"Error") : std::u16string(caption);
    request.style = style;
    return ui::RunMessageBox(request).button;
}
