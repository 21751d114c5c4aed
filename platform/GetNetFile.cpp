/*
 * Downloads one HTTP reply into a temporary file beside its target and renames it into place once
 * it is complete. StartDownload runs ThreadMain on a worker and DownloadNow runs it on the
 * caller's thread; both first stop and clean up an earlier transfer. ThreadMain hands WriteBlock
 * to the fetch, and the first block opens the output through OpenTarget, so an empty reply creates
 * no file. A failing step leaves its reason in status_, and Close then removes an unfinished
 * temporary file and clears running_. Since Post needs running_, only worker transfers send
 * notifications.
 */
#include "platform/GetNetFile.h"

#include "compat/clock/Clock.h"
#include "compat/fs/Fs.h"
#include "compat/net/Net.h"
#include "compat/text/Text.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = compat::fs;

// Ids are process-wide and start at 1; they are not the operating system's thread ids.
std::atomic<std::uint32_t> gNextThreadId{1};
std::mutex gCacheMutex;
std::u16string gCacheFolder;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::u16string JoinPath(std::u16string folder, std::u16string_view name) {
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    folder += name;
    return folder;
}

// The folder part of a path, without the trailing separator.
std::u16string FolderOf(std::u16string_view path) {
    const size_t cut = path.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) return u".";
    if (cut == 0) return std::u16string(path.substr(0, 1));
    return std::u16string(path.substr(0, cut));
}

} // namespace

struct CGetNetFile::Output {
    fs::File file;
    std::u16string tempPath;
    std::u16string finalPath;
};

// ---- free functions ----

std::u16string GetInternetCacheFolder() {
    std::u16string folder;
    {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        folder = gCacheFolder.empty() ? fs::TempFolder() + u"\\veranth-inetcache" : gCacheFolder;
    }
    if (!IsExistingDirectory(folder)) fs::CreateFolder(folder);
    return folder;
}

void SetInternetCacheFolder(std::u16string folder) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCacheFolder = std::move(folder);
}

// Rejects rather than repairs: a name with one bad character gives an empty result. The stem
// before the first dot is compared in lower case, so "CON.txt" becomes "con" and is refused, as is
// "com1.log", while "com10" has five characters and passes.
std::string SafeBaseName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return {};
    if (name.find("..") != std::string_view::npos) return {};
    if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return {};
    // Device names are reserved with any extension.
    const std::string stem = Lower(name.substr(0, name.find('.')));
    static const char* const kReserved[] = {"con", "prn", "aux", "nul"};
    for (const char* r : kReserved)
        if (stem == r) return {};
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
        stem[3] >= '0' && stem[3] <= '9')
        return {};
    return std::string(name);
}

bool IsDirectlyInFolder(std::u16string_view path, std::u16string_view folder) {
    namespace sfs = std::filesystem;
    const sfs::path p = sfs::path(fs::ToNativePath(path)).lexically_normal();
    sfs::path f = sfs::path(fs::ToNativePath(folder)).lexically_normal();
    // A trailing separator survives normalisation as an empty file name: "/t/c/" is cut to "/t/c"
    // so that it can equal the parent of "/t/c/x". A root folder keeps its separator.
    if (f.has_filename() == false && f != f.root_path()) f = f.parent_path();
    return p.has_filename() && p.filename() != ".." && p.filename() != "." && p.parent_path() == f;
}

// A path that begins with a backslash is answered false without a look at the disk, so OpenTarget
// treats such a target as a file path.
bool IsExistingDirectory(std::u16string_view path) {
    if (path.empty() || path.front() == u'\\') return false;
    fs::Attributes a;
    return fs::GetAttributes(path, a) == 0 && a.isFolder;
}

bool IsExistingFile(std::u16string_view path) {
    if (path.empty() || path.front() == u'\\') return false;
    fs::Attributes a;
    return fs::GetAttributes(path, a) == 0 && !a.isFolder;
}

bool ContainsTag(std::string_view buffer, std::string_view tag) {
    const std::string t = Lower(tag);
    for (size_t i = buffer.find('<'); i != std::string_view::npos; i = buffer.find('<', i + 1))
        if (buffer.size() - i >= t.size() && Lower(buffer.substr(i, t.size())) == t) return true;
    return false;
}

std::u16string GetNetTempFilePath() {
    fs::File file;
    std::u16string path;
    if (fs::CreateUniqueFile(GetInternetCacheFolder(), u"getnetfile", file, path) != 0) return {};
    file.Close();
    return path;
}

// ---- CGetNetFile ----

CGetNetFile::CGetNetFile(std::string verb, std::string link, std::string extraHeaders,
                         std::int32_t callerFlag)
    : verb_(std::move(verb)), link_(std::move(link)), extraHeaders_(std::move(extraHeaders)),
      callerFlag_(callerFlag) {}

// The flag must be set before the join, or destruction would wait for the whole transfer; and the
// worker must be joined before the members it uses go away.
CGetNetFile::~CGetNetFile() {
    cancel_ = true;
    JoinWorker();
    Close(false);
}

bool CGetNetFile::ParseUrl(std::string_view link, std::string& host, std::string& path, std::string& query) {
    if (link.size() < 8 || link.substr(0, 7) != "http://") return false;
    std::string_view rest = link.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash <= 1) return false;
    std::string_view tail = rest.substr(slash + 1);
    const size_t q = tail.find('?');
    if (q == std::string_view::npos || q < 2) return false;
    host.assign(rest.substr(0, slash));
    path.assign(tail.substr(0, q));
    query.assign(tail.substr(q + 1));
    return true;
}

void CGetNetFile::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

// cancel_ is cleared only after the old worker is joined, since that worker might otherwise miss
// it. threadId_ and running_ are set before the thread starts because its first Post reads both.
std::uint32_t CGetNetFile::StartDownload(std::u16string targetPath) {
    cancel_ = true;
    JoinWorker();
    Close(false);
    cancel_ = false;
    targetPath_ = std::move(targetPath);
    threadId_ = gNextThreadId++;
    running_ = true;
    worker_ = std::thread([this] { ThreadMain(); });
    return threadId_;
}

std::int32_t CGetNetFile::DownloadNow(std::u16string& targetPath) {
    cancel_ = true;
    JoinWorker();
    Close(false);
    cancel_ = false;
    targetPath_ = targetPath;
    const std::int32_t status = ThreadMain();
    if (status == kNetOk) targetPath = targetPath_;
    return status;
}

bool CGetNetFile::Cancel() {
    if (!running_ || !worker_.joinable()) {
        JoinWorker();
        return false;
    }
    cancel_ = true;
    JoinWorker(); // the worker sees the flag at its next block, ends with status 4 and reports it
    return true;
}

void CGetNetFile::Wait() {
    JoinWorker();
}

void CGetNetFile::Close(bool notify) {
    DiscardTemp();
    if (notify) Post(10, static_cast<std::uint32_t>(status_.load()));
    running_ = false;
}

void CGetNetFile::DiscardTemp() {
    if (!out_) return;
    out_->file.Close();
    if (!out_->tempPath.empty()) fs::DeleteFile(out_->tempPath);
    out_.reset();
}

void CGetNetFile::Post(std::uint32_t code, std::uint32_t value) {
    // The code takes the high 16 bits and the value is cut to the low 16: code 24 with value 5
    // gives 0x00180005.
    if (running_ && notifier_) notifier_(threadId_, (code << 16) | (value & 0xFFFFu));
}

bool CGetNetFile::OpenTarget() {
    Post(23, 0);
    if (out_) return true;
    std::u16string target = targetPath_;
    // The remote name: the link's last path component without its query.
    std::string_view link = link_;
    link = link.substr(0, link.find_first_of("?#"));
    const size_t slash = link.rfind('/');
    const std::string remote =
        slash == std::string_view::npos ? std::string() : std::string(link.substr(slash + 1));
    if (target.empty()) target = GetInternetCacheFolder();
    std::u16string folder;
    if (IsExistingDirectory(target)) {
        const std::string base = SafeBaseName(remote);
        if (base.empty()) return false;
        folder = target;
        target = JoinPath(target, compat::text::FromUtf8(base));
        if (!IsDirectlyInFolder(target, folder)) return false;
    } else {
        folder = FolderOf(target);
    }
    Post(27, 0);
    auto out = std::make_unique<Output>();
    // The reply goes to a fresh file beside the target, renamed over it once complete: an existing file or
    // link at the target is replaced, never written through.
    if (fs::CreateUniqueFile(folder, u"getnetfile", out->file, out->tempPath) != 0) return false;
    out->finalPath = target;
    out_ = std::move(out);
    return true;
}

bool CGetNetFile::WriteBlock(const char* data, std::size_t size) {
    if (cancel_) {
        status_ = kNetCancelled;
        return false;
    }
    if (!out_ && !OpenTarget()) {
        status_ = kNetFileError;
        return false;
    }
    // prefix_ collects across blocks, so a tag split between two of them is still found. With 1000
    // bytes received, at most 25 more are added.
    if (total_ < 1025) {
        prefix_.append(data, std::min<std::size_t>(size, static_cast<std::size_t>(1025 - total_)));
        if (ContainsTag(prefix_, "<html>")) {
            status_ = kNetGotWebPage;
            return false;
        }
    }
    // Subtracting avoids overflow, and the check comes before the write: with a limit of 100 and
    // 90 bytes received, a block of 11 is refused and one of 10 fits.
    if (sizeLimit_ > 0 && static_cast<std::int64_t>(size) > sizeLimit_ - total_) {
        status_ = kNetTooLarge;
        return false;
    }
    if (out_->file.Write(data, size) != 0) {
        status_ = kNetFileError;
        return false;
    }
    total_ += static_cast<std::int64_t>(size);
    // The estimate must stay above the total, which keeps the percentage below 100: 600000 bytes
    // raise it from 500000 to 800000, and code 26 carries 75.
    while (total_ >= estimate_)
        estimate_ += 300000;
    if (notifier_) {
        const double elapsed = static_cast<double>(compat::clock::SteadyMs() - startMs_) / 1000.0;
        // Elapsed time is rounded to whole seconds; below half a second it is 0 and the rate is
        // reported as 0, which avoids dividing by zero.
        const double seconds = std::round(elapsed);
        const double rate = seconds >= 1.0 ? (static_cast<double>(total_) / 1024.0) / seconds : 0.0;
        Post(24, static_cast<std::uint32_t>(rate));
        Post(25, static_cast<std::uint32_t>(total_ / 1024));
        Post(26, static_cast<std::uint32_t>(total_ * 100 / estimate_));
    }
    return true;
}

std::int32_t CGetNetFile::ThreadMain() {
    status_ = kNetOk;
    total_ = 0;
    estimate_ = 500000;
    prefix_.clear();
    compat::net::Request request;
    // A verb other than the exact text "POST" is sent as GET, and extraHeaders_ goes out only with
    // POST.
    request.method = verb_ == "POST" ? "POST" : "GET";
    request.url = link_;
    if (verb_ == "POST") {
        std::string host, path, query;
        if (!ParseUrl(link_, host, path, query)) {
            Post(2, 0);
            status_ = kNetBadPostLink;
            Close(true);
            return status_;
        }
        Post(21, 0);
        Post(22, 0);
        request.url = "http://" + host + "/" + path + "?" + query;
        request.headers = extraHeaders_;
        request.body = query;
    } else {
        Post(21, 0);
    }
    startMs_ = compat::clock::SteadyMs();
    compat::net::Response response;
    const auto result = compat::net::Fetch(
        request, [this](const char* d, std::size_t n) { return WriteBlock(d, n); },
        [this] { return cancel_.load(); }, response);
    if (status_ == kNetOk) {
        switch (result) {
        case compat::net::Result::Ok:
            break;
        case compat::net::Result::Cancelled:
            status_ = kNetCancelled;
            break;
        default:
            status_ = kNetInternetError;
            break;
        }
    }
    if (status_ == kNetOk && total_ == 0) status_ = kNetNoData;
    // Finish the target: keep it only for a complete transfer.
    if (status_ == kNetOk && out_) {
        // Close comes before the move so that a failed close is seen and the file is complete
        // under its final name. If either fails, tempPath stays set and the Close call below
        // deletes the file; after success it is cleared to keep that from happening.
        if (out_->file.Close() != 0 || fs::MoveFile(out_->tempPath, out_->finalPath, true) != 0) {
            status_ = kNetFileError;
        } else {
            targetPath_ = out_->finalPath;
            out_->tempPath.clear();
        }
    }
    Close(true);
    return status_;
}
