// An FTP client double: a server of folders and files in memory, with failures to order.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "compat/net/Ftp.h"
#include "compat/text/Text.h"

// The state that outlives a client, so a test can prepare it before a connection and inspect it
// afterwards. Keys are full paths without a trailing slash. Both containers are sorted, which
// makes listings come in byte order, upper case before lower.
struct FakeFtpServer {
    std::string user = "u", password = "p";
    std::set<std::string> folders{"/"};
    std::map<std::string, std::string> files; // full path to bytes
    std::string start = "/";
    // Read at the moment of a transfer, so a test can switch them in the middle of a session.
    bool failPut = false, failGet = false;
    // Connecting, changes and transfers are logged before they are checked, so a refused command
    // appears too. Listing and changing folder leave no entry.
    std::vector<std::string> log;       // commands as they arrive
    std::vector<std::string> downloads; // local paths written
};

class FakeFtpClient : public compat::net::FtpClient {
public:
    explicit FakeFtpClient(FakeFtpServer& s) : s_(s) {}
    bool Connect(const std::string& server, int port, const std::string& user,
                 const std::string& password) override {
        s_.log.push_back("connect " + server + ":" + std::to_string(port) + " " + user);
        // A refused login leaves connected_ false, and GetCurrentDirectory then fails.
        if (user != s_.user || password != s_.password) return Fail("530 Login incorrect.");
        connected_ = true;
        current_ = s_.start;
        return Ok();
    }
    bool GetCurrentDirectory(std::string& out) override {
        if (!connected_) return Fail("not connected");
        out = current_;
        return Ok();
    }
    bool SetCurrentDirectory(const std::string& path) override {
        // The path is resolved against the current folder first. current_ changes after the lookup
        // succeeds, so a refused change leaves the client where it was.
        const std::string p = compat::net::JoinFtpPath(current_, path);
        if (!s_.folders.count(p)) return Fail("550 No such directory.");
        current_ = p;
        return Ok();
    }
    bool List(std::vector<compat::net::FtpEntry>& out) override {
        out.clear();
        for (const std::string& f : s_.folders)
            if (f != "/" && Parent(f) == current_) out.push_back(Entry(f.substr(f.rfind('/') + 1), true, 0));
        for (const auto& [path, bytes] : s_.files)
            if (Parent(path) == current_)
                out.push_back(Entry(path.substr(path.rfind('/') + 1), false, bytes.size()));
        // Added last and whatever the current folder is, for names that the path keys above could
        // not express, such as one containing a slash.
        for (const auto& extra : extraEntries)
            out.push_back(extra);
        return Ok();
    }
    bool CreateDirectory(const std::string& path) override {
        const std::string p = compat::net::JoinFtpPath(current_, path);
        s_.log.push_back("MKD " + p);
        if (s_.folders.count(p)) return Fail("550 File exists.");
        s_.folders.insert(p);
        return Ok();
    }
    bool RemoveDirectory(const std::string& path) override {
        const std::string p = compat::net::JoinFtpPath(current_, path);
        s_.log.push_back("RMD " + p);
        // erase returns the number of entries removed, so 0 means that there was no such folder.
        return s_.folders.erase(p) ? Ok() : Fail("550 No such directory.");
    }
    bool Remove(const std::string& path) override {
        const std::string p = compat::net::JoinFtpPath(current_, path);
        s_.log.push_back("DELE " + p);
        return s_.files.erase(p) ? Ok() : Fail("550 No such file.");
    }
    bool Rename(const std::string& from, const std::string& to) override {
        const std::string a = compat::net::JoinFtpPath(current_, from),
                          b = compat::net::JoinFtpPath(current_, to);
        s_.log.push_back("RNFR " + a + " RNTO " + b);
        // Files are looked up before folders. A file already stored under the new name is
        // replaced, and renaming a folder moves its own entry and not those of its contents.
        if (s_.files.count(a)) {
            s_.files[b] = s_.files[a];
            s_.files.erase(a);
            return Ok();
        }
        if (s_.folders.count(a)) {
            s_.folders.erase(a);
            s_.folders.insert(b);
            return Ok();
        }
        return Fail("550 No such file.");
    }
    bool GetFile(const std::string& remote, const std::u16string& localPath, bool binary) override {
        const std::string p = compat::net::JoinFtpPath(current_, remote);
        s_.log.push_back(std::string(binary ? "RETR(I) " : "RETR(A) ") + p);
        // An ordered failure and a missing file give the same reply. Nothing is written in either
        // case, and the path is not added to downloads.
        if (s_.failGet || !s_.files.count(p)) return Fail("550 No such file.");
        const std::string local = compat::text::ToUtf8(localPath);
        std::ofstream(local, std::ios::binary) << s_.files[p];
        s_.downloads.push_back(local);
        return Ok();
    }
    bool PutFile(const std::u16string& localPath, const std::string& remote, bool binary) override {
        const std::string p = compat::net::JoinFtpPath(current_, remote);
        s_.log.push_back(std::string(binary ? "STOR(I) " : "STOR(A) ") + p);
        // Refused before the local file is read, so the bytes the server already has stay as they
        // were.
        if (s_.failPut) return Fail("552 Quota exceeded.");
        std::ifstream in(compat::text::ToUtf8(localPath), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s_.files[p] = bytes.str();
        return Ok();
    }
    const std::string& LastError() const override { return error_; }

    std::vector<compat::net::FtpEntry> extraEntries; // entries the listing shows beside the real ones

private:
    static std::string Parent(const std::string& p) {
        const std::size_t slash = p.rfind('/');
        // For /top.xml the slash is at 0 and substr would give an empty string, so the root is
        // returned by name. For /docs/a.xml it is at 5, which gives /docs.
        return slash == 0 ? "/" : p.substr(0, slash);
    }
    static compat::net::FtpEntry Entry(const std::string& name, bool folder, std::size_t size) {
        compat::net::FtpEntry e;
        e.name = name;
        e.isFolder = folder;
        e.size = size;
        // A fixed moment keeps listings the same from run to run.
        e.writeTime = e.creationTime = e.accessTime = 1700000000;
        return e;
    }
    // Returns false so that a command can record its error and fail in one statement. Ok is the
    // counterpart: it clears the text, so LastError does not repeat an older failure.
    bool Fail(const std::string& text) {
        error_ = text;
        return false;
    }
    bool Ok() {
        error_.clear();
        return true;
    }
    FakeFtpServer& s_;
    bool connected_ = false;
    std::string current_ = "/";
    std::string error_;
};
