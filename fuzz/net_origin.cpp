// The download address check over arbitrary text: two addresses (the text before and after its first line
// break; without one, the address and libcurl's own form of it, the form a redirect arrives in). The check
// follows a redirect only to the origin of the first address, and libcurl makes the transfer: an origin the
// check accepts has the scheme and port libcurl uses, and two addresses of one origin reach one server.
#include <curl/curl.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compat/net/Net.h"

namespace {

// The origin libcurl takes from the address (the host lower-cased); false when libcurl refuses it.
bool CurlOrigin(const std::string& url, compat::net::Origin& origin, std::string* written = nullptr) {
    CURLU* handle = curl_url();
    if (!handle) std::abort();
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char *scheme = nullptr, *host = nullptr, *port = nullptr, *whole = nullptr;
    ok = ok && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
         curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
         curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
         curl_url_get(handle, CURLUPART_URL, &whole, 0) == CURLUE_OK;
    if (ok) {
        origin.scheme = scheme;
        origin.host.clear();
        for (const char* c = host; *c; ++c)
            origin.host += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        origin.port = std::strtol(port, nullptr, 10);
        if (written) *written = whole;
    }
    for (char* part : {scheme, host, port, whole})
        curl_free(part);
    curl_url_cleanup(handle);
    return ok;
}

// The check's origin of an address, held against libcurl's; false when either refuses it.
bool Origins(const std::string& url, compat::net::Origin& ours, compat::net::Origin& theirs) {
    if (!compat::net::ParseOrigin(url, ours)) return false;
    if (ours.host.empty() || ours.port < 1 || ours.port > 65535 ||
        (ours.scheme != "http" && ours.scheme != "https"))
        __builtin_trap();
    if (!CurlOrigin(url, theirs)) return false; // libcurl refuses it: no transfer is made
    // The host may be written in other forms (percent-encoded, a number for an IPv4 address); the scheme
    // and the port are the server's.
    if (ours.scheme != theirs.scheme || ours.port != theirs.port) __builtin_trap();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineBreak = text.find('\n');
    std::string first = text.substr(0, lineBreak), second;
    if (lineBreak != std::string::npos) {
        second = text.substr(lineBreak + 1);
    } else {
        compat::net::Origin ignored;
        if (!CurlOrigin(first, ignored, &second)) return 0;
    }
    compat::net::Origin ours1, theirs1, ours2, theirs2;
    const bool one = Origins(first, ours1, theirs1);
    const bool two = Origins(second, ours2, theirs2);
    if (one && two && ours1 == ours2 && !(theirs1 == theirs2)) __builtin_trap();
    return 0;
}
