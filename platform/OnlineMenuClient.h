// Runs one online-menu command: asks the configured server script for the real link of a task, then
// downloads the resource that the link names.
#pragma once

#include "platform/GetNetFile.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class OnlineMenuClient {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    OnlineMenuClient(std::string applicationName, std::u16string registryKeyPath, std::string action);
    ~OnlineMenuClient();

    // The whole command; true with the path of the file written in `targetPath`.
    bool Run(std::u16string& targetPath, const std::vector<std::string>& values);

    // The most bytes the downloaded file may have (0: no limit); kDefaultDownloadLimit unless set.
    void SetDownloadLimit(std::int64_t bytes) { downloadLimit_ = bytes; }

    const std::string& GetVersion() const { return version_; }
    // Why the last Run failed, for the caller's message; empty after a success.
    const std::string& GetLastErrorText() const { return error_; }

    // The request URL for a task on `serverUrl`: every value is percent-encoded.
    std::string TaskUrl(const std::string& serverUrl, const std::string& task) const;
    // Splits "a:b;c:d" into pairs; items without a colon after their first character are dropped.
    static Pairs SplitPairs(const std::string& text);
    // Reads a registry text value of the client's key, the user's hive first; false when missing.
    bool ReadSetting(const std::u16string& name, std::string& out) const;

    // The server's two replies, from their lines (ReadReplyLines).
    struct TokenReply {
        std::string tokens, caption, fileExt;
    };
    struct LinkReply {
        std::string verb, link, fileName;
    };
    static bool ParseTokenReply(const std::vector<std::string>& lines, TokenReply& reply);
    static bool ParseLinkReply(const std::vector<std::string>& lines, LinkReply& reply);

    // The most bytes a reply may have: a few short lines.
    static constexpr std::int64_t kReplyLimit = 64 * 1024;

private:
    bool Fetch(CGetNetFile& get, std::u16string& replyPath);
    bool Fail(std::string text);

    std::string action_, applicationName_, version_ = "0";
    std::u16string registryKey_;
    Pairs captions_, tokens_;
    std::unique_ptr<CGetNetFile> tokenGet_, linkGet_, fileGet_;
    std::int64_t downloadLimit_ = kDefaultDownloadLimit;
    std::string error_;
};

// The lines of a reply: at most kReplyLines lines, each cut to kReplyLineLength bytes without reading more of
// it into memory, CR LF or LF ended.
constexpr std::size_t kReplyLines = 64;
constexpr std::size_t kReplyLineLength = 1024;
std::vector<std::string> ReadReplyLines(std::istream& in);

// Reads a string or expandable-string value of at most 255 characters; false otherwise.
bool QueryRegistryText(bool machineHive, const std::u16string& keyPath, const std::u16string& name,
                       std::string& out);
