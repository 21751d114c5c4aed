/*
 * Turns error codes into messages and alerts, and keeps one process-wide slot that pairs a code
 * with its own text. SetErrorText fills the slot and returns 1000, which from then on stands for
 * the slot's content; the tests and GetErrorMessage look through it. The reporting functions all
 * end in ReportError, which builds the message and shows the stop alert.
 */
#include "platform/ErrorCodes.h"

#include "compat/resources/LastError.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "platform/Alerts.h"
#include "platform/IndexedStrings.h"

namespace {
// Each SetErrorText call overwrites the slot, so a 1000 still held from an earlier failure then
// refers to the newer code and text.
StoredError gStoredError;
std::uint32_t gMainWindow = compat::ui::kNoWindow;
constexpr int kWhileStringId = 20129; // " while "
} // namespace

ErrCode ErrBadVersion() {
    return kErrCodeBadVersion;
}
ErrCode ErrNotFound() {
    return kErrCodeNotFound;
}
ErrCode ErrInvalidDataType() {
    return 1804;
}
ErrCode ErrEndOfData() {
    return 38;
}
ErrCode ErrCustomMessage() {
    return kErrCodeCustomMessage;
}
ErrCode ErrInvalidData() {
    return 13;
}
ErrCode ErrCannotComplete() {
    return 1003;
}
ErrCode ErrResourceNotFound() {
    return 1814;
}
ErrCode ErrNotImplemented() {
    return 120;
}
ErrCode ErrCancelled() {
    return kErrCodeCancelled;
}

ErrCode ResolveErrorCode(ErrCode code) {
    return code == kErrStored ? gStoredError.code : code;
}

bool IsErrNotImplemented(ErrCode code) {
    return ResolveErrorCode(code) == ErrNotImplemented();
}
bool IsErrBadVersion(ErrCode code) {
    return ResolveErrorCode(code) == ErrBadVersion();
}
bool IsErrEndOfData(ErrCode code) {
    return ResolveErrorCode(code) == ErrEndOfData();
}
bool IsErrCancelled(ErrCode code) {
    return ResolveErrorCode(code) == ErrCancelled();
}

const StoredError& GetStoredError() {
    return gStoredError;
}
void ResetStoredError() {
    gStoredError = StoredError{};
}

// Resolving first keeps 1000 out of the slot: passing 1000 keeps the stored code and replaces only
// the text.
ErrCode SetErrorText(ErrCode code, std::string_view text) {
    ErrCode resolved = ResolveErrorCode(code);
    gStoredError.text.assign(text);
    gStoredError.code = resolved;
    return kErrStored;
}

ErrCode SetErrorTextW(ErrCode code, std::u16string_view text) {
    return SetErrorText(code, compat::text::Narrow(text));
}

// The result is 1000, not 'XSel', so a caller that compares codes must resolve it first.
ErrCode ErrNothingSelected() {
    return SetErrorTextFromList(kErrCodeNothingSelected, 2, 3);
}

ErrCode SetErrorTextFromList(ErrCode code, int listId, int item) {
    return SetErrorText(code, IndexedStringA(listId, item));
}

std::u16string GetErrorMessage(ErrCode code) {
    std::u16string message;
    if (code == kErrStored) {
        message = compat::text::Widen(gStoredError.text);
    } else if (LoadResourceText(message, MakeFourCC("ESTR"), code & 0xFFFF) != 0) {
        // Without a text for the code itself, the text with id 0 is used, followed by the code in
        // parentheses; if that is absent too, the message is only the code in parentheses.
        if (LoadResourceText(message, MakeFourCC("ESTR"), 0) == 0)
            message += u' ';
        else
            message.clear();
        message += u'(';
        message += compat::text::Widen(FormatIntPadded(code, 0));
        message += u')';
    }
    compat::SetLastError(0);
    return message;
}

void SetFrameworkMainWindow(std::uint32_t window) {
    gMainWindow = window;
}
std::uint32_t FrameworkMainWindow() {
    return gMainWindow;
}

bool ReportError(ErrCode code, int dialogId, std::optional<std::string_view> detail) {
    if (code == 0) return false;
    if (IsErrCancelled(code)) return true;
    if (gMainWindow != compat::ui::kNoWindow)
        compat::ui::CurrentBackend().WaitForMessageUnlessActivationPending(gMainWindow);
    const std::u16string message = GetErrorMessage(code);
    const std::u16string detailText = compat::text::Widen(detail.value_or(std::string_view()));
    SetAlertParamTexts(message, std::nullopt, detailText, std::nullopt);
    ShowStopAlert(dialogId, true);
    return true;
}

bool ReportErrorCode(ErrCode code) {
    return ReportError(code, 510);
}

// The detail joins " while " with the given list item; a list id whose low 16 bits are zero, such
// as 0x10000, leaves it empty.
bool ReportErrorInContext(ErrCode code, int dialogId, int listId, int item) {
    if (code == 0) return false;
    std::string detail;
    if ((listId & 0xFFFF) != 0) detail = IndexedStringA(kWhileStringId, 0) + IndexedStringA(listId, item);
    return ReportError(code, dialogId, detail);
}

bool ReportOperationError(int operationStringId, ErrCode code) {
    if (code == 0) return false;
    return ReportErrorInContext(code, 31000, operationStringId, 0);
}
