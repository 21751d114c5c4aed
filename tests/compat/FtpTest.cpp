/*
 * Checks FTP support in two ways: the listing parser and the path join on fixed text, and the
 * client against a server on the loopback address. Client calls return true or false, and after a
 * failure LastError holds the text to show. Relative names are taken from the session's current
 * folder, so the order of the calls in the session tests matters. Those tests are skipped when the
 * server cannot start.
 */
#include "compat/net/Ftp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/FileBytes.h"
#include "../support/FtpServer.h"
#include "compat/text/Text.h"

namespace net = compat::net;

namespace {

// The flag true selects the machine format, with facts before the name. Eight lines give four
// entries: the current folder, its parent, the line without facts and the empty line are dropped.
// Fact names and values match in either case, as "Type=File" shows.
TEST(FtpListing, MachineListingLines) {
    const std::string text = "type=cdir;modify=20240101000000; .\r\n"
                             "type=pdir; ..\r\n"
                             "type=dir;modify=20240102030405;perm=flcdmpe; sub folder\r\n"
                             "type=file;size=1000;modify=20231231235959;perm=r; read only.xml\r\n"
                             "Type=File;Size=0;Modify=20000101000000.123;perm=adfrw; .hidden\r\n"
                             "type=file;size=18446744073709551616; too big\r\n"
                             "no facts here\r\n"
                             "\r\n";
    std::vector<net::FtpEntry> e = net::ParseFtpListing(text, true);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].name, "sub folder");
    EXPECT_TRUE(e[0].isFolder);
    // 2024-01-02 03:04:05 read as UTC: 1704153600 for the day plus 11045 seconds.
    EXPECT_EQ(e[0].writeTime, 1704164645);
    EXPECT_EQ(e[1].name, "read only.xml");
    EXPECT_FALSE(e[1].isFolder);
    EXPECT_EQ(e[1].size, 1000u);
    EXPECT_TRUE(e[1].readOnly);
    // The line has no creation fact, so the modification time serves for both.
    EXPECT_EQ(e[1].creationTime, e[1].writeTime);
    EXPECT_EQ(e[2].name, ".hidden");
    // A leading dot marks the entry as hidden.
    EXPECT_TRUE(e[2].hidden);
    EXPECT_FALSE(e[2].readOnly);
    // The fraction ".123" is dropped, leaving midnight UTC on 2000-01-01.
    EXPECT_EQ(e[2].writeTime, 946684800);
    EXPECT_EQ(e[3].name, "too big");
    // The size given is 2 to the power 64, one more than 64 bits can hold. The entry itself is
    // kept.
    EXPECT_EQ(e[3].size, 0u); // an unreadable size is no size
}

// Seven lines give four entries. The total and the parent folder are dropped, and so is the line
// with the size "x512": unlike in the machine format, a bad size here costs the whole line.
TEST(FtpListing, LongListingLines) {
    const std::string text = "drwxr-xr-x   2 owner group     4096 Mar  1  2021 docs\n"
                             "-rw-r--r--   1 owner group      512 Jul 14  1999 a b.xml\n"
                             "-r--r--r--   1 owner group        7 Jan  2  2022 locked\n"
                             "lrwxrwxrwx   1 owner group        3 Feb  3  2020 link -> target\n"
                             "total 12\n"
                             "drwxr-xr-x   2 owner group     4096 Mar  1  2021 ..\n"
                             "-rw-r--r--   1 owner group     x512 Jul 14  1999 badsize\n";
    std::vector<net::FtpEntry> e = net::ParseFtpListing(text, false);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].name, "docs");
    EXPECT_TRUE(e[0].isFolder);
    EXPECT_EQ(e[0].writeTime, 1614556800);
    EXPECT_EQ(e[1].name, "a b.xml");
    // The name runs to the end of the line, so its space survives.
    EXPECT_EQ(e[1].size, 512u);
    EXPECT_FALSE(e[1].readOnly);
    EXPECT_TRUE(e[2].readOnly);
    // For a link, the name ends before the arrow and the target is left out.
    EXPECT_EQ(e[3].name, "link");
}

// Going up from the root stays at the root, so "../../.." from "/a" gives "/". A path that starts
// with a slash ignores the current folder; empty steps, "." and a trailing slash disappear.
TEST(FtpPaths, JoinResolvesStepsAgainstTheCurrentFolder) {
    struct Case {
        const char *current, *path, *joined;
    };
    const Case kCases[] = {
        {"/", "a", "/a"},          {"/a", "b/c", "/a/b/c"}, {"/a/b", "..", "/a"},     {"/a", "../../..", "/"},
        {"/a", "/x/./y/", "/x/y"}, {"/a", ".", "/a"},       {"/a", "b//c", "/a/b/c"}, {"/", "", "/"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(net::JoinFtpPath(c.current, c.path), c.joined) << c.current << " " << c.path;
}

class FtpSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Skipping in SetUp keeps the test body from running, so no test meets the client pointer
        // while it is still null.
        if (!server_.Start(why)) GTEST_SKIP() << why;
        client_ = net::CreateFtpClient();
    }
    bool Connect() { return client_->Connect("127.0.0.1", server_.port, server_.kUser, server_.kPassword); }
    LoopbackFtpServer server_;
    std::unique_ptr<net::FtpClient> client_;
};

TEST_F(FtpSession, RefusedLogInGivesTheServersTextAndNeverThePassword) {
    EXPECT_FALSE(client_->Connect("127.0.0.1", server_.port, server_.kUser, "wrong-password"));
    EXPECT_EQ(client_->LastError().substr(0, 3), "530");
    EXPECT_EQ(client_->LastError().find("wrong-password"), std::string::npos);
    std::vector<net::FtpEntry> entries;
    // After a refused log in there is no session, so a listing must fail too.
    EXPECT_FALSE(client_->List(entries));
}

TEST_F(FtpSession, FoldersFilesAndBinaryTransfersBothWays) {
    ASSERT_TRUE(Connect()) << client_->LastError();
    std::string current;
    ASSERT_TRUE(client_->GetCurrentDirectory(current));
    EXPECT_EQ(current, "/");

    ASSERT_TRUE(client_->CreateDirectory("sub dir")) << client_->LastError();
    EXPECT_FALSE(client_->CreateDirectory("sub dir"));
    // FTP replies that begin with 5 are permanent refusals; the exact code is left to the server.
    EXPECT_EQ(client_->LastError().substr(0, 1), "5");
    ASSERT_TRUE(client_->SetCurrentDirectory("sub dir"));
    ASSERT_TRUE(client_->GetCurrentDirectory(current));
    EXPECT_EQ(current, "/sub dir");
    // A failed change must leave the current folder as it was, or later relative names would go
    // elsewhere.
    EXPECT_FALSE(client_->SetCurrentDirectory("missing"));
    ASSERT_TRUE(client_->GetCurrentDirectory(current));
    EXPECT_EQ(current, "/sub dir");

    // Bytes travel unchanged in binary mode: CR LF, lone LF and UTF-8 alike.
    const std::string bytes = "<a>\r\nline\nend \xC3\xA9</a>\r\n";
    // The suffix puts the local files beside the server's root and not inside it, so they do not
    // appear in listings.
    const std::string local = server_.root + "-local.xml";
    std::ofstream(local, std::ios::binary) << bytes;
    ASSERT_TRUE(client_->PutFile(compat::text::FromUtf8(local), "doc.xml", true)) << client_->LastError();
    // Read straight from the server's disk, which also shows that the relative name was resolved
    // inside "sub dir".
    EXPECT_EQ(ReadFileBytes(server_.root + "/sub dir/doc.xml"), bytes);
    const std::string back = server_.root + "-back.xml";
    ASSERT_TRUE(client_->GetFile("doc.xml", compat::text::FromUtf8(back), true)) << client_->LastError();
    EXPECT_EQ(ReadFileBytes(back), bytes);
    EXPECT_FALSE(client_->GetFile("absent.xml", compat::text::FromUtf8(back), true));
    EXPECT_EQ(ReadFileBytes(back), bytes); // a failed download leaves the local file alone

    std::vector<net::FtpEntry> entries;
    ASSERT_TRUE(client_->List(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "doc.xml");
    EXPECT_EQ(entries[0].size, bytes.size());
    EXPECT_GT(entries[0].writeTime, 0);

    ASSERT_TRUE(client_->Rename("doc.xml", "renamed.xml"));
    EXPECT_FALSE(client_->Rename("doc.xml", "again.xml"));
    ASSERT_TRUE(client_->Remove("renamed.xml"));
    ASSERT_TRUE(client_->SetCurrentDirectory(".."));
    // The same vector is used again: List replaces its content, so the entry for doc.xml is gone
    // and only the folder remains.
    ASSERT_TRUE(client_->List(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].isFolder);
    ASSERT_TRUE(client_->RemoveDirectory("sub dir"));
    ASSERT_TRUE(client_->List(entries));
    EXPECT_TRUE(entries.empty());
    std::remove(local.c_str());
    std::remove(back.c_str());
}

// FTP commands end at a line break, so a name containing one would send the rest as a command of
// its own. Such names must fail, as must one with a NUL, and the same holds for the user name at
// log in.
TEST_F(FtpSession, NamesCannotAddCommands) {
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(client_->CreateDirectory("x\r\nDELE important"));
    // The length is given because a string built from a plain literal would stop at the NUL and be
    // just "a".
    EXPECT_FALSE(client_->Remove(std::string("a\0b", 3)));
    EXPECT_FALSE(client_->SetCurrentDirectory("y\nCWD /"));
    EXPECT_FALSE(client_->Connect("127.0.0.1", server_.port, "user\r\nDELE x", "p"));
}

} // namespace
