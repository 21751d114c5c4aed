// The language of the toolkit's own texts: stock buttons of message boxes and the standard dialogs.
#include <wx/intl.h>

#include <memory>

#include "compat/ui/desktop/Desktop.h"

namespace compat::ui::desktop {

namespace {
std::unique_ptr<wxLocale> gLocale;
} // namespace

bool UseLanguage(const char* name) {
    if (!name) {
        gLocale.reset(); // the locale and catalogs of before come back
        return true;
    }
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name);
    // Asked only when the system has the locale, so that no warning box comes up on a system without it.
    if (!info || !wxLocale::IsAvailable(info->Language)) return false;
    auto locale = std::make_unique<wxLocale>();
    if (!locale->Init(info->Language, wxLOCALE_LOAD_DEFAULT)) return false;
    gLocale = std::move(locale);
    return true;
}

} // namespace compat::ui::desktop
