// The editor's settings: integers and texts in the per-user profile of the program (registry key
// "Software\MarkwellPro\MarkwellPro"), section "Settings", and the settings sheet that edits three of them.
#pragma once

#include <optional>
#include <string>

namespace compat::ui {
class Widget;
}

namespace markwell {

inline constexpr char16_t kSettingsSection[] = u"Settings";
inline constexpr char16_t kValidateOnParse[] = u"validateOnParse";
inline constexpr char16_t kResolveExternals[] = u"resolveExternals";
inline constexpr char16_t kDisplayFullPath[] = u"displayFullPath";
// The log-in password offered for anonymous FTP (an e-mail address by custom).
inline constexpr char16_t kAnonymousPassword[] = u"anonymousPassword";
inline constexpr char16_t kDefaultAnonymousPassword[] = u"guest@abc.com";
// The page that the start-up check offers when no XML parser can be made.
inline constexpr char16_t kParserDownloadPage[] = u"parserDownloadPage";
inline constexpr char16_t kDefaultParserDownloadPage[] = u"https://gitlab.gnome.org/GNOME/libxml2";

int GetProfileInt(const std::u16string& section, const std::u16string& name, int defaultValue);
bool WriteProfileInt(const std::u16string& section, const std::u16string& name, int value);
std::optional<std::u16string> GetProfileString(const std::u16string& section, const std::u16string& name);
bool WriteProfileString(const std::u16string& section, const std::u16string& name,
                        const std::u16string& value);

// A setting of the "Settings" section counts as on only when it holds 1.
bool SettingOn(const std::u16string& name);
std::u16string AnonymousPassword();

// The settings sheet: "Parser" and "Display" pages; OK writes the pages that were shown.
void RunSettingsDialog(compat::ui::Widget* owner);

} // namespace markwell
