/*
 * Runs HTTP requests over libcurl and hands the body to the caller as it arrives. Fetch reduces
 * the request's URL to an origin with ParseOrigin, then performs one request per pass of a loop,
 * testing each redirect target against that origin before going on. While libcurl runs, it calls
 * WriteCb and ProgressCb, which share one Transfer with Fetch. They can end the transfer only by
 * returning an error to libcurl, so they leave the reason in its flags and Fetch turns those into
 * a Result. PercentEncode stands apart from this path.
 */
#include "compat/net/Net.h"

#include <cctype>
#include <charconv>
#include <memory>

#include "compat/net/CurlLibrary.h"

namespace compat::net {
namespace {

// Shared by Fetch and both callbacks through libcurl's user pointers. It borrows the caller's
// functions and the handle, so it must not outlive the Fetch call that fills it.
struct Transfer {
    const BlockFn* onBlock = nullptr;
    const CancelFn* cancelled = nullptr;
    CURL* curl = nullptr;
    bool stopped = false;
    bool httpError = false;
};

size_t WriteCb(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    long code = 0;
    // The status is known by now because the headers precede the body, so an error page is refused
    // before any of it reaches the caller.
    curl::easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 300 && code < 400) return n; // body of a redirect: not the resource
    if (code < 200 || code >= 400) {
        t->httpError = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // An empty std::function throws when called, hence the test first; without a block function
    // the body is read and dropped.
    if (*t->onBlock && !(*t->onBlock)(data, n)) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// libcurl also calls this while no data arrives, so a stalled transfer can still be cancelled. Any
// nonzero return aborts it.
int ProgressCb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (*t->cancelled && (*t->cancelled)()) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

} // namespace

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be invalid for isalnum and would index kHex wrongly.
    // Bytes are encoded singly: a UTF-8 "é" (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool ParseOrigin(std::string_view url, Origin& out) {
    // libcurl reads the address as a C string and refuses blanks and control characters: an address with
    // one would reach another server than the one checked here (text after a NUL is never sent).
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    // Built aside and copied to the result at the end, so a refused URL leaves the caller's Origin
    // as it was.
    Origin o;
    std::string_view rest;
    auto startsNoCase = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (startsNoCase("http://")) {
        o.scheme = "http";
        o.port = 80;
        rest = url.substr(7);
    } else if (startsNoCase("https://")) {
        o.scheme = "https";
        o.port = 443;
        rest = url.substr(8);
    } else {
        return false;
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false; // no user info
    std::string_view host = authority;
    // An IPv6 literal is bracketed; its colons are not the port's.
    const size_t close = authority.front() == '[' ? authority.find(']') : std::string_view::npos;
    if (authority.front() == '[' && close == std::string_view::npos) return false;
    // For "[::1]:8080" the search starts at the bracket at index 4 and finds the colon at 5,
    // giving host "[::1]" and port 8080. Brackets stay part of the host.
    const size_t colon = authority.find(':', close == std::string_view::npos ? 0 : close);
    if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] != ':')
        return false;
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        std::string_view portText = authority.substr(colon + 1);
        long port = 0;
        auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || r.ec != std::errc() || r.ptr != portText.data() + portText.size() ||
            port <= 0 || port > 65535)
            return false;
        o.port = port;
    }
    if (host.empty()) return false;
    for (char c : host)
        o.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out = o;
    return true;
}

Result Fetch(const Request& request, const BlockFn& onBlock, const CancelFn& cancelled, Response& out) {
    out = Response{};
    Origin origin;
    if (!ParseOrigin(request.url, origin)) {
        out.message = "not an http or https URL";
        return Result::NetworkError;
    }
    std::unique_ptr<CURL, decltype(&curl::easy_cleanup)> curl(curl::easy_init(), &curl::easy_cleanup);
    if (!curl) return Result::NetworkError;
    curl_slist* headers = nullptr;
    size_t pos = 0;
    const std::string& h = request.headers;
    while (pos < h.size()) {
        size_t end = h.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = h.size();
        // CR LF yields an empty stretch between its two characters, which is skipped here, as
        // blank lines are.
        if (end > pos) headers = curl::slist_append(headers, h.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
    std::unique_ptr<curl_slist, decltype(&curl::slist_free_all)> headerGuard(headers, &curl::slist_free_all);

    Transfer t;
    t.onBlock = &onBlock;
    t.cancelled = &cancelled;
    t.curl = curl.get();
    std::string url = request.url;
    char errbuf[CURL_ERROR_SIZE] = {};
    for (int hop = 0;; ++hop) {
        CURL* c = curl.get();
        curl::easy_setopt(c, CURLOPT_URL, url.c_str());
        curl::easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Left to itself libcurl would follow redirects unchecked; switched off, each one comes
        // back to this loop.
        curl::easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl::easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl::easy_setopt(c, CURLOPT_TIMEOUT, request.timeoutSeconds);
        curl::easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
        curl::easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L); // always from the server
        curl::easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl::easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl::easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCb);
        curl::easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl::easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCb);
        curl::easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // Progress calls are off by default, and ProgressCb would never run.
        curl::easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (request.method == "POST" && hop == 0) {
            curl::easy_setopt(c, CURLOPT_POST, 1L);
            // The size must be set before the copy is made: otherwise libcurl takes the length
            // with strlen and cuts a body at its first NUL.
            curl::easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl::easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        } else {
            // A redirected POST goes on as a GET without the body; this also takes the reused
            // handle out of POST mode.
            curl::easy_setopt(c, CURLOPT_HTTPGET, 1L);
        }
        const CURLcode rc = curl::easy_perform(c);
        long code = 0;
        curl::easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        out.status = code;
        out.finalUrl = url;
        // Tested before rc, since a stop asked for by a callback also shows up as a libcurl error.
        if (t.stopped) return Result::Cancelled;
        // The second test catches error replies without a body, for which WriteCb never ran.
        if (t.httpError || (rc == CURLE_OK && (code < 200 || code >= 400))) {
            out.message = "HTTP status " + std::to_string(code);
            return Result::HttpError;
        }
        if (rc != CURLE_OK) {
            out.message = errbuf[0] ? errbuf : curl::easy_strerror(rc);
            return Result::NetworkError;
        }
        if (code >= 300) {
            char* next = nullptr;
            curl::easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
            Origin nextOrigin;
            // Hops 0 to 4 may each lead on, so a redirect in the sixth reply is refused. A 3xx
            // reply that names no target ends here too.
            if (!next || hop >= 5 || !ParseOrigin(next, nextOrigin) || !(nextOrigin == origin)) {
                out.message = "redirect outside the server";
                return Result::Redirected;
            }
            // The target text belongs to the handle, so it is copied before the handle is used
            // again.
            url = next;
            continue;
        }
        return Result::Ok;
    }
}

} // namespace compat::net
