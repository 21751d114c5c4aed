// One HTTP download into a local file, on the calling thread or on a worker thread that reports progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

// Status of the last transfer.
enum GetNetFileStatus : std::int32_t {
    kNetOk = 0,
    kNetNoData = 1,
    kNetBadPostLink = 2,
    kNetGotWebPage = 3,
    kNetCancelled = 4,
    kNetInternetError = 5, // also an HTTP error status or a redirect off the server
    kNetFileError = 6,     // also a remote name that is not a plain file name
    kNetTooLarge = 7,      // the response grew past the size limit; nothing is kept
};

// Size limit of a download unless its caller sets another.
constexpr std::int64_t kDefaultDownloadLimit = std::int64_t(1) << 30;

// Message number of the progress notifications; the second parameter is (code << 16) | value.
constexpr std::uint32_t kGetNetFileMessage = 1025;

class CGetNetFile {
public:
    // Receives (worker thread id, (code << 16) | value); called on the worker thread.
    using Notifier = std::function<void(std::uint32_t threadId, std::uint32_t param)>;

    CGetNetFile(std::string verb, std::string link, std::string extraHeaders, std::int32_t callerFlag);
    virtual ~CGetNetFile();
    CGetNetFile(const CGetNetFile&) = delete;
    CGetNetFile& operator=(const CGetNetFile&) = delete;

    void SetNotificationWindow(Notifier notifier) { notifier_ = std::move(notifier); }
    // The most bytes a response may have (0: no limit); a larger one ends with kNetTooLarge.
    void SetSizeLimit(std::int64_t bytes) { sizeLimit_ = bytes; }

    // Starts the transfer on a worker thread; returns its id.
    std::uint32_t StartDownload(std::u16string targetPath);
    // Runs the transfer here; on success `targetPath` receives the file written. Returns the status.
    std::int32_t DownloadNow(std::u16string& targetPath);
    // Asks a running worker to stop (checked for each block), waits for it and reports status 4.
    bool Cancel();
    // Waits for a worker transfer to end.
    void Wait();
    void Close(bool notify);

    const std::u16string& GetTargetPath() const { return targetPath_; }
    std::int32_t GetStatus() const { return status_.load(); }
    std::int64_t GetSizeEstimate() const { return estimate_; }

    // Splits "http://" host "/" path "?" query.
    static bool ParseUrl(std::string_view link, std::string& host, std::string& path, std::string& query);

private:
    std::int32_t ThreadMain();
    bool OpenTarget();
    bool WriteBlock(const char* data, std::size_t size);
    void Post(std::uint32_t code, std::uint32_t value);
    void JoinWorker();
    void DiscardTemp();

    std::string verb_, link_, extraHeaders_;
    std::int32_t callerFlag_;
    std::u16string targetPath_;
    Notifier notifier_;
    std::thread worker_;
    std::uint32_t threadId_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<std::int32_t> status_{0};

    struct Output;
    std::unique_ptr<Output> out_;
    std::int64_t total_ = 0;
    std::int64_t estimate_ = 500000;
    std::int64_t sizeLimit_ = kDefaultDownloadLimit;
    std::string prefix_;        // the first 1025 bytes, searched for "<html>"
    std::uint64_t startMs_ = 0; // compat::clock::SteadyMs at the start of the transfer
};

// The folder that takes downloads without a target; created when missing. Tests may redirect it.
std::u16string GetInternetCacheFolder();
void SetInternetCacheFolder(std::u16string folder);

// `name` reduced to a plain file name, or empty when it is not one: no separators, drive, "." or "..",
// control characters or reserved device names.
std::string SafeBaseName(std::string_view name);
// Whether the file `path` lies directly in `folder` (after resolving "." and "..").
bool IsDirectlyInFolder(std::u16string_view path, std::u16string_view folder);

bool IsExistingDirectory(std::u16string_view path);
bool IsExistingFile(std::u16string_view path);
// Searches each "<" of the bytes for the tag, without regard to case.
bool ContainsTag(std::string_view buffer, std::string_view tag);
// A new, empty, uniquely named file in the Internet cache folder for one reply; empty on failure.
std::u16string GetNetTempFilePath();
