/*
 * Carries out a menu command in three requests: one for the token names, one for the link and one
 * for the file itself. Replies to the first two go through temporary files, are cut into bounded
 * lines and are then parsed; where a reply is missing or malformed, registry values take its
 * place, provided a link is configured there. Token names are matched with the caller's values by
 * position. A step that fails stores a message and ends the run, and the caller's path changes
 * only on success.
 */
#include "platform/OnlineMenuClient.h"

#include "compat/fs/Fs.h"
#include "compat/net/Net.h"
#include "compat/registry/Registry.h"
#include "compat/text/Text.h"

#include <cctype>
#include <fstream>

namespace {

// Reads the reply file's lines and deletes the file.
std::vector<std::string> ReadReplyFile(const std::u16string& path) {
    std::vector<std::string> lines;
    {
        // The inner block closes the stream before the file is deleted, since Windows does not
        // delete a file that is open like this.
        std::ifstream in(compat::fs::ToNativePath(path), std::ios::binary);
        lines = ReadReplyLines(in);
    }
    compat::fs::DeleteFile(path);
    return lines;
}

// The value of a line "key" + value, where the line is longer than the five-character key.
bool KeyValue(const std::string& line, const char* key, std::string& value) {
    // A key with nothing after it counts as missing, so "cptn=" alone makes a token reply invalid.
    if (line.size() <= 5 || line.compare(0, 5, key) != 0) return false;
    value = line.substr(5);
    return true;
}

bool IsPdbId(const std::string& id) {
    if (id.size() != 4) return false;
    // isalnum follows the locale and may accept letters above 0x7F, which the second test rules
    // out.
    for (unsigned char c : id)
        if (!std::isalnum(c) || c >= 0x80) return false;
    return true;
}

} // namespace

std::vector<std::string> ReadReplyLines(std::istream& in) {
    std::vector<std::string> lines;
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return lines;
    using Traits = std::streambuf::traits_type;
    while (lines.size() < kReplyLines) {
        std::string line;
        int c = buffer->sbumpc();
        // End of input at the start of a line adds nothing: "a" and a line feed give one line, not
        // two.
        if (c == Traits::eof()) break;
        // One byte more than the length kept, for the CR of a full-length line.
        for (; c != Traits::eof() && c != '\n'; c = buffer->sbumpc())
            if (line.size() <= kReplyLineLength) line.push_back(static_cast<char>(c));
        // A line of 1024 bytes and CR arrives as 1025 and loses the CR; a longer one is also held
        // at 1025 and is cut back below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kReplyLineLength) line.resize(kReplyLineLength);
        lines.push_back(std::move(line));
        if (c == Traits::eof()) break;
    }
    return lines;
}

bool QueryRegistryText(bool machineHive, const std::u16string& keyPath, const std::u16string& name,
                       std::string& out) {
    compat::reg::Key key;
    if (compat::reg::OpenKey(machineHive ? compat::reg::Hive::LocalMachine : compat::reg::Hive::CurrentUser,
                             keyPath, false, key) != compat::reg::kOk)
        return false;
    compat::reg::Value v;
    const bool ok = compat::reg::QueryValue(key, name, v) == compat::reg::kOk;
    // Closed before the result is looked at, so the failing paths release the key too.
    compat::reg::CloseKey(key);
    if (!ok || (v.type != compat::reg::kTypeSz && v.type != compat::reg::kTypeExpandSz)) return false;
    std::u16string text;
    // Each two bytes form one character, low byte first; an odd last byte is ignored and a zero
    // character ends the text.
    for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    if (text.size() > 255) return false;
    out = compat::text::Narrow(text);
    return true;
}

OnlineMenuClient::OnlineMenuClient(std::string applicationName, std::u16string registryKeyPath,
                                   std::string action)
    : action_(std::move(action)), applicationName_(std::move(applicationName)),
      registryKey_(std::move(registryKeyPath)) {
    const std::u16string marker = u"\\extensions";
    const size_t at = registryKey_.find(marker);
    if (at != std::u16string::npos) {
        // The version is the path part just before the marker: "a\7.5\extensions\b" gives "7.5". A
        // path without the marker keeps "0".
        const size_t prev = registryKey_.rfind(u'\\', at == 0 ? 0 : at - 1);
        const size_t from = prev == std::u16string::npos || prev >= at ? 0 : prev + 1;
        version_ = compat::text::Narrow(registryKey_.substr(from, at - from));
    }
}

OnlineMenuClient::~OnlineMenuClient() {
    for (auto* g : {&tokenGet_, &linkGet_, &fileGet_})
        if (*g) (*g)->Cancel();
}

// An empty text in the user's hive counts as found and hides the machine's value.
bool OnlineMenuClient::ReadSetting(const std::u16string& name, std::string& out) const {
    return QueryRegistryText(false, registryKey_, name, out) ||
           QueryRegistryText(true, registryKey_, name, out);
}

std::string OnlineMenuClient::TaskUrl(const std::string& serverUrl, const std::string& task) const {
    std::string url = serverUrl;
    if (url.empty() || url.back() != '?') url += '?';
    std::string app = applicationName_;
    // Spaces turn into underscores before the encoding, so "My App" is encoded as "My_App".
    for (char& c : app)
        if (c == ' ') c = '_';
    using compat::net::PercentEncode;
    url += "action=" + PercentEncode(action_) + "&hvapp=" + PercentEncode(app) +
           "&hvver=" + PercentEncode(version_) + "&task=" + PercentEncode(task);
    return url;
}

OnlineMenuClient::Pairs OnlineMenuClient::SplitPairs(const std::string& text) {
    Pairs pairs;
    size_t pos = 0;
    // Runs once more after a trailing semicolon; that empty item has no colon and is dropped. Only
    // the first colon splits: "a:b:c" gives "a" and "b:c".
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const size_t colon = item.find(':');
        if (colon != std::string::npos && colon > 0)
            pairs.emplace_back(item.substr(0, colon), item.substr(colon + 1));
        pos = end + 1;
    }
    return pairs;
}

bool OnlineMenuClient::Fail(std::string text) {
    error_ = std::move(text);
    return false;
}

bool OnlineMenuClient::Fetch(CGetNetFile& get, std::u16string& replyPath) {
    replyPath = GetNetTempFilePath();
    if (replyPath.empty()) return false;
    get.SetSizeLimit(kReplyLimit);
    // DownloadNow gets a copy of the path, so a failure still deletes the name obtained above.
    // After a success the reply file is the caller's to delete, which ReadReplyFile does.
    std::u16string path = replyPath;
    if (get.DownloadNow(path) != kNetOk) {
        compat::fs::DeleteFile(replyPath);
        return false;
    }
    replyPath = path;
    return true;
}

// The four lines must come in this order. A failed parse may leave `reply` partly filled.
bool OnlineMenuClient::ParseTokenReply(const std::vector<std::string>& lines, TokenReply& reply) {
    return lines.size() >= 4 && lines[0] == "SUCD" && KeyValue(lines[1], "tkns=", reply.tokens) &&
           KeyValue(lines[2], "cptn=", reply.caption) && KeyValue(lines[3], "flxt=", reply.fileExt);
}

bool OnlineMenuClient::ParseLinkReply(const std::vector<std::string>& lines, LinkReply& reply) {
    if (lines.size() < 3 || lines[0] != "SUCD" || !KeyValue(lines[1], "mthd=", reply.verb) ||
        (reply.verb != "POST" && reply.verb != "GET") || !KeyValue(lines[2], "link=", reply.link))
        return false;
    // The optional file name follows the link in a GET reply, at index 3, and the header line in a
    // POST reply, at index 4.
    size_t next = 3;
    std::string headers;
    if (reply.verb == "POST") {
        // The request headers a reply names are not sent: a reply does not get to choose them.
        if (lines.size() < 4 || !KeyValue(lines[3], "rqhd=", headers)) return false;
        next = 4;
    }
    if (lines.size() > next) KeyValue(lines[next], "svas=", reply.fileName);
    return true;
}

bool OnlineMenuClient::Run(std::u16string& targetPath, const std::vector<std::string>& values) {
    error_.clear();
    if (action_ == "GetPDB" && (values.empty() || !IsPdbId(values[0])))
        return Fail("The entry id must be four letters or digits.");
    std::string server;
    if (!ReadSetting(u"ServerURL", server) || server.empty())
        return Fail("No online-menu server is configured (registry value \"ServerURL\").");
    compat::net::Origin serverOrigin;
    if (!compat::net::ParseOrigin(server, serverOrigin))
        return Fail("The online-menu server address is not a web address.");

    // 1-3: tokens and captions, from the server or else from the registry.
    std::string tokens, caption, fileExt, registryUrl;
    const bool haveRegistryUrl = ReadSetting(u"URL", registryUrl) && !registryUrl.empty();
    tokenGet_ = std::make_unique<CGetNetFile>("GET", TaskUrl(server, "gettoken"), "", 0);
    std::u16string reply;
    TokenReply tokenReply;
    // ReadReplyFile runs only after a successful fetch and deletes the file even when the lines
    // then fail to parse.
    if (Fetch(*tokenGet_, reply) && ParseTokenReply(ReadReplyFile(reply), tokenReply)) {
        tokens = std::move(tokenReply.tokens);
        caption = std::move(tokenReply.caption);
        fileExt = std::move(tokenReply.fileExt);
    } else {
        if (!haveRegistryUrl) return Fail("The server gave no token reply and no link is configured.");
        ReadSetting(u"Tokens", tokens);
        ReadSetting(u"CAPTION", caption);
        ReadSetting(u"FileExt", fileExt);
    }
    captions_ = SplitPairs(caption);
    tokens_ = SplitPairs(tokens);
    // Surplus tokens or values are ignored: three tokens and two values use the first two.
    const size_t n = std::min(tokens_.size(), values.size());

    // 4-5: the link, from the server or else from the registry.
    std::string linkUrl = TaskUrl(server, "getlink");
    for (size_t i = 0; i < n; ++i)
        linkUrl +=
            "&" + compat::net::PercentEncode(tokens_[i].first) + "=" + compat::net::PercentEncode(values[i]);
    linkGet_ = std::make_unique<CGetNetFile>("GET", linkUrl, "", 0);
    std::string verb, link, fileName, headers;
    LinkReply linkReply;
    if (Fetch(*linkGet_, reply) && ParseLinkReply(ReadReplyFile(reply), linkReply)) {
        verb = std::move(linkReply.verb);
        link = std::move(linkReply.link);
        fileName = std::move(linkReply.fileName);
        // A link the server hands out must stay on that server.
        compat::net::Origin linkOrigin;
        // A mismatch ends the run; the registry link is not tried instead.
        if (!compat::net::ParseOrigin(link, linkOrigin) || !(linkOrigin == serverOrigin))
            return Fail("The server's link points to another server.");
    } else {
        if (!haveRegistryUrl) return Fail("The server gave no link reply and no link is configured.");
        link = registryUrl;
        for (size_t i = 0; i < n; ++i) {
            const std::string& from = tokens_[i].first;
            const std::string to = compat::net::PercentEncode(values[i]);
            // The search goes on behind the inserted text, so a value that contains its own token,
            // such as "idx" for "id", is not replaced again and the loop ends.
            for (size_t at = link.find(from); !from.empty() && at != std::string::npos;
                 at = link.find(from, at + to.size()))
                link.replace(at, from.size(), to);
        }
        // The mere presence of the registry value selects POST, and its text goes along with the
        // request.
        verb = ReadSetting(u"POST", headers) ? "POST" : "GET";
        fileName.clear();
    }
    if (link.empty()) return Fail("No link to download.");

    std::u16string target = targetPath;
    // The server's name counts only when the caller passed an existing folder; otherwise the
    // caller's path is used as it is.
    if (!fileName.empty() && IsExistingDirectory(targetPath)) {
        const std::string base = SafeBaseName(fileName);
        std::u16string folder = targetPath;
        if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
        target = folder + compat::text::FromUtf8(base);
        if (base.empty() || !IsDirectlyInFolder(target, targetPath))
            return Fail("The server's file name is not a plain file name.");
    }
    // 6: the download itself.
    fileGet_ = std::make_unique<CGetNetFile>(verb, link, headers, 0);
    fileGet_->SetSizeLimit(downloadLimit_);
    // The call works on `target`, so after a failure `targetPath` still holds what the caller
    // passed.
    if (const std::int32_t status = fileGet_->DownloadNow(target); status != kNetOk)
        return Fail(status == kNetTooLarge ? "The download is larger than its limit of " +
                                                 std::to_string(downloadLimit_) + " bytes."
                                           : "The download failed.");
    targetPath = target;
    return true;
}
