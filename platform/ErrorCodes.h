// Error codes of the portability layer, the model and the filters, the process-wide stored error, message
// lookup and error alerts.
//
// An error code is a signed 32-bit integer: 0 success, a Win32 error number, a four-character code, or 1000,
// which means "the code and message held by the stored error".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FourCC.h"

using ErrCode = std::int32_t;

constexpr ErrCode kErrStored = 1000;
constexpr ErrCode kErrCodeBadVersion = static_cast<ErrCode>(MakeFourCC("XVer"));
constexpr ErrCode kErrCodeNotFound = static_cast<ErrCode>(MakeFourCC("XFnd"));
constexpr ErrCode kErrCodeCustomMessage = static_cast<ErrCode>(MakeFourCC("XEvt"));
constexpr ErrCode kErrCodeNothingSelected = static_cast<ErrCode>(MakeFourCC("XSel"));
constexpr ErrCode kErrCodeCancelled = static_cast<ErrCode>(MakeFourCC("Cncl"));

// Fixed returners.
ErrCode ErrBadVersion();       // 'XVer'
ErrCode ErrNotFound();         // 'XFnd'
ErrCode ErrInvalidDataType();  // 1804
ErrCode ErrEndOfData();        // 38
ErrCode ErrCustomMessage();    // 'XEvt'
ErrCode ErrInvalidData();      // 13
ErrCode ErrCannotComplete();   // 1003
ErrCode ErrResourceNotFound(); // 1814
ErrCode ErrNotImplemented();   // 120
ErrCode ErrCancelled();        // 'Cncl'

// Tests; each resolves 1000 to the stored code first.
bool IsErrNotImplemented(ErrCode code);
bool IsErrBadVersion(ErrCode code);
bool IsErrEndOfData(ErrCode code);
bool IsErrCancelled(ErrCode code);

// The stored error: one process-wide slot with a code (never 1000) and an 8-bit message (ANSI code page).
struct StoredError {
    ErrCode code = 0;
    std::string text;
};
const StoredError& GetStoredError();
void ResetStoredError(); // for tests

ErrCode ResolveErrorCode(ErrCode code);
ErrCode SetErrorText(ErrCode code, std::string_view text);
ErrCode SetErrorTextFromList(ErrCode code, int listId, int item);
ErrCode SetErrorTextW(ErrCode code, std::u16string_view text);
ErrCode ErrNothingSelected();

std::u16string GetErrorMessage(ErrCode code);

// Shows the error in alert `dialogId` ("^0" its message, "^2" the detail); false for code 0, else true.
// Cancelled codes show nothing.
bool ReportError(ErrCode code, int dialogId, std::optional<std::string_view> detail = std::nullopt);
bool ReportErrorCode(ErrCode code);
bool ReportErrorInContext(ErrCode code, int dialogId, int listId, int item);
bool ReportOperationError(int operationStringId, ErrCode code);

// The framework's main window (a compat/ui window handle, 0 for none), recorded by the control frame when
// its window is created. While one is known, ReportError first lets pending input arrive.
void SetFrameworkMainWindow(std::uint32_t window);
std::uint32_t FrameworkMainWindow();
