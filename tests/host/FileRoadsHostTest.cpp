// The roads a file takes into the control a page hosts: the page's SRC on a web server, a "data:" address
// and the Data property. Every format opens by every road as it opens from a file beside the page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"

namespace {

const std::string kOutside = VERANTH_OUTSIDE_FILES;

// A web server on 127.0.0.1 that answers every request with one body, until it is destroyed.
class OneFileServer {
public:
    explicit OneFileServer(std::string body) : body_(std::move(body)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneFileServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                const ssize_t n = poll(&q, 1, 2000) > 0 ? recv(c, buffer, sizeof buffer, 0) : 0;
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body_;
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            close(c);
        }
    }
    std::string body_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FileRoadsHost : public HostFixture {
protected:
    FileRoadsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // A page whose object carries the one page key given.
    std::string Page(const std::string& name, const std::string& key, const std::string& value) {
        const std::string page = dir_ + "/" + name + ".html";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\""
                            << key << "\" value=\"" << value << "\">\n</object></body></html>\n";
        return page;
    }
};

// A protein (gemmi counts its atoms), a ligand as PDB and the same ligand as Maestro text (the control's
// own save: Open Babel's Maestro text leaves out the chain columns the reader needs): the SRC of a web
// server, a "data:" address and a Data put give the atoms a local file gives.
TEST_F(FileRoadsHost, ProteinsOpenByEveryRoad) {
    const std::string ligand = kOutside + "/pdb/00T_ideal_het.pdb", maestro = dir_ + "/saved.mae";
    std::ofstream(dir_ + "/ligand.pdb", std::ios::binary) << ReadFileBytes(ligand);
    ASSERT_EQ(
        RunPath(Page("ligand", "SRC", "ligand.pdb"), {"--save", maestro, "chemical/x-schrodinger-maestro"}),
        0)
        << err.str();
    struct Case {
        std::string name, mime, path;
        int atoms; // gemmi's count of the protein's sites; the ligand's 22 atoms as the PDB file lists them
    };
    const Case cases[] = {
        {"caf.pdb", "chemical/x-pdb", kOutside + "/pdb/1DRF.pdb", 1788},
        {"ligand.pdb", "chemical/x-pdb", ligand, 22},
        {"ligand.mae", "chemical/x-schrodinger-maestro", maestro, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadFileBytes(c.path);
        ASSERT_FALSE(bytes.empty());
        const std::string want = "Atoms.Count = " + std::to_string(c.atoms) + "\n";
        std::ofstream(dir_ + "/" + c.name, std::ios::binary) << bytes;
        ASSERT_EQ(RunPath(Page("local", "SRC", c.name), {"Atoms.Count"}), 0) << err.str();
        EXPECT_EQ(out.str(), want) << "from the file beside the page";

        OneFileServer server(bytes);
        EXPECT_EQ(RunPath(Page("web", "SRC", server.Url(c.name)), {"Atoms.Count"}), 0) << err.str();
        EXPECT_EQ(out.str(), want) << "by SRC from the web server";

        std::string b64;
        Base64Encode(bytes, b64, false, 0);
        EXPECT_EQ(RunPath(Page("data", "DATAURL", "data:" + c.mime + ";base64," + b64), {"Atoms.Count"}), 0)
            << err.str();
        EXPECT_EQ(out.str(), want) << "by a data: address";

        std::ofstream(dir_ + "/ethanol.smi") << "CCO";
        EXPECT_EQ(RunPath(Page("put", "SRC", "ethanol.smi"),
                          {"Data(\"" + c.mime + "\")=@" + dir_ + "/" + c.name, "Atoms.Count"}),
                  0)
            << err.str();
        EXPECT_EQ(out.str(), want) << "by a Data put";
    }
}

} // namespace
