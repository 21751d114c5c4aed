// Where the control may load data from, and how a page's relative addresses resolve. The control is marked
// safe for scripting, so a page's keys and scripts must not make it read any file of the machine: it takes
// http and https addresses, "data:" addresses, and, for a page read from disk, files in that page's folder
// or below it. Everything else is refused with a reason.
#pragma once

#include <string>
#include <string_view>

struct UrlDecision {
    enum class Kind { Web, Data, LocalFile, Refused };
    Kind kind = Kind::Refused;
    std::string webUrl;       // Web: the absolute http(s) address
    std::u16string dataBody;  // Data: what follows "data:"
    std::u16string localPath; // LocalFile: the file's absolute path
    std::u16string reason;    // Refused: why, in the user's words
};

// Resolves `url` against the page's address `baseUrl` (an http(s) or file: address, an absolute path of a
// page on disk, or empty for none) and decides whether it may be loaded.
UrlDecision ResolveDataUrl(std::u16string_view url, std::u16string_view baseUrl);

// The folder of a page on disk ("file:" address or absolute path), without a trailing "/"; empty when the
// base is not a page on disk.
std::u16string PageFolderOf(std::u16string_view baseUrl);
