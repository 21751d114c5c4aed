/*
 * Adds the system's message for the last error to the given text, when there is one, and shows the
 * result to the user.
 */
#include "platform/ShowLastWin32Error.h"

#include "compat/resources/LastError.h"
#include "compat/ui/MessageBox.h"

void ShowLastWin32Error(const std::u16string& text) {
    compat::ui::MessageBoxRequest request;
    request.text = text;
    if (auto message = compat::SystemErrorMessage(compat::LastError())) request.text += u": " + *message;
    request.caption = u"Error";
    request.style = compat::ui::MB_OK | compat::ui::MB_ICONINFORMATION;
    compat::ui::RunMessageBox(request);
}
