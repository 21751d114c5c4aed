/*
 * Runs the downloader and the online menu client against a real HTTP exchange with a small server
 * on the loopback address. The server answers on its own thread, with replies set by a test or
 * with fixed routes, and records what it was asked. The downloader tests check the status, the
 * file left behind and the notifications, both for blocking calls and for a worker thread. The
 * menu tests first put settings into a scratch registry, then follow a token request, a link
 * request and the download itself. The last tests feed the parsers directly and need no server.
 */
#include "platform/GetNetFile.h"
#include "platform/OnlineMenuClient.h"

#include "compat/registry/Registry.h"

#include "compat/clock/Clock.h"
#include "compat/fs/Fs.h"
#include "compat/net/Net.h"
#include "compat/text/Text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include "tests/support/Budget.h"
#include "tests/support/RunRegistry.h"

namespace {

using compat::text::FromUtf8;
using compat::text::ToUtf8;

// A small HTTP/1.0-style server on 127.0.0.1 with a random port, one connection at a time.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back for Url. The
    // socket listens before the constructor returns, so a client that connects before the thread
    // runs is queued and not refused.
    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0) std::abort();
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started in the body, when all members exist: thread_ is declared before the mutex and
        // the lists that Loop uses, so starting it in an initializer would let the thread reach
        // them too early.
        thread_ = std::thread([this] { Loop(); });
    }
    // The thread must be joined before the socket is closed, since Loop still polls it. Both Loop
    // and the slow route check stop_, which keeps the join short.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Port() const { return port_; }
    // Replies with `body` to every request whose path contains `part` (checked before the fixed routes).
    void SetReply(std::string part, std::string body) {
        std::lock_guard<std::mutex> l(m_);
        replies_.emplace_back(std::move(part), std::move(body));
    }
    // Returns a copy made under the lock, because the server thread may append at any time.
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> l(m_);
        return paths_;
    }
    std::string LastRequest() {
        std::lock_guard<std::mutex> l(m_);
        return last_;
    }

private:
    void Loop() {
        // No new connection is taken after 30 seconds, so a test that runs longer finds a server
        // that no longer answers.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout is what lets the loop notice stop_ while no client connects.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            Serve(c);
            close(c);
        }
    }
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that hung up
    // into an error return; without it the signal would end the test process when a client cancels
    // or gives up at its size limit.
    static bool SendAll(int c, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t n = send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
    void Serve(int c) {
        std::string req;
        char buf[4096];
        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends the headers. The size cap and the two-second wait keep a broken client from holding
        // the thread.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, static_cast<size_t>(n));
        }
        const size_t cl = req.find("Content-Length: ");
        if (cl != std::string::npos) {
            // The 16 skips "Content-Length: ", and stoul stops at the line end. For a body of
            // "a=1&b=2" the total wanted is the header length, including its blank line, plus 7.
            const size_t want = req.find("\r\n\r\n") + 4 + std::stoul(req.substr(cl + 16));
            while (req.size() < want) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
        }
        {
            // Stored only after the body has been read, so LastRequest can be checked for the
            // posted data.
            std::lock_guard<std::mutex> l(m_);
            last_ = req;
        }
        // Takes the text between the first two spaces. In "GET /x HTTP/1.1" they are at 3 and 6,
        // so two characters from position 4 give "/x".
        const std::string path =
            req.substr(req.find(' ') + 1, req.find(' ', req.find(' ') + 1) - req.find(' ') - 1);
        // The extra headers must bring their own line ends, because only the blank line is added
        // after them.
        auto reply = [&](const std::string& status, const std::string& extra, const std::string& body) {
            SendAll(c, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n" + extra + "\r\n" + body);
        };
        std::string custom;
        bool haveCustom = false;
        {
            // The lookup copies the body, so the lock is released before the possibly slow sending
            // starts.
            std::lock_guard<std::mutex> l(m_);
            paths_.push_back(path);
            // There is no break: the last matching entry wins. Tests rely on this when they call
            // SetReply again for the same part to override an earlier reply.
            for (const auto& [part, body] : replies_)
                if (path.find(part) != std::string::npos) {
                    custom = body;
                    haveCustom = true;
                }
        }
        if (haveCustom) {
            reply("200 OK", "", custom);
        } else if (path.rfind("/big.bin", 0) == 0) {
            // The size of 600000 is the basis of the numbers in the progress and size limit tests.
            std::string body(600000, 'x');
            for (size_t i = 0; i < body.size(); ++i)
                body[i] = static_cast<char>('a' + i % 26);
            reply("200 OK", "", body);
        } else if (path == "/small.txt" || path == "/post/script?a=1&b=2") {
            reply("200 OK", "", "hello");
        } else if (path.rfind("/names/", 0) == 0) {
            reply("200 OK", "", "named");
        } else if (path == "/page") {
            // The tag stands 100 bytes into otherwise blank data, so a client has to search the
            // content and not just its first bytes.
            std::string body(300, ' ');
            body.replace(100, 6, "<HTML>");
            reply("200 OK", "", body);
        } else if (path == "/empty") {
            reply("200 OK", "", "");
        } else if (path == "/redirect") {
            reply("302 Found", "Location: " + Url("/small.txt") + "\r\n", "moved");
        } else if (path == "/offsite") {
            // Another origin: same address, another port; it must not be followed.
            reply("302 Found", "Location: http://127.0.0.1:" + std::to_string(port_ == 1 ? 2 : 1) + "/x\r\n",
                  "");
        } else if (path == "/slow") {
            // Announces 100000000 bytes but sends 512 about every 10 ms, so the transfer is still
            // running when a test cancels it. It ends when the client hangs up, the server stops
            // or 10 seconds pass.
            SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n");
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stop_ && std::chrono::steady_clock::now() < end) {
                if (!SendAll(c, std::string(512, 'z'))) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            reply("404 Not Found", "", "no such thing");
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards last_, replies_ and paths_, which the test thread and the server thread share.
    std::mutex m_;
    std::string last_;
    std::vector<std::pair<std::string, std::string>> replies_;
    std::vector<std::string> paths_;
};

class GetNetFileTest : public ::testing::Test {
protected:
    // The cache folder is redirected into the scratch folder so that downloads without a target,
    // and the menu's reply files, can be found and counted there.
    void SetUp() override {
        char tmpl[] = "/tmp/getnetfile-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::filesystem::create_directory(dir_ + "/target");
        std::filesystem::create_directory(dir_ + "/cache");
        SetInternetCacheFolder(compat::fs::FromNativePath(dir_ + "/cache"));
    }
    void TearDown() override {
        SetInternetCacheFolder({});
        std::filesystem::remove_all(dir_);
    }
    std::u16string Target() const { return compat::fs::FromNativePath(dir_ + "/target"); }
    // The walk is recursive and lists folders too, so an empty result means that nothing at all
    // was created below sub.
    std::vector<std::string> FilesIn(const std::string& sub) const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir_ + sub))
            names.push_back(e.path().filename().string());
        return names;
    }
    static std::string ReadAll(const std::u16string& path) {
        std::ifstream in(compat::fs::ToNativePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    LoopbackServer server_;
    std::string dir_;
};

TEST_F(GetNetFileTest, StatusesOfSynchronousDownloads) {
    struct Case {
        std::string path;
        std::int32_t status;
        bool fileWritten;
    };
    const Case cases[] = {
        {"/small.txt", kNetOk, true},           {"/redirect", kNetOk, true},
        {"/page", kNetGotWebPage, false},       {"/empty", kNetNoData, false},
        {"/missing", kNetInternetError, false}, {"/offsite", kNetInternetError, false},
    };
    for (const auto& c : cases) {
        // Each round starts with an empty folder, because the check counts the files in it.
        std::filesystem::remove_all(dir_ + "/target");
        std::filesystem::create_directory(dir_ + "/target");
        CGetNetFile get("GET", server_.Url(c.path), "", 0);
        std::u16string target = Target();
        // The target is passed by reference: it goes in as a folder and comes back as the path of
        // the file written, which ReadAll then opens.
        EXPECT_EQ(get.DownloadNow(target), c.status) << c.path;
        EXPECT_EQ(FilesIn("/target").size(), c.fileWritten ? 1u : 0u) << c.path; // no temp file left either
        if (c.fileWritten) {
            EXPECT_EQ(ReadAll(target), "hello") << c.path;
        }
    }
}

TEST_F(GetNetFileTest, FetchRefusesRedirectToAnotherServer) {
    compat::net::Request r;
    r.url = server_.Url("/offsite");
    compat::net::Response resp;
    // DownloadNow reports both cases as kNetInternetError; only at this level can a refused
    // redirect be told from an HTTP error.
    EXPECT_EQ(compat::net::Fetch(r, {}, {}, resp), compat::net::Result::Redirected);
    r.url = server_.Url("/missing");
    EXPECT_EQ(compat::net::Fetch(r, {}, {}, resp), compat::net::Result::HttpError);
    EXPECT_EQ(resp.status, 404);
}

TEST_F(GetNetFileTest, WorkerReportsProgressAndGrowsEstimate) {
    // The clock moves only when the test says: 0.4 s after the first block, 0.6 s after the second and 2 s
    // after the third, so the rates reported are known exactly.
    compat::clock::ManualSource clock;
    clock.steadyMs = 5000;
    compat::clock::ScopedSource useClock(clock);
    const std::uint64_t afterBlock[] = {5400, 5600, 7000};
    std::mutex m;
    std::vector<std::uint32_t> params;
    int blocks = 0;
    CGetNetFile get("GET", server_.Url("/big.bin?session=1"), "", 1);
    // The upper 16 bits of the parameter give the kind of notice and the lower 16 its value. The
    // checks below read 24 as the rate, 25 as the kilobytes so far, 26 as the percentage and 10 as
    // the final status.
    get.SetNotificationWindow([&](std::uint32_t, std::uint32_t p) {
        std::lock_guard<std::mutex> l(m);
        params.push_back(p);
        // The clock moves on the percentage notice, after the block's rate has been reported, so
        // each step first shows in the rate of the next block.
        if (p >> 16 == 26 && blocks < 3) clock.steadyMs = afterBlock[blocks++];
    });
    get.StartDownload(u""); // empty target: the cache folder with the remote name, without its query
    // The worker has finished after this, so params can be read below without the lock.
    get.Wait();
    ASSERT_EQ(get.GetStatus(), kNetOk);
    // The estimate has to grow while data arrives, since the 600000 bytes must not exceed it. The
    // last percentage is therefore 75 and not 100.
    EXPECT_EQ(get.GetSizeEstimate(), 800000);
    EXPECT_EQ(ToUtf8(get.GetTargetPath()), ToUtf8(compat::fs::FromNativePath(dir_ + "/cache")) + "\\big.bin");
    EXPECT_EQ(ReadAll(get.GetTargetPath()).size(), 600000u);
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params.front(), 21u << 16);
    EXPECT_EQ(params.back(), 10u << 16); // finished with status 0
    std::uint32_t lastPercent = 0, lastKb = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rateAndKb; // per block
    for (auto p : params) {
        if (p >> 16 == 26) lastPercent = p & 0xFFFF;
        if (p >> 16 == 25) {
            lastKb = p & 0xFFFF;
            // The rate must come before the kilobytes of the same block, otherwise there would be
            // no entry to complete.
            ASSERT_FALSE(rateAndKb.empty());
            rateAndKb.back().second = lastKb;
        }
        if (p >> 16 == 24) rateAndKb.emplace_back(p & 0xFFFF, 0);
    }
    EXPECT_EQ(lastKb, 600000u / 1024);
    EXPECT_EQ(lastPercent, 600000u * 100 / 800000);
    // Elapsed time is taken to the nearest second: 0 and 0.4 s give no rate, 0.6 s counts as 1 s, then 2 s.
    ASSERT_GE(rateAndKb.size(), 5u);
    EXPECT_EQ(rateAndKb[0].first, 0u);
    EXPECT_EQ(rateAndKb[1].first, 0u);
    // With one second elapsed the rate equals the kilobytes received; from the fourth block on,
    // two seconds halve it, rounded down.
    EXPECT_EQ(rateAndKb[2].first, rateAndKb[2].second);
    for (std::size_t i = 3; i < rateAndKb.size(); ++i)
        EXPECT_EQ(rateAndKb[i].first, rateAndKb[i].second / 2) << i;
}

TEST_F(GetNetFileTest, ResponseLargerThanTheLimitKeepsNothing) {
    struct Case {
        std::int64_t limit;
        std::int32_t status;
    };
    // The file has 600000 bytes: a limit one byte lower fails, the exact size passes, and 0 means
    // no limit.
    for (const Case& c :
         {Case{100000, kNetTooLarge}, Case{599999, kNetTooLarge}, Case{600000, kNetOk}, Case{0, kNetOk}}) {
        std::filesystem::remove_all(dir_ + "/target");
        std::filesystem::create_directory(dir_ + "/target");
        CGetNetFile get("GET", server_.Url("/big.bin"), "", 0);
        get.SetSizeLimit(c.limit);
        std::u16string target = Target();
        EXPECT_EQ(get.DownloadNow(target), c.status) << c.limit;
        EXPECT_EQ(FilesIn("/target").size(), c.status == kNetOk ? 1u : 0u) << c.limit;
    }
}

TEST_F(GetNetFileTest, CancelStopsWorkerAndLeavesNoFile) {
    // Declared before the downloader so that they outlive it, and atomic because the callback
    // changes them while the test thread reads them.
    std::atomic<int> blocks{0};
    std::atomic<std::uint32_t> finalParam{0};
    CGetNetFile get("GET", server_.Url("/slow"), "", 1);
    get.SetNotificationWindow([&](std::uint32_t, std::uint32_t p) {
        if (p >> 16 == 25) ++blocks;
        if (p >> 16 == 10) finalParam = p;
    });
    std::u16string target = Target() + u"\\out.bin";
    get.StartDownload(target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for three blocks so that Cancel meets a transfer in progress and not one still
    // connecting. The deadline keeps a stalled download from hanging the test.
    while (blocks < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(blocks.load(), 3);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(get.Cancel());
    // The slow route would go on for about 10 seconds, so returning within 3 shows that the
    // transfer was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(get.GetStatus(), kNetCancelled);
    // The final notice must have been delivered by the time Cancel returns, since nothing here
    // waits for it.
    EXPECT_EQ(finalParam.load(), (10u << 16) | kNetCancelled);
    EXPECT_TRUE(FilesIn("/target").empty());
    EXPECT_FALSE(get.Cancel()); // nothing running any more
}

TEST_F(GetNetFileTest, PostSendsQueryAsBodyAndRejectsBadLinks) {
    std::string host, path, query;
    // Host and path both need at least two characters, and only plain http is accepted. On success
    // the path comes back without its leading slash and the query without its question mark.
    EXPECT_FALSE(CGetNetFile::ParseUrl("http://h/ab?q", host, path, query)); // one-character host
    ASSERT_TRUE(CGetNetFile::ParseUrl("http://hh/ab?q", host, path, query));
    EXPECT_EQ(host + "|" + path + "|" + query, "hh|ab|q");
    EXPECT_FALSE(CGetNetFile::ParseUrl("https://hh/ab?q", host, path, query));
    EXPECT_FALSE(CGetNetFile::ParseUrl("http://hh/a?q", host, path, query));

    CGetNetFile bad("POST", "http://h/ab?q", "", 0);
    std::u16string t = Target();
    EXPECT_EQ(bad.DownloadNow(t), kNetBadPostLink);

    CGetNetFile post("POST", server_.Url("/post/script?a=1&b=2"), "X-Test: yes", 0);
    std::u16string file = Target() + u"\\reply.txt";
    ASSERT_EQ(post.DownloadNow(file), kNetOk);
    const std::string req = server_.LastRequest();
    // The query stays in the request line and is also sent as the body, so it is expected in both
    // places.
    EXPECT_EQ(req.rfind("POST /post/script?a=1&b=2 ", 0), 0u);
    EXPECT_NE(req.find("X-Test: yes"), std::string::npos);
    EXPECT_EQ(req.substr(req.size() - 7), "a=1&b=2");
}

TEST_F(GetNetFileTest, RemoteNameCannotLeaveTargetFolder) {
    // An empty result means refused. Device names are refused in either case and with an
    // extension, such as "nul.txt", but "com10" passes because the reserved names carry a single
    // digit. A leading dot is allowed, a trailing one is not.
    const std::pair<std::string, std::string> names[] = {
        {"data.pdb", "data.pdb"},
        {"..", ""},
        {"../x", ""},
        {"a\\b", ""},
        {"C:x", ""},
        {"CON", ""},
        {"nul.txt", ""},
        {"lpt1", ""},
        {"a..b", ""},
        {"", ""},
        {"x\ny", ""},
        {"com10", "com10"},
        {".hidden", ".hidden"},
        {"trail.", ""},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(SafeBaseName(in), out) << in;

    // The file must lie in the folder itself: a path with ".." or one in a subfolder does not
    // count.
    EXPECT_TRUE(IsDirectlyInFolder(u"/tmp/a/b.txt", u"/tmp/a"));
    EXPECT_FALSE(IsDirectlyInFolder(u"/tmp/a/../b.txt", u"/tmp/a"));
    EXPECT_FALSE(IsDirectlyInFolder(u"/tmp/a/c/b.txt", u"/tmp/a/"));

    // A link whose last component is not a plain name writes nothing; a plain one lands in the folder.
    CGetNetFile bad("GET", server_.Url("/names/CON"), "", 0);
    std::u16string target = Target();
    EXPECT_EQ(bad.DownloadNow(target), kNetFileError);
    EXPECT_TRUE(FilesIn("/target").empty());
    CGetNetFile good("GET", server_.Url("/names/ok.pdb?x=1"), "", 0);
    // The same target is used again, so the failed download must have left it naming the folder.
    // The query is no part of the stored name.
    ASSERT_EQ(good.DownloadNow(target), kNetOk);
    EXPECT_EQ(FilesIn("/target"), std::vector<std::string>{"ok.pdb"});
}

class OnlineMenuRunTest : public GetNetFileTest {
protected:
    void SetUp() override {
        // The base class creates dir_, so it has to run before the registry folder can be made
        // inside it.
        GetNetFileTest::SetUp();
        std::filesystem::create_directory(dir_ + "/registry");
        setenv("VERANTH_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
    }
    void TearDown() override {
        // The registry setting is restored while the folder it points to still exists; the base
        // class then deletes the folder.
        testsupport::RestoreRunRegistry();
        GetNetFileTest::TearDown();
    }
    // Stores the text as UTF-16 little endian with a terminator, so "ab" becomes 61 00 62 00 00
    // 00. Widening byte by byte is correct only for ASCII. A failed assertion returns from this
    // helper but does not stop the calling test.
    void SetText(const std::u16string& name, const std::string& value) {
        compat::reg::Key key;
        ASSERT_EQ(compat::reg::CreateKey(compat::reg::Hive::CurrentUser, kKey, key), compat::reg::kOk);
        std::vector<std::uint8_t> data;
        for (char ch : value)
            data.insert(data.end(), {static_cast<std::uint8_t>(ch), 0});
        data.insert(data.end(), {0, 0});
        ASSERT_EQ(compat::reg::SetValue(key, name, compat::reg::kTypeSz, data.data(), data.size()),
                  compat::reg::kOk);
    }
    static constexpr const char16_t* kKey = u"Software\\Test\\Viewer\\2.0\\extensions\\Online";
};

TEST_F(OnlineMenuRunTest, FetchesEntryThroughServerReplies) {
    SetText(u"ServerURL", server_.Url("/menu/getnetfile.asp?"));
    // Declares two tokens, pdbid and kind. The values given to Run are matched to them in order,
    // so "1ABC" goes to pdbid and "PDB" to kind.
    server_.SetReply("task=gettoken", "SUCD\r\ntkns=pdbid:PDB;kind:x\r\ncptn=Entry:PDB id\r\nflxt=pdb\r\n");
    server_.SetReply("task=getlink",
                     "SUCD\r\nmthd=GET\r\nlink=" + server_.Url("/names/1abc.ent") + "\r\nsvas=entry.pdb\r\n");
    OnlineMenuClient client("My Viewer", kKey, "GetPDB");
    std::u16string target = Target();
    ASSERT_TRUE(client.Run(target, {"1ABC", "PDB"})) << client.GetLastErrorText();
    // The name in the svas line takes precedence over the link's own "1abc.ent".
    EXPECT_EQ(FilesIn("/target"), std::vector<std::string>{"entry.pdb"});
    EXPECT_EQ(ReadAll(target), "named");
    EXPECT_TRUE(FilesIn("/cache").empty()); // reply files are deleted
    const auto paths = server_.Paths();
    // One token request, one link request and the download, in that order, which makes paths[1]
    // the link request.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(
        paths[1],
        "/menu/getnetfile.asp?action=GetPDB&hvapp=My_Viewer&hvver=2.0&task=getlink&pdbid=1ABC&kind=PDB");
}

TEST_F(OnlineMenuRunTest, RefusesUnsafeRepliesAndInput) {
    struct Case {
        const char* what;
        std::string linkReply; // empty: no server configured
        std::string id;
        const char* error; // part of the reason given
    };
    const std::string ok = "SUCD\nmthd=GET\nlink=" + server_.Url("/names/a.ent");
    // The case without a server must stay first. The registry values set for a later case remain
    // until the end of the test, so ServerURL is missing only before the first SetText.
    const Case cases[] = {
        {"no server", "", "1abc", "ServerURL"},
        {"bad id", ok, "1a/b", "four letters"},
        {"id too long", ok, "1abcd", "four letters"},
        {"svas climbs out", ok + "\nsvas=../evil.pdb", "1abc", "plain file name"},
        {"svas absolute", ok + "\nsvas=C:evil.pdb", "1abc", "plain file name"},
        {"link off the server", "SUCD\nmthd=GET\nlink=http://127.0.0.1:1/x.pdb", "1abc", "another server"},
        {"unknown verb", "SUCD\nmthd=PUT\nlink=" + server_.Url("/names/a.ent"), "1abc", "no link reply"},
    };
    for (const auto& c : cases) {
        if (!c.linkReply.empty()) {
            SetText(u"ServerURL", server_.Url("/menu/s.asp?"));
            server_.SetReply("task=gettoken", "SUCD\ntkns=pdbid:PDB\ncptn=a:b\nflxt=pdb\n");
            // Earlier replies stay registered, and this newer one overrides them for the current
            // case.
            server_.SetReply("task=getlink", c.linkReply);
        }
        OnlineMenuClient client("App", kKey, "GetPDB");
        std::u16string target = Target();
        EXPECT_FALSE(client.Run(target, {c.id, "PDB"})) << c.what;
        EXPECT_NE(client.GetLastErrorText().find(c.error), std::string::npos)
            << c.what << ": " << client.GetLastErrorText();
        EXPECT_TRUE(FilesIn("/target").empty()) << c.what;
        // With "../evil.pdb" the file would have landed here, beside the target folder and outside
        // the check above.
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/evil.pdb")) << c.what;
    }
}

TEST_F(OnlineMenuRunTest, RegistryGivesTheLinkWhenTheServerRepliesAreUnusable) {
    // The token reply's second line is "tkns" without "=", and the link request finds nothing: the registry's
    // tokens and URL are used, each token replaced by its value, and its "POST" value makes the request a
    // POST with those headers.
    SetText(u"ServerURL", server_.Url("/menu/s.asp?"));
    // Token names stand in the address as placeholders: "id=pdbid&kind=what" becomes
    // "id=1ABC&kind=PDB".
    SetText(u"URL", server_.Url("/post/script?id=pdbid&kind=what"));
    SetText(u"Tokens", "pdbid:PDB id;what:Kind");
    SetText(u"POST", "X-Test: yes");
    server_.SetReply("task=gettoken", "SUCD\ntkns\ncptn=Entry:id\nflxt=pdb\n");
    // The fixed route for this path matches only one exact query, so without this reply the
    // request would get a 404.
    server_.SetReply("/post/script", "posted");
    OnlineMenuClient client("App", kKey, "GetPDB");
    std::u16string target = Target();
    ASSERT_TRUE(client.Run(target, {"1ABC", "PDB"})) << client.GetLastErrorText();
    EXPECT_EQ(ReadAll(target), "posted");
    const std::string request = server_.LastRequest();
    EXPECT_EQ(request.rfind("POST /post/script?id=1ABC&kind=PDB ", 0), 0u) << request;
    EXPECT_NE(request.find("X-Test: yes"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 16), "id=1ABC&kind=PDB");
    EXPECT_TRUE(FilesIn("/cache").empty());
}

TEST_F(OnlineMenuRunTest, OversizedRepliesAndDownloadsFailCleanly) {
    SetText(u"ServerURL", server_.Url("/menu/s.asp?"));
    // A token reply far larger than a few lines is not read at all.
    server_.SetReply("task=gettoken",
                     "SUCD\ntkns=pdbid:" + std::string(100000, 'x') + "\ncptn=a:b\nflxt=pdb\n");
    {
        OnlineMenuClient client("App", kKey, "GetPDB");
        std::u16string target = Target();
        EXPECT_FALSE(client.Run(target, {"1abc", "PDB"}));
        // The oversized reply must count as no reply, and the registry holds no link to fall back
        // on, so the error names both.
        EXPECT_EQ(client.GetLastErrorText(), "The server gave no token reply and no link is configured.");
        EXPECT_TRUE(FilesIn("/cache").empty());
    }
    // The file itself may be as large as the client's limit allows.
    server_.SetReply("task=gettoken", "SUCD\ntkns=pdbid:PDB\ncptn=a:b\nflxt=pdb\n");
    server_.SetReply("task=getlink", "SUCD\nmthd=GET\nlink=" + server_.Url("/big.bin"));
    // The 600000-byte file fails at 100000 and passes at 0, which means no limit. A failure must
    // leave the target folder empty.
    for (std::int64_t limit : {std::int64_t(100000), std::int64_t(0)}) {
        OnlineMenuClient client("App", kKey, "GetPDB");
        client.SetDownloadLimit(limit);
        std::u16string target = Target();
        EXPECT_EQ(client.Run(target, {"1abc", "PDB"}), limit == 0) << client.GetLastErrorText();
        if (limit) {
            EXPECT_EQ(client.GetLastErrorText(), "The download is larger than its limit of 100000 bytes.");
        }
        EXPECT_EQ(FilesIn("/target").size(), limit == 0 ? 1u : 0u);
    }
}

TEST(OnlineMenuReplies, LinesAreBoundedWhileTheyAreRead) {
    // A 96 MB line is read in bounded memory: only its first 1024 bytes are kept.
    class Endless : public std::streambuf {
    public:
        explicit Endless(std::uint64_t length) : left_(length) {}

    protected:
        // Hands out the data in chunks of 4096 bytes, so the source itself needs little memory.
        // Only the chunk that uses up the rest ends in a newline, which makes the whole stream a
        // single line.
        int_type underflow() override {
            if (left_ == 0) return traits_type::eof();
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof chunk_));
            std::fill(chunk_, chunk_ + n, 'x');
            if (n == left_) chunk_[n - 1] = '\n';
            left_ -= n;
            setg(chunk_, chunk_, chunk_ + n);
            return traits_type::to_int_type(chunk_[0]);
        }

    private:
        std::uint64_t left_;
        char chunk_[4096];
    };
    // The limit of 32 MB is a third of the line's length, so a reader that collected the whole
    // line before cutting it would not fit.
    const std::string outcome = testsupport::RunWithin({32u << 20, 30}, [] {
        Endless source(96u << 20);
        std::istream in(&source);
        const std::vector<std::string> lines = ReadReplyLines(in);
        return lines.size() == 1 && lines[0] == std::string(1024, 'x');
    });
    EXPECT_EQ(outcome, "ok");

    std::istringstream reply("SUCD\r\nmthd=GET\r\nlink=http://h/x\nsvas=" + std::string(2000, 'n') +
                             "\r\n\r\n");
    OnlineMenuClient::LinkReply link;
    const std::vector<std::string> lines = ReadReplyLines(reply);
    // Both line endings occur in the text, and the final blank line counts as a line of its own,
    // which makes five.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].size(), 1024u);
    EXPECT_EQ(lines[4], "");
    ASSERT_TRUE(OnlineMenuClient::ParseLinkReply(lines, link));
    EXPECT_EQ(link.verb, "GET");
    EXPECT_EQ(link.link, "http://h/x");
    // The cut applies to the whole line: of the 1024 bytes kept, "svas=" takes 5 and leaves 1019
    // for the name.
    EXPECT_EQ(link.fileName.size(), 1019u);
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "line\n";
    std::istringstream seventy(many);
    // Further lines are dropped without an error once kReplyLines have been read.
    EXPECT_EQ(ReadReplyLines(seventy).size(), kReplyLines);
    OnlineMenuClient::TokenReply token;
    EXPECT_FALSE(OnlineMenuClient::ParseTokenReply({"SUCD", "tkns", "cptn=a:b", "flxt=pdb"}, token));
    EXPECT_TRUE(OnlineMenuClient::ParseTokenReply({"SUCD", "tkns=a:b", "cptn=a:b", "flxt=pdb"}, token));
}

TEST(GetNetFileHelpers, ContainsTagAndPercentEncode) {
    EXPECT_TRUE(ContainsTag("xx <HtMl> yy", "<html>"));
    // The text holds "html" and the start of a tag, but only the complete tag with both brackets
    // counts.
    EXPECT_FALSE(ContainsTag("html <htm", "<html>"));
    // The slash is encoded as well, and a character outside ASCII becomes one escape per UTF-8
    // byte, here two.
    EXPECT_EQ(compat::net::PercentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    const std::u16string a = GetNetTempFilePath(), b = GetNetTempFilePath();
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
    compat::fs::DeleteFile(a);
    compat::fs::DeleteFile(b);
}

// The origin a redirect is checked against: scheme, lower-cased host and the port the transfer uses. A
// bracketed IPv6 address keeps its own colons apart from the port's.
TEST(GetNetFileHelpers, OriginsOfAddresses) {
    struct Case {
        std::string_view url;
        bool accepted;
        compat::net::Origin origin;
    };
    const Case cases[] = {
        {"http://Example.ORG/a?b", true, {"http", "example.org", 80}},
        {"HTTPS://host:8443#x", true, {"https", "host", 8443}},
        {"http://[::1]:8080/x", true, {"http", "[::1]", 8080}},
        {"http://[::1]/x", true, {"http", "[::1]", 80}},
        {"http://[::1]x/", false, {}},
        {"http://[::1/", false, {}},
        {"http://host:80:90/", false, {}},
        {"http://host:/", false, {}},
        {"http://user@host/", false, {}},
        {"http:///path", false, {}},
        {"ftp://host/", false, {}},
        {std::string_view("https://ex\0ample.org:8443/", 26), false, {}},
        {"http://host /", false, {}},
        {"http://host\t/", false, {}},
    };
    for (const Case& c : cases) {
        compat::net::Origin origin;
        EXPECT_EQ(compat::net::ParseOrigin(c.url, origin), c.accepted) << c.url;
        // The origin is compared only on success, so nothing is required of its contents after a
        // refusal.
        if (c.accepted) EXPECT_EQ(origin, c.origin) << c.url << ": " << origin.host << " " << origin.port;
    }
}

} // namespace
