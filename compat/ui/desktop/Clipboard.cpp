// The system clipboard behind the program's clipboard: a copy is offered to other programs (text as the
// desktop's text, the named formats by their names, "HTML Format" also as the desktop's HTML), and a paste
// reads what another program offers.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdlib>

#include "compat/ui/DataClipboard.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

namespace {

// Text blocks may carry a terminating zero and bytes after it, which are dropped. Without a zero,
// find gives npos and the whole string is kept.
std::string UpToZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// The page between the StartHTML and EndHTML offsets of "HTML Format" text; empty when they do not fit.
std::string HtmlPart(const std::string& text) {
    // Reads the decimal number right after the key, leading zeros included: "StartHTML:0000000105"
    // gives 105. A missing key gives npos.
    auto offset = [&](const char* key) -> std::size_t {
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return std::string::npos;
        return static_cast<std::size_t>(
            std::strtoull(text.c_str() + at + std::char_traits<char>::length(key), nullptr, 10));
    };
    // The minimum turns a missing or too large end into the text's length: with 105, 300 and 250
    // bytes of text, the page is bytes 105 to 250. The next test keeps substr from being given a
    // start beyond the text.
    const std::size_t start = offset("StartHTML:"), end = std::min(offset("EndHTML:"), text.size());
    if (start == std::string::npos || start >= end) return {};
    return UpToZero(text.substr(start, end - start));
}

// In all three methods an empty name stands for plain text and any other name for a custom format.
// Each opens the clipboard through a locker, which closes it on return.
class WxClipboardStore : public SystemClipboardStore {
public:
    // An empty map clears the clipboard. Otherwise all blocks go into one composite, because each
    // SetData call replaces what was set before.
    bool Publish(const std::map<std::string, std::string>& blocks) override {
        wxClipboardLocker lock;
        if (!lock) return false;
        if (blocks.empty()) {
            wxTheClipboard->Clear();
            return true;
        }
        auto* offer = new wxDataObjectComposite; // the clipboard owns it
        for (const auto& [name, bytes] : blocks) {
            if (name.empty()) {
                offer->Add(new wxTextDataObject(wxString::FromUTF8(UpToZero(bytes))));
                continue;
            }
            // The block is still added below under its own name, so both forms are offered.
            if (name == "HTML Format")
                if (const std::string page = HtmlPart(bytes); !page.empty())
                    offer->Add(new wxHTMLDataObject(wxString::FromUTF8(page)));
            auto* object = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(name)));
            object->SetData(bytes.size(), bytes.data());
            offer->Add(object);
        }
        return wxTheClipboard->SetData(offer);
    }

    bool Offers(const std::string& name) const override {
        wxClipboardLocker lock;
        if (!lock) return false;
        return name.empty()
                   ? wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)
                   : wxTheClipboard->IsSupported(wxDataFormat(wxString::FromUTF8(name)));
    }

    // No value means the clipboard could not be opened, the format is absent, the read failed or
    // the data is too large. An empty string is a successful read.
    std::optional<std::string> Fetch(const std::string& name) const override {
        wxClipboardLocker lock;
        if (!lock) return std::nullopt;
        std::string bytes;
        if (name.empty()) {
            wxTextDataObject text;
            if (!wxTheClipboard->IsSupported(text.GetFormat()) && !wxTheClipboard->IsSupported(wxDF_TEXT))
                return std::nullopt;
            if (!wxTheClipboard->GetData(text)) return std::nullopt;
            const wxString got = text.GetText();
            bytes = got.utf8_string();
        } else {
            wxCustomDataObject object(wxDataFormat(wxString::FromUTF8(name)));
            if (!wxTheClipboard->IsSupported(object.GetFormat()) || !wxTheClipboard->GetData(object))
                return std::nullopt;
            bytes.assign(static_cast<const char*>(object.GetData()), object.GetSize());
        }
        // Text is measured after its conversion to UTF-8; exactly the limit still passes.
        if (bytes.size() > kMaxClipboardBytes) return std::nullopt;
        return bytes;
    }
};

} // namespace

void InstallClipboard(bool on) {
    // Static, because the clipboard keeps the pointer after this function returns.
    static WxClipboardStore store;
    SystemDataClipboard().SetSystemStore(on ? &store : nullptr);
}

} // namespace compat::ui::desktop
