// The FTP stand-in: one logged-in connection over libcurl, in passive mode, with a current folder, folder
// listings, folder and file commands and file transfers.
//
// Remote paths are the server's ("/" separated, UTF-8); a path without a leading "/" is taken relative to
// the current folder, and "." and ".." steps are resolved here. A name holding a line break or a zero byte
// is refused, so nothing from a listing or the user can add a command to the control connection. Every call
// answers false on failure and leaves the server's reply (or what failed locally) in LastError(). The
// password is used for the log-in only: it is never written to a log or an error text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace compat::net {

struct FtpEntry {
    std::string name;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::int64_t writeTime = 0;    // seconds since 1970 UTC; 0 when the listing gave none
    std::int64_t creationTime = 0; // the write time when the listing gave none
    std::int64_t accessTime = 0;   // likewise
    bool readOnly = false;
    bool hidden = false; // a name beginning with "."
};

class FtpClient {
public:
    virtual ~FtpClient() = default;

    // Logs in; the current folder becomes the one the server starts in.
    virtual bool Connect(const std::string& server, int port, const std::string& user,
                         const std::string& password) = 0;
    virtual bool GetCurrentDirectory(std::string& out) = 0;
    // Changes the current folder when the server accepts the folder.
    virtual bool SetCurrentDirectory(const std::string& path) = 0;
    // The entries of the current folder, as the server lists them (without "." and "..").
    virtual bool List(std::vector<FtpEntry>& out) = 0;
    virtual bool CreateDirectory(const std::string& path) = 0;
    virtual bool RemoveDirectory(const std::string& path) = 0;
    virtual bool Remove(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // Transfers in binary (image) or ASCII mode. A download is written beside `localPath` and renamed over
    // it when complete.
    virtual bool GetFile(const std::string& remote, const std::u16string& localPath, bool binary) = 0;
    virtual bool PutFile(const std::u16string& localPath, const std::string& remote, bool binary) = 0;
    virtual const std::string& LastError() const = 0;
};

// The libcurl client.
std::unique_ptr<FtpClient> CreateFtpClient();

// A folder listing: machine listing (MLSD) lines, or else lines in the "ls -l" form. Lines that do not
// parse are skipped; "." and ".." are left out.
std::vector<FtpEntry> ParseFtpListing(std::string_view text, bool machineListing);

// `path` resolved against the folder `current` ("/" separated, "." and ".." steps taken, no trailing "/").
std::string JoinFtpPath(std::string_view current, std::string_view path);

} // namespace compat::net
