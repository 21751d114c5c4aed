// "data:" bodies and addresses as pages and scripts give them: the protein-databank entry test, the
// identifier check, the inline-data decoder over a text and a binary filter, and the address policy.
#include <cstdint>
#include <string>

#include "compat/text/Text.h"
#include "control/ctrl/DataUrl.h"
#include "control/ctrl/UrlPolicy.h"
#include "control/docview/DocumentFilters.h"

namespace {

class Filter : public DocumentFilter {
public:
    Filter(std::u16string mime, bool binary) : mime_(std::move(mime)), binary_(binary) {}
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return true; }
    bool IsBinaryFormat() const override { return binary_; }
    std::u16string GetMimeType(int index) const override { return index == 0 ? mime_ : u""; }
    bool HasExtension(std::u16string_view) const override { return false; }
    ErrCode OpenFile(HVWDocument&, HVWFileInfo&) override { return 1; }
    ErrCode OpenStream(HVWDocument&, HVWMemIO&) override { return 1; }
    ErrCode SaveDocumentToFile(HVWDocument&, HVWFileInfo&) override { return 1; }
    ErrCode WriteDocument(HVWDocument&, HVWMemIO&) override { return 1; }

private:
    std::u16string mime_;
    bool binary_;
};

Filter gText(u"chemical/x-pdb", false);
Filter gBinary(u"chemical/x-vrt", true);
const DocumentFilterList gList{&gText, &gBinary};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetDocumentFilterList(&gList);
    const std::u16string body =
        compat::text::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::u16string entry;
    if (IsPdbEntryBody(body, entry)) {
        const std::u16string id = PdbIdentifierOf(entry);
        if (!id.empty() && id.size() != 4) __builtin_trap();
        for (char16_t c : id)
            if (c == u'/' || c == u'\\' || c == u'.' || c > 0x7F) __builtin_trap(); // never part of a path
    }
    std::u16string mime = u"chemical/x-pdb";
    std::string bytes;
    DecodeDataBody(body, mime, bytes);
    mime.clear();
    DecodeDataBody(body, mime, bytes);
    const UrlDecision d = ResolveDataUrl(body, u"file:///srv/pages/index.html");
    if (d.kind == UrlDecision::Kind::LocalFile && d.localPath.rfind(u"/srv/pages/", 0) != 0) __builtin_trap();
    ResolveDataUrl(body, u"http://example.org/a/b.html");
    ResolveDataUrl(u"x.vrt", body);
    return 0;
}
