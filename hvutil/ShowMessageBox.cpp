/*
 * Widens both texts for the message box request and runs it synchronously through the compat
 * layer; no result is passed back to the caller.
 */
#include "hvutil/ShowMessageBox.h"

#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"

namespace hv {

void ShowMessageBox(std::string_view message, std::string_view caption) {
    compat::ui::MessageBoxRequest request;
    request.owner = compat::ui::kNoWindow;
    request.text = compat::text::Widen(message);
    request.caption = compat::text::Widen(caption);
    request.style = compat::ui::MB_OK;
    compat::ui::RunMessageBox(request);
}

} // namespace hv
