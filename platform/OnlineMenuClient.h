// Runs one online-menu command: asks the configured server script for the real link of a task, then
// downloads the resource that the link names.
#pragma once

#include "platform/GetNetFile.h"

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

    const std::string& GetVersion() const { return version_; }
    // Why the last Run failed, for the caller's message; empty after a success.
    const std::string& GetLastErrorText() const { return error_; }

    // The request URL for a task on `serverUrl`: every value is percent-encoded.
    std::string TaskUrl(const std::string& serverUrl, const std::string& task) const;
    // Splits "a:b;c:d" into pairs; items without a colon after their first character are dropped.
    static Pairs SplitPairs(const std::string& text);
    // Reads a registry text value of the client's key, the user's hive first; false when missing.
    bool ReadSetting(const std::u16string& name, std::string& out) const;

private:
    bool ReadTokenReply(const std::u16string& path, std::string& tokens, std::string& caption,
                        std::string& fileExt);
    bool ReadLinkReply(const std::u16string& path, std::string& verb, std::string& link, std::string& fileName);
    bool Fetch(CGetNetFile& get, std::u16string& replyPath);
    bool Fail(std::string text);

    std::string action_, applicationName_, version_ = "0";
    std::u16string registryKey_;
    Pairs captions_, tokens_;
    std::unique_ptr<CGetNetFile> tokenGet_, linkGet_, fileGet_;
    std::string error_;
};

// Reads a string or expandable-string value of at most 255 characters; false otherwise.
bool QueryRegistryText(bool machineHive, const std::u16string& keyPath, const std::u16string& name,
                       std::string& out);
