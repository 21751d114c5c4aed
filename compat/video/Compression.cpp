// The compression-options dialog: a list of the two compressors and a quality field. The last choice is
// remembered in the user's settings, and is what a dialog nobody answers (a run without a desktop) keeps.
#include <charconv>
#include <string>

#include "compat/registry/Registry.h"
#include "compat/text/Text.h"
#include "compat/ui/Dialog.h"
#include "compat/ui/MessageBox.h"
#include "compat/video/Avi.h"

namespace compat::video {
namespace {

// LoadLastChoice and SaveLastChoice must agree on this key and on the two value names under it.
constexpr std::u16string_view kSettingsKey = u"Software\\Veranth Platform\\Video Compression";
// OnInit and OnCommand find the controls of the kCompressionDialog template by these ids.
constexpr int kCompressorList = 100;
constexpr int kQualityEdit = 101;

// Undoes FourCC, lowest byte first, so the Motion-JPEG handler gives "MJPG" and the uncompressed
// one "DIB " with its trailing space.
std::u16string HandlerName(std::uint32_t handler) {
    std::u16string name;
    for (int k = 0; k < 4; ++k)
        name += static_cast<char16_t>((handler >> (8 * k)) & 0xFF);
    return name;
}

// Each setting falls back on its own: a missing key, a wrong type or a value out of range leaves
// the default, uncompressed or quality 75.
CompressionOptions LoadLastChoice() {
    CompressionOptions options;
    reg::Key key;
    if (reg::OpenKey(reg::Hive::CurrentUser, kSettingsKey, false, key) != reg::kOk) return options;
    reg::Value value;
    if (reg::QueryValue(key, u"Compressor", value) == reg::kOk && value.type == reg::kTypeSz) {
        std::u16string text;
        // Joins byte pairs, low byte first, and drops zero characters, so the stored terminator
        // does not spoil the comparison below. An odd last byte is ignored.
        for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
            if (char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8))) text += c;
        if (text == HandlerName(kHandlerMotionJpeg)) options.handler = kHandlerMotionJpeg;
    }
    if (reg::QueryValue(key, u"Quality", value) == reg::kOk && value.type == reg::kTypeDword &&
        value.data.size() == 4) {
        const std::int32_t q =
            static_cast<std::int32_t>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                      static_cast<std::uint32_t>(value.data[3]) << 24);
        if (q >= 1 && q <= 100) options.quality = q;
    }
    reg::CloseKey(key);
    return options;
}

// A failure to save is not reported; the choice still holds for the caller.
void SaveLastChoice(const CompressionOptions& options) {
    reg::Key key;
    if (reg::CreateKey(reg::Hive::CurrentUser, kSettingsKey, key) != reg::kOk) return;
    std::u16string name = HandlerName(options.handler);
    std::vector<std::uint8_t> text;
    // The terminator is stored with the text, so "MJPG" takes 10 bytes.
    for (char16_t c : name + u'\0') {
        text.push_back(static_cast<std::uint8_t>(c & 0xFF));
        text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    reg::SetValue(key, u"Compressor", reg::kTypeSz, text.data(), text.size());
    const std::uint32_t q = static_cast<std::uint32_t>(options.quality);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(q >> 8),
                                   static_cast<std::uint8_t>(q >> 16), static_cast<std::uint8_t>(q >> 24)};
    reg::SetValue(key, u"Quality", reg::kTypeDword, bytes, sizeof bytes);
    reg::CloseKey(key);
}

// Edits the caller's options in place through a reference, so they must outlive the dialog.
class CompressionDialog : public ui::DialogHandler {
public:
    explicit CompressionDialog(CompressionOptions& options) : options_(options) {}
    void OnInit(ui::Dialog& dialog) override {
        if (ui::Control* list = dialog.FindControl(kCompressorList)) {
            // The order of the items is the meaning of the selection: OnCommand reads 1 as Motion
            // JPEG and anything else as uncompressed.
            list->items = {u"Full Frames (Uncompressed)", u"Motion JPEG"};
            list->selection = options_.handler == kHandlerMotionJpeg ? 1 : 0;
        }
        if (ui::Control* edit = dialog.FindControl(kQualityEdit))
            edit->text = compat::text::Widen(std::to_string(options_.quality));
    }
    void OnCommand(ui::Dialog& dialog, int id) override {
        if (id == ui::IDOK) {
            if (const ui::Control* list = dialog.FindControl(kCompressorList))
                options_.handler = list->selection == 1 ? kHandlerMotionJpeg : kHandlerUncompressed;
            if (const ui::Control* edit = dialog.FindControl(kQualityEdit)) {
                const std::string text = compat::text::ToUtf8(edit->text);
                int q = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), q);
                // The whole text must be a number from 1 to 100. "80%", an empty field or "0"
                // keeps the earlier quality, and the dialog closes all the same.
                if (ec == std::errc() && end == text.data() + text.size() && q >= 1 && q <= 100)
                    options_.quality = q;
            }
        }
        if (id == ui::IDOK || id == ui::IDCANCEL) dialog.End(id);
    }

private:
    CompressionOptions& options_;
};

} // namespace

// The dialog starts from the saved choice, not from what options holds on entry. It works on a
// copy, so a cancel changes neither options nor the settings.
bool ChooseCompression(CompressionOptions& options, ui::WindowHandle owner) {
    CompressionOptions chosen = LoadLastChoice();
    CompressionDialog handler(chosen);
    if (ui::RunModalDialog(kCompressionDialog, owner, handler) != ui::IDOK) return false;
    SaveLastChoice(chosen);
    options = chosen;
    return true;
}

} // namespace compat::video
