// "data:" bodies and addresses as pages and scripts give them: the protein-databank entry test, the
// identifier check, the inline-data decoder over the control's filters (a text and a binary format), and
// the address policy.
#include <cstdint>
#include <string>

#include "compat/text/Text.h"
#include "control/ctrl/DataUrl.h"
#include "control/ctrl/UrlPolicy.h"
#include "fileio/HVWFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ErrCode started = InitFilterModule();
    (void)started;
    const std::u16string body =
        compat::text::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::u16string entry;
    if (IsPdbEntryBody(body, entry)) {
        const std::u16string id = PdbIdentifierOf(entry);
        if (!id.empty() && id.size() != 4) __builtin_trap();
        for (char16_t c : id)
            if (c == u'/' || c == u'\\' || c == u'.' || c > 0x7F) __builtin_trap(); // never part of a path
    }
    std::u16string mime = size % 2 ? u"chemical/x-pdb" : u"chemical/x-veranth";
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
