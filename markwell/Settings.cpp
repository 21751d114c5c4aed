/*
 * Keeps the program's settings as integers and texts in the current user's registry branch and
 * runs the sheet that edits some of them. Reads go through one helper that treats a missing key
 * like a missing value, so callers work from defaults until something is stored. Writes create the
 * key on demand and report success as a bool. The typed functions turn values into little-endian
 * bytes and back, and the sheet works through these alone.
 */
#include "markwell/Settings.h"

#include <cstring>

#include "compat/registry/Registry.h"
#include "compat/ui/Toolkit.h"
#include "markwell/Dialogs.h"

namespace markwell {
namespace reg = compat::reg;
namespace ui = compat::ui;
namespace {

std::u16string KeyPath(const std::u16string& section) {
    return u"Software\\MarkwellPro\\MarkwellPro\\" + section;
}

// The value `name` of the section's key; nothing when the key or the value is missing.
std::optional<reg::Value> ReadValue(const std::u16string& section, const std::u16string& name) {
    reg::Key key;
    if (reg::OpenKey(reg::Hive::CurrentUser, KeyPath(section), false, key) != reg::kOk) return std::nullopt;
    reg::Value value;
    const reg::Status s = reg::QueryValue(key, name, value);
    // The key is closed before the status is tested, so a failed query releases it too.
    reg::CloseKey(key);
    if (s != reg::kOk) return std::nullopt;
    return value;
}

// Stores the value `name` in the section's key, making the key when it is missing.
bool WriteValue(const std::u16string& section, const std::u16string& name, std::uint32_t type,
                const void* data, std::size_t size) {
    reg::Key key;
    if (reg::CreateKey(reg::Hive::CurrentUser, KeyPath(section), key) != reg::kOk) return false;
    const bool ok = reg::SetValue(key, name, type, data, size) == reg::kOk;
    reg::CloseKey(key);
    return ok;
}

} // namespace

// A value of another type or a length other than four bytes counts as missing and gives the
// default.
int GetProfileInt(const std::u16string& section, const std::u16string& name, int defaultValue) {
    const std::optional<reg::Value> value = ReadValue(section, name);
    if (!value || value->type != reg::kTypeDword || value->data.size() != 4) return defaultValue;
    std::uint32_t v = 0;
    // Goes from the highest byte down. The bytes 2C 01 00 00 give 0, 0, 1 and then 1 * 256 + 44 =
    // 300. Negative numbers survive the trip through the unsigned type.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | value->data[static_cast<std::size_t>(i)];
    return static_cast<int>(v);
}

bool WriteProfileInt(const std::u16string& section, const std::u16string& name, int value) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return WriteValue(section, name, reg::kTypeDword, bytes, 4);
}

std::optional<std::u16string> GetProfileString(const std::u16string& section, const std::u16string& name) {
    const std::optional<reg::Value> value = ReadValue(section, name);
    if (!value || value->type != reg::kTypeSz) return std::nullopt;
    std::u16string text;
    // Takes two bytes at a time, low byte first, and ignores an odd last byte. Reading ends at the
    // first zero character or at the end of the data, so a missing terminator does no harm.
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

bool WriteProfileString(const std::u16string& section, const std::u16string& name,
                        const std::u16string& value) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : value) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // The terminator is stored with the text, so an empty text takes two bytes and reads back as
    // empty, not as missing.
    bytes.push_back(0);
    bytes.push_back(0);
    return WriteValue(section, name, reg::kTypeSz, bytes.data(), bytes.size());
}

bool SettingOn(const std::u16string& name) {
    return GetProfileInt(kSettingsSection, name, 0) == 1;
}

// The default applies only when no text value is stored; a stored empty text is returned as it is.
std::u16string AnonymousPassword() {
    return GetProfileString(kSettingsSection, kAnonymousPassword).value_or(kDefaultAnonymousPassword);
}

void RunSettingsDialog(ui::Widget* owner) {
    struct PageSpec {
        const char16_t* title;
        std::vector<std::pair<int, const char16_t*>> boxes; // check box id and its value
        std::vector<const char16_t*> texts;
    };
    // Boxes and texts are matched by index and need equal lengths. Both pages can use number 1027
    // because a box is looked up within its own page.
    const PageSpec kPages[] = {
        {u"Parser",
         {{1027, kValidateOnParse}, {1028, kResolveExternals}},
         {u"Validate Documents On Load", u"Resolve Externals"}},
        {u"Display", {{1027, kDisplayFullPath}}, {u"Display full path on window title"}},
    };
    PropertySheet sheet(owner, u"Settings", {212, 110});
    for (const PageSpec& p : kPages) {
        ui::Panel* page = sheet.AddPage(p.title);
        int y = 10;
        for (std::size_t i = 0; i < p.boxes.size(); ++i, y += 16)
            sheet.Kit().CreateCheckBox(page, p.boxes[i].first, p.texts[i], sheet.Units({10, y, 190, y + 12}));
    }
    // A page reads its values when first shown and writes them on OK only if it was shown.
    sheet.onPageShown = [&](int index) {
        for (const auto& [id, name] : kPages[index].boxes)
            static_cast<ui::CheckBox*>(sheet.Page(index)->FindChild(id))
                ->SetChecked(GetProfileInt(kSettingsSection, name, 0));
    };
    sheet.onPageOk = [&](int index) {
        for (const auto& [id, name] : kPages[index].boxes)
            WriteProfileInt(kSettingsSection, name,
                            static_cast<ui::CheckBox*>(sheet.Page(index)->FindChild(id))->IsChecked() ? 1
                                                                                                      : 0);
    };
    // The handlers refer to local variables, so they are valid only while this call lasts.
    sheet.Run();
}

} // namespace markwell
