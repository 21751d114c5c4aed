// What the online-menu client reads from a server: reply lines, the token and link replies, the pairs of
// the token and caption texts, the links it posts to and the file names it is asked to save under.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/GetNetFile.h"
#include "platform/OnlineMenuClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    std::istringstream in(data);
    const std::vector<std::string> lines = ReadReplyLines(in);
    if (lines.size() > kReplyLines) __builtin_trap();
    for (const std::string& line : lines)
        if (line.size() > kReplyLineLength) __builtin_trap();

    OnlineMenuClient::TokenReply token;
    if (OnlineMenuClient::ParseTokenReply(lines, token)) {
        OnlineMenuClient::SplitPairs(token.tokens);
        OnlineMenuClient::SplitPairs(token.caption);
    }
    OnlineMenuClient::LinkReply link;
    if (OnlineMenuClient::ParseLinkReply(lines, link)) {
        std::string host, path, query;
        CGetNetFile::ParseUrl(link.link, host, path, query);
        const std::string name = SafeBaseName(link.fileName);
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") __builtin_trap();
    }
    for (const std::string& line : lines) {
        std::string host, path, query;
        if (CGetNetFile::ParseUrl(line, host, path, query) && host.size() < 2) __builtin_trap();
        ContainsTag(line, "<html>");
    }
    return 0;
}
