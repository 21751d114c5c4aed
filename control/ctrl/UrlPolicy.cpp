/*
 * Decides where a data address may lead: an inline body, a web address, a file in the page's own
 * folder, or a refusal with its reason. ResolveDataUrl sorts by scheme; data and web addresses
 * leave early, while the file forms meet at the end, where one check compares them with the folder
 * from PageFolderOf. Both sides pass through Normalised first, because IsInside compares plain
 * text.
 */
#include "control/ctrl/UrlPolicy.h"

#include <filesystem>
#include <vector>

#include "compat/text/Text.h"

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Only the text is lower-cased, so the prefix must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

// The scheme of an absolute address ("http" in "http://x"), lower-cased; empty for a relative one. A single
// letter before ":" is a drive, not a scheme.
std::u16string SchemeOf(std::u16string_view url) {
    const std::size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos || colon < 2) return {};
    std::u16string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = Lower(url[i]);
        const bool ok = (c >= u'a' && c <= u'z') ||
                        (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
        // A colon later in a relative path is no scheme: in "img/a:b" the "/" ends the search with
        // an empty result.
        if (!ok) return {};
        scheme += c;
    }
    return scheme;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    c = Lower(c);
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// %XX escapes of a file address decoded as UTF-8 bytes.
std::u16string PercentDecode(std::u16string_view text) {
    const std::string in = compat::text::ToUtf8(text);
    std::string bytes;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The cast keeps bytes from 0x80 up positive; both digits must exist, or the value is -1.
        const int hi = i + 2 < in.size() ? HexValue(static_cast<unsigned char>(in[i + 1])) : -1;
        const int lo = i + 2 < in.size() ? HexValue(static_cast<unsigned char>(in[i + 2])) : -1;
        // "%C3%A9" becomes the two bytes of "é"; an incomplete escape as in "100%" stays as it is.
        // Decoding happens once, so "%2541" gives "%41".
        if (in[i] == '%' && hi >= 0 && lo >= 0) {
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            bytes += in[i];
        }
    }
    return compat::text::FromUtf8(bytes);
}

// The path of a "file:" address: "file:///a/b" and "file://localhost/a/b" give "/a/b"; other hosts none.
bool FileUrlPath(std::u16string_view url, std::u16string& path) {
    // The caller has already matched the five characters of "file:".
    std::u16string_view rest = url.substr(5);
    if (rest.starts_with(u"//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find(u'/');
        if (slash == std::u16string_view::npos) return false;
        const std::u16string_view host = rest.substr(0, slash);
        // The length test matters: the prefix alone would also accept "localhost.example".
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, u"localhost"))) return false;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with(u"/")) return false;
    // The query and fragment are cut before decoding, so an escaped "%23" stays part of the file
    // name.
    path = PercentDecode(rest.substr(0, rest.find_first_of(u"?#")));
    return true;
}

// A path with "." and ".." taken out and the link targets of what exists followed.
std::u16string Normalised(const std::u16string& path) {
    std::error_code ec;
    // Only the part of the path that exists is resolved on disk, so a missing file is no error;
    // the rest is tidied as text.
    std::filesystem::path p = std::filesystem::weakly_canonical(compat::text::ToUtf8(path), ec);
    if (ec) p = std::filesystem::path(compat::text::ToUtf8(path)).lexically_normal();
    return compat::text::FromUtf8(p.string());
}

// The "/" after the folder is required: for "/a/b", "/a/b/x" is inside but "/a/bc/x" is not, and
// neither is the folder itself.
bool IsInside(const std::u16string& path, const std::u16string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == u'/';
}

// Joins a relative reference to an http(s) base: "/x" takes the base's origin, anything else the base's
// folder; "." and ".." segments are resolved.
std::string JoinWeb(const std::string& base, const std::string& relative) {
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return {};
    const std::size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    std::string basePath = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    basePath = basePath.substr(0, basePath.find_first_of("?#"));
    std::string path;
    if (relative.starts_with("//")) return base.substr(0, schemeEnd) + ":" + relative;
    if (relative.starts_with("/"))
        path = relative;
    else
        path = basePath.substr(0, basePath.rfind('/') + 1) + relative;
    std::string query;
    if (const std::size_t q = path.find_first_of("?#"); q != std::string::npos) {
        // Set aside so that dots and slashes in the query are not taken for segments.
        query = path.substr(q);
        path = path.substr(0, q);
    }
    std::vector<std::string> segments;
    std::size_t start = 1;
    // "<=" lets a final "/" yield an empty last segment, which keeps the slash in the result.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            // A final ".." names a folder: "/a/b/.." becomes "/a/".
            if (end == path.size()) segments.emplace_back();
        } else if (segment == ".") {
            if (end == path.size()) segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& s : segments) {
        joined += '/';
        joined += s;
    }
    if (joined.empty()) joined.push_back('/');
    return origin + joined + query;
}

UrlDecision Refuse(std::u16string reason) {
    UrlDecision d;
    d.kind = UrlDecision::Kind::Refused;
    d.reason = std::move(reason);
    return d;
}

} // namespace

// Empty for a web page, a refused file address or a page directly in the root; ResolveDataUrl then
// loads no files.
std::u16string PageFolderOf(std::u16string_view baseUrl) {
    std::u16string path;
    if (StartsWithNoCase(baseUrl, u"file:")) {
        if (!FileUrlPath(baseUrl, path)) return {};
    } else if (baseUrl.starts_with(u"/")) {
        path = std::u16string(baseUrl);
    } else {
        return {};
    }
    path = Normalised(path);
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos || slash == 0 ? std::u16string() : path.substr(0, slash);
}

UrlDecision ResolveDataUrl(std::u16string_view url, std::u16string_view baseUrl) {
    UrlDecision d;
    // Tested before the control characters, so line breaks in an inline body are accepted.
    if (StartsWithNoCase(url, u"data:")) {
        d.kind = UrlDecision::Kind::Data;
        d.dataBody = std::u16string(url.substr(5));
        return d;
    }
    for (char16_t c : url)
        if (c < 0x20 || c == 0x7F) return Refuse(u"the address holds control characters");
    const std::u16string scheme = SchemeOf(url);
    if (scheme == u"http" || scheme == u"https") {
        d.kind = UrlDecision::Kind::Web;
        d.webUrl = compat::text::ToUtf8(url);
        return d;
    }
    const std::u16string folder = PageFolderOf(baseUrl);
    std::u16string path;
    if (scheme == u"file") {
        if (!FileUrlPath(url, path)) return Refuse(u"the file address names another machine");
    } else if (!scheme.empty()) {
        return Refuse(u"addresses of the kind \"" + scheme + u":\" are not loaded; use http, https or data:");
    } else if (const std::u16string baseScheme = SchemeOf(baseUrl);
               (baseScheme == u"http" || baseScheme == u"https") && !(url.size() > 1 && url[1] == u':') &&
               !url.starts_with(u"\\")) {
        // A relative address on a web page is another web address.
        d.kind = UrlDecision::Kind::Web;
        // "/x" on a web page comes here too, and not to the local paths below.
        d.webUrl = JoinWeb(compat::text::ToUtf8(baseUrl), compat::text::ToUtf8(url));
        return d;
    } else if (url.starts_with(u"/") || (url.size() > 1 && url[1] == u':') || url.starts_with(u"\\")) {
        path = std::u16string(url);
    } else {
        // A relative address on a page from disk names a file beside it.
        if (folder.empty()) return Refuse(u"a relative address needs the page it belongs to");
        // Any ".." that decoding brings out is resolved by Normalised below, before the folder
        // check.
        path = folder + u"/" + PercentDecode(url.substr(0, url.find_first_of(u"?#")));
    }
    if (folder.empty()) return Refuse(u"files are loaded only from the folder of a page read from disk");
    // Backslashes must become "/" before Normalised, or ".." between them would not count as a
    // segment everywhere.
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    path = Normalised(path);
    if (!IsInside(path, folder)) return Refuse(u"the file lies outside the page's folder " + folder);
    d.kind = UrlDecision::Kind::LocalFile;
    d.localPath = path;
    return d;
}
