// Reads a page the way a browser meets the control on it: the first <object> whose classid names a class
// ("clsid:" and the class identifier), its size and its <param> keys, and the page's base address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/com/Guid.h"

namespace host {

struct PageParam {
    std::u16string name;
    std::u16string value;
    int line = 0;
};

struct PageObject {
    compat::com::CLSID clsid;
    std::u16string classIdText; // as written, "clsid:..."
    int width = 400;
    int height = 300;
    int line = 0;
    std::vector<PageParam> params;
};

struct Page {
    std::u16string baseUrl; // an http(s) <base href>, else the page's own file: address
    PageObject object;
};

// Parses the page's bytes; `pageUrl` is the page's own address (a file: address for a page on disk). False
// with `error` naming the item when the page has no control <object>, its classid is no class identifier,
// or the bytes make no page.
bool ReadPage(std::string_view bytes, const std::u16string& pageUrl, Page& page, std::string& error);

// The file: address of an absolute path, %-escaping what an address cannot hold.
std::u16string FileUrlOfPath(const std::string& absolutePath);

} // namespace host
