// The HTTP stand-in: one request at a time over libcurl, the body handed over block by block.
//
// Redirects are followed only to the same scheme, host and port as the first URL (at most 5 of them).
// A reply whose final status is not 2xx is a failure. The caller's block callback and cancel test are
// called on the transferring thread; returning false from either ends the transfer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace compat::net {

enum class Result {
    Ok,
    Cancelled,    // the cancel test or the block callback asked to stop
    HttpError,    // the server answered with a status outside 200-299
    Redirected,   // a redirect to another server (or too many redirects)
    NetworkError, // connection, protocol or URL error
};

struct Request {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;            // http:// or https://
    std::string headers;        // extra header lines ("Name: value", separated by CR LF or LF)
    std::string body;           // POST body
    long timeoutSeconds = 60;   // whole transfer
};

struct Response {
    long status = 0;      // final HTTP status
    std::string finalUrl; // URL of the reply that was read
    std::string message;  // what failed, for diagnostics
};

using BlockFn = std::function<bool(const char* data, std::size_t size)>;
using CancelFn = std::function<bool()>;

Result Fetch(const Request& request, const BlockFn& onBlock, const CancelFn& cancelled, Response& out);

// RFC 3986 percent-encoding of everything but unreserved characters.
std::string PercentEncode(std::string_view text);

// Scheme, lower-cased host and port of an http(s) URL; false when it is not one.
struct Origin {
    std::string scheme, host;
    long port = 0;
    bool operator==(const Origin&) const = default;
};
bool ParseOrigin(std::string_view url, Origin& out);

} // namespace compat::net
