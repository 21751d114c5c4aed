#include "platform/ErrorCodes.h"

#include "compat/text/Text.h"

namespace {
StoredError gStoredError;
}

ErrCode ErrBadVersion() { return kErrCodeBadVersion; }
ErrCode ErrNotFound() { return kErrCodeNotFound; }
ErrCode ErrInvalidDataType() { return 1804; }
ErrCode ErrEndOfData() { return 38; }
ErrCode ErrCustomMessage() { return kErrCodeCustomMessage; }
ErrCode ErrInvalidData() { return 13; }
ErrCode ErrCannotComplete() { return 1003; }
ErrCode ErrResourceNotFound() { return 1814; }
ErrCode ErrNotImplemented() { return 120; }
ErrCode ErrCancelled() { return kErrCodeCancelled; }

ErrCode ResolveErrorCode(ErrCode code) { return code == kErrStored ? gStoredError.code : code; }

bool IsErrNotImplemented(ErrCode code) { return ResolveErrorCode(code) == ErrNotImplemented(); }
bool IsErrBadVersion(ErrCode code) { return ResolveErrorCode(code) == ErrBadVersion(); }
bool IsErrEndOfData(ErrCode code) { return ResolveErrorCode(code) == ErrEndOfData(); }
bool IsErrCancelled(ErrCode code) { return ResolveErrorCode(code) == ErrCancelled(); }

const StoredError& GetStoredError() { return gStoredError; }
void ResetStoredError() { gStoredError = StoredError{}; }

ErrCode SetErrorText(ErrCode code, std::string_view text) {
    ErrCode resolved = ResolveErrorCode(code);
    gStoredError.text.assign(text);
    gStoredError.code = resolved;
    return kErrStored;
}

ErrCode SetErrorTextW(ErrCode code, std::u16string_view text) {
    return SetErrorText(code, compat::text::Narrow(text));
}

ErrCode ErrNothingSelected() { return SetErrorTextFromList(kErrCodeNothingSelected, 2, 3); }
