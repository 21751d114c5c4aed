/*
 * Drives the FTP file dialog through its controls and checks what the user sees, what reaches the
 * server and what lands on disk. Most tests run against an in-memory server: the fixture fills it,
 * points the document's client factory at it, and queues a script of user steps that plays while
 * the dialog is up. The script and the test body share that server, so a test can change it behind
 * the dialog's back to make a command fail. The last two tests follow a file from opening through
 * editing to the save that uploads it, first on the double and then over a loopback connection.
 */
#include "../support/FtpServer.h"
#include "AppFixture.h"
#include "FtpDouble.h"
#include "compat/fs/Process.h"
#include "markwell/FtpDialogs.h"

namespace ui = compat::ui;
namespace mw = markwell;
namespace cmd = markwell::cmd;

namespace {

// Collects column 0 in row order, so a comparison with the result checks the sorting as well as
// the content.
std::vector<std::u16string> Names(ui::ListView* list) {
    std::vector<std::u16string> names;
    for (int i = 0; i < list->ItemCount(); ++i)
        names.push_back(list->ItemText(i, 0));
    return names;
}
// The user types a name into the dialog's file name field.
void Type(mw::FtpFileDialog& d, const std::u16string& name) {
    // The cast is unchecked: id 1009 has to belong to a TextEdit of this dialog.
    static_cast<ui::TextEdit*>(d.Window()->FindChild(1009))->SetText(name);
}
// The user selects the list's item of that name, and only it.
void Select(mw::FtpFileDialog& d, const std::u16string& name) {
    ui::ListView* list = d.List();
    for (int i = 0; i < list->ItemCount(); ++i)
        list->SetSelected(i, list->ItemText(i, 0) == name);
}

class FtpDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The double does not create parents by itself, so a folder has to be entered here before
        // a path inside it can be visited.
        server.folders = {"/", "/docs", "/docs/old"};
        server.files = {
            {"/docs/a.xml", std::string(1000, 'x')}, {"/docs/empty.xml", ""}, {"/top.xml", "<t/>"}};
        server.start = "/docs";
        // The factory is static and captures this fixture, so TearDown has to replace it before
        // the fixture goes away. A client refers to the server, and sees later changes to it, but
        // copies extra when it is made: a test must fill extra before Run.
        mw::WorkSpaceDoc::ftpClientFactory = [this] {
            auto client = std::make_unique<FakeFtpClient>(server);
            client->extraEntries = extra;
            return client;
        };
    }
    void TearDown() override {
        mw::WorkSpaceDoc::ftpClientFactory = [] { return compat::net::CreateFtpClient(); };
        AppTest::TearDown();
    }
    // Runs the dialog with the user's steps.
    int Run(std::function<void(mw::FtpFileDialog&)> steps) {
        dialog = std::make_unique<mw::FtpFileDialog>("ftp.example", "u", "p", 21);
        kit().dialogScripts.push_back([&, steps](ui::DialogWindow&) { steps(*dialog); });
        return dialog->Run(nullptr);
    }

    FakeFtpServer server;
    std::vector<compat::net::FtpEntry> extra;
    std::unique_ptr<mw::FtpFileDialog> dialog;
};

TEST_F(FtpDialogTest, ListsFoldersFirstAndOpensTypedNames) {
    const int result = Run([&](mw::FtpFileDialog& d) {
        EXPECT_EQ(Names(d.List()), (std::vector<std::u16string>{u"old", u"a.xml", u"empty.xml"}));
        // Row 0 is the folder, so rows 1 and 2 are the files of 1000 and 0 bytes. The expected
        // texts fix the dialog's own rounding, in which an empty file still shows as 1 KB.
        EXPECT_EQ(d.List()->ItemText(1, 1), u"2 KB");
        EXPECT_EQ(d.List()->ItemText(2, 1), u"1 KB");
        auto* lookIn = static_cast<ui::ComboBox*>(d.Window()->FindChild(1016));
        EXPECT_EQ(lookIn->ItemText(0), u"/ (ftp.example)");
        EXPECT_EQ(lookIn->ItemText(1), u"docs");
        Type(d, u"old");
        d.Window()->Press(1014); // a folder's name enters it
        EXPECT_EQ(d.CurrentFolder(), "/docs/old");
        d.Window()->Press(cmd::kFtpUp);
        EXPECT_EQ(d.CurrentFolder(), "/docs");
        // A name that is neither a folder nor a file keeps the dialog open: the same script goes
        // on to type a.xml and ends the dialog with that.
        Type(d, u"missing.xml");
        d.Window()->Press(1014);
        EXPECT_EQ(LastBox(),
                  "File not found. The file '/docs/missing.xml' cannot be found.\nMake sure that the path "
                  "and file name are correct.");
        Type(d, u"a.xml");
        d.Window()->Press(1014);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dialog->RemotePath(), "/docs/a.xml");
    EXPECT_EQ(ReadFileBytes(N(dialog->LocalPath())), std::string(1000, 'x'));
    EXPECT_EQ(server.log.back(), "RETR(I) /docs/a.xml"); // binary both ways
    // rfind with position 0 can match only at the start, so the result 0 means that the path
    // begins with this prefix.
    EXPECT_EQ(N(dialog->LocalPath()).rfind(folder + "/tmp/WDSftp-", 0), 0u);
}

TEST_F(FtpDialogTest, ServerNamesNeverReachOutsideTheDownloadFolder) {
    // The names go into the listing and also into the server's files, so that a download of one
    // would have bytes to deliver. Those bytes are a marker that the search below can recognize.
    for (const char* bad : {"../x.xml", "a\\b", "c:d", ".."}) {
        compat::net::FtpEntry e;
        e.name = bad;
        extra.push_back(e);
        server.files[std::string("/docs/") + bad] = "evil";
    }
    Run([&](mw::FtpFileDialog& d) {
        for (const char* bad : {"../x.xml", "a\\b", "c:d"}) {
            Type(d, U(bad));
            d.Window()->Press(1014);
            EXPECT_EQ(LastBox(), "Error loading file. ") << bad;
        }
        d.Window()->Press(ui::IDCANCEL);
    });
    EXPECT_TRUE(server.downloads.empty());
    // The double's own record is not enough, so the scratch folder is searched for the marker too.
    // The && reads a file's bytes only for regular files, and its bool adds 0 or 1 to the count.
    std::size_t files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files += entry.is_regular_file() && ReadFileBytes(entry.path()) == "evil";
    EXPECT_EQ(files, 0u);
    // An ordinary name passes unchanged, which shows that the refusals above come from the
    // characters in the names.
    EXPECT_EQ(mw::LocalFileName("plain.xml"), u"plain.xml");
}

TEST_F(FtpDialogTest, FoldersAreMadeRenamedAndDeleted) {
    Run([&](mw::FtpFileDialog& d) {
        d.Window()->Press(cmd::kFtpNewFolder);
        EXPECT_TRUE(server.folders.count("/docs/NewDirectory"));
        // The new row is put straight into label editing, so the user's next step is to name it.
        // EndLabelEdit stands for the end of that typing.
        EXPECT_EQ(d.List()->EditingItem(), d.List()->FindItem(u"NewDirectory", -1));
        Select(d, u"NewDirectory");
        d.List()->EndLabelEdit(u"named");
        EXPECT_TRUE(server.folders.count("/docs/named"));
        EXPECT_EQ(d.List()->ItemText(d.List()->FindItem(u"named", -1), 0), u"named");
        d.Window()->Press(cmd::kFtpNewFolder);
        // Ending the edit without a text keeps the name NewDirectory on the server, which is what
        // makes the next MKD fail with an existing folder.
        d.List()->EndLabelEdit(std::nullopt);
        d.Window()->Press(cmd::kFtpNewFolder); // a second one of that name is refused
        EXPECT_EQ(LastBox(), "failed to create directory.");
        // A rename the server refuses keeps the old label.
        Select(d, u"empty.xml");
        // The file goes from the server after the dialog has listed it. The row is still there to
        // select, but the double finds neither a file nor a folder to rename and returns false.
        server.files.erase("/docs/empty.xml");
        d.Window()->Press(cmd::kFtpRename);
        d.List()->EndLabelEdit(u"gone.xml");
        EXPECT_EQ(d.List()->FindItem(u"gone.xml", -1), -1);
        Select(d, u"named");
        d.Window()->Press(cmd::kFtpDelete);
        EXPECT_FALSE(server.folders.count("/docs/named"));
        Select(d, u"old");
        // The same stale row, now for a folder. Here the server's reply is expected at the end of
        // the message.
        server.folders.erase("/docs/old"); // already gone on the server
        d.Window()->Press(cmd::kFtpDelete);
        EXPECT_EQ(LastBox(), "A general application error has occured. 550 No such directory.");
        d.Window()->Press(ui::IDCANCEL);
    });
}

TEST_F(FtpDialogTest, RenameChangesTheSelectedRowWhenNamesDifferOnlyInCase) {
    // The double lists in byte order, where A comes before a. A lookup that ignores case would
    // therefore meet A.xml first and change the wrong row.
    server.files["/docs/A.xml"] = "upper";
    Run([&](mw::FtpFileDialog& d) {
        Select(d, u"a.xml");
        d.Window()->Press(cmd::kFtpRename);
        d.List()->EndLabelEdit(u"b.xml");
        // Both contents are compared, since a rename applied to the wrong file would leave the
        // number of files the same.
        EXPECT_EQ(server.files["/docs/b.xml"], std::string(1000, 'x'));
        EXPECT_EQ(server.files["/docs/A.xml"], "upper");
        EXPECT_EQ(Names(d.List()), (std::vector<std::u16string>{u"old", u"A.xml", u"b.xml", u"empty.xml"}));
        Select(d, u"b.xml"); // the renamed row stands for the renamed file
        d.Window()->Press(cmd::kFtpDelete);
        EXPECT_FALSE(server.files.count("/docs/b.xml"));
        EXPECT_TRUE(server.files.count("/docs/A.xml"));
        d.Window()->Press(ui::IDCANCEL);
    });
}

TEST_F(FtpDialogTest, ANewFolderIsNamedBesideAFolderDifferingInCase) {
    // Upper case sorts first in the double's set, so a search for NewDirectory that ignores case
    // would start the edit on this older folder.
    server.folders.insert("/docs/NEWDIRECTORY"); // listed before the new one
    Run([&](mw::FtpFileDialog& d) {
        d.Window()->Press(cmd::kFtpNewFolder);
        // Guards the next line against row -1. Inside a lambda the assertion leaves just the
        // lambda, not the test.
        ASSERT_GE(d.List()->EditingItem(), 0);
        EXPECT_EQ(d.List()->ItemText(d.List()->EditingItem(), 0), u"NewDirectory");
        d.List()->EndLabelEdit(u"named");
        EXPECT_TRUE(server.folders.count("/docs/named"));
        EXPECT_TRUE(server.folders.count("/docs/NEWDIRECTORY"));
        EXPECT_FALSE(server.folders.count("/docs/NewDirectory"));
        d.Window()->Press(ui::IDCANCEL);
    });
}

TEST_F(FtpDialogTest, RefusedLogInEndsTheDialog) {
    // The dialog logs in with the password p, so the double refuses it in Connect. The script has
    // no steps because there is no session to use, and Run is expected to give 0.
    server.password = "other";
    EXPECT_EQ(Run([](mw::FtpFileDialog&) {}), 0);
    EXPECT_EQ(LastBox(), "Unable to connect to server. 530 Login incorrect.");
    EXPECT_EQ(boxes().messageBoxes.back().request.style, ui::MB_ICONSTOP | ui::MB_OK);
}

TEST_F(FtpDialogTest, UpFromTheTopAndFolderProperties) {
    // The client takes its starting folder from the server when it connects, so this has to be set
    // before Run.
    server.start = "/";
    Run([&](mw::FtpFileDialog& d) {
        d.Window()->Press(cmd::kFtpUp);
        EXPECT_EQ(LastBox(), "You are at the top level and cannot go up another level. ");
        d.Window()->Press(cmd::kProperties); // the root has no properties
        EXPECT_EQ(LastBox(), "Properties for file not available. ");
        d.Window()->Press(ui::IDCANCEL);
    });
}

TEST_F(FtpDialogTest, OpenWithStartsTheDesktopOpenerWithOneArgument) {
    std::vector<std::vector<std::string>> started;
    // Replaces the static launcher with a recorder, so no program is started. It refers to the
    // local vector and is put back right after Run, ahead of the skip and the assertions that can
    // leave the test early.
    mw::FtpFileDialog::startProgram = [&](const std::string& program, const std::vector<std::string>& args) {
        EXPECT_EQ(program[0], '/');
        started.push_back(args);
        return true;
    };
    Run([&](mw::FtpFileDialog& d) {
        Select(d, u"a.xml");
        d.Window()->Press(cmd::kFtpOpenWith);
        d.Window()->Press(ui::IDCANCEL);
    });
    mw::FtpFileDialog::startProgram = compat::fs::StartProgram;
    // Without an opener there is nothing for the dialog to launch, so an empty record proves
    // nothing and the test is skipped.
    if (compat::fs::FindProgram("xdg-open").empty()) GTEST_SKIP() << "no xdg-open on this machine";
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].size(), 1u);
    // The argument is the path of a local copy, and its content shows that the download came
    // before the launch.
    EXPECT_EQ(ReadFileBytes(started[0][0]), std::string(1000, 'x'));
}

// The expected texts are in UTC, so the zone is fixed first. tzset makes the C library read TZ
// again, and is needed once more after the variable is removed so that later tests do not keep
// this zone.
TEST(FtpDates, PropertiesTextOfATime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        std::time_t moment;
        const char16_t* text;
    };
    // The texts are matched letter for letter, spaces included. Minutes and seconds have no
    // leading zero: 1752498309 is 47109 seconds into its day, 13:05:09, and reads 1:5:9 PM. The
    // hour just after midnight stays 0.
    const Case kCases[] = {
        {1738584309, u"Monday, Feburary 3,  2025 12:5:9  AM"}, // 12:05:09
        {1752498309, u"Monday, July 14,  2025 1:5:9  PM"},     // 13:05:09
        {1752451509, u"Monday, July 14,  2025 0:5:9  AM"},
        {1752958800, u"Saturday July 19,  2025 9:0:0  PM"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(mw::FtpDateText(c.moment), c.text);
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(FtpDialogTest, OpenFtpOpensTheFileAndSavePutsItBack) {
    Start();
    // Two dialogs follow one another, and their scripts are queued in that order: this one for the
    // connection, the next for choosing the file. The defaults are checked before they are
    // replaced by the name and password the double accepts.
    kit().dialogScripts.push_back([](ui::DialogWindow& d) {
        EXPECT_EQ(static_cast<ui::TextEdit*>(d.FindChild(1021))->GetText(), u"localhost");
        EXPECT_EQ(static_cast<ui::TextEdit*>(d.FindChild(1022))->GetText(), u"anonymous");
        EXPECT_EQ(static_cast<ui::TextEdit*>(d.FindChild(1002))->GetText(), u"guest@abc.com");
        EXPECT_TRUE(static_cast<ui::TextEdit*>(d.FindChild(1002))->Style().password);
        static_cast<ui::TextEdit*>(d.FindChild(1022))->SetText(u"u");
        static_cast<ui::TextEdit*>(d.FindChild(1002))->SetText(u"p");
        d.Press(ui::IDOK);
    });
    kit().dialogScripts.push_back([&](ui::DialogWindow& d) {
        // The name is typed before going up from /docs. The file opened is /top.xml, so the typed
        // name has to survive the change of folder.
        static_cast<ui::TextEdit*>(d.FindChild(1009))->SetText(u"top.xml");
        d.Press(cmd::kFtpUp);
        d.Press(1014);
    });
    server.start = "/docs";
    ASSERT_TRUE(Command(cmd::kOpenFtp));
    EXPECT_EQ(Root(), u"<t/>");
    EXPECT_TRUE(Doc().Ftp().fromFtp);
    EXPECT_EQ(Doc().Ftp().remotePath, "/top.xml");
    // The local copy is not offered as a file of the user's: reopened from there it would save locally only.
    for (const std::u16string& recent : app->Recent().Items())
        EXPECT_NE(recent, Doc().PathName());
    // The edit goes straight to the DOM, past the editor's commands, so the test marks the
    // document as modified itself.
    Doc().GetDom().documentElement().setAttribute(u"edited", u"1");
    Doc().SetModifiedFlag(true);
    ASSERT_TRUE(Command(cmd::kSave));
    // The upload holds the document as the editor writes it, with a line end that the original
    // file did not have.
    EXPECT_EQ(server.files["/top.xml"], "<t edited=\"1\"/>\n");
}

// The same road on a real server (pyftpdlib on the loopback interface, with the libcurl client).
TEST_F(AppTest, LoopbackServerKeepsTheBytesOfEveryLineEnding) {
    LoopbackFtpServer ftp;
    std::string why;
    if (!ftp.Start(why)) GTEST_SKIP() << why;
    std::filesystem::create_directory(ftp.root + "/texts");
    // The samples are what a text-mode transfer or a change of encoding would alter: CR LF pairs,
    // bare LF, and characters of two and three bytes in UTF-8.
    const std::pair<const char*, std::string> files[] = {
        {"crlf.xml", "<?xml version=\"1.0\"?>\r\n<r>\r\n<a/>\r\n</r>\r\n"},
        {"lf.xml", "<r>\n<a/>\n</r>\n"},
        {"utf8.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xC3\xA9\xE4\xB8\xAD</r>\n"},
    };
    for (const auto& [name, bytes] : files)
        std::ofstream(ftp.root + "/texts/" + name, std::ios::binary) << bytes;
    Start();
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        mw::FtpFileDialog d("127.0.0.1", ftp.kUser, ftp.kPassword, ftp.port);
        // The name is copied into a string of the lambda's own, since a lambda in C++17 cannot
        // capture a structured binding.
        kit().dialogScripts.push_back([&, n = std::string(name)](ui::DialogWindow& w) {
            // Navigate, make, rename and delete a folder on the way.
            w.Press(cmd::kFtpNewFolder);
            d.List()->EndLabelEdit(u"made");
            EXPECT_TRUE(std::filesystem::is_directory(ftp.root + "/made"));
            Select(d, u"made");
            w.Press(cmd::kFtpDelete);
            EXPECT_FALSE(std::filesystem::exists(ftp.root + "/made"));
            Type(d, u"texts");
            w.Press(1014);
            EXPECT_EQ(d.CurrentFolder(), "/texts");
            Type(d, U(n));
            w.Press(1014);
        });
        ASSERT_EQ(d.Run(nullptr), ui::IDOK);
        EXPECT_EQ(ReadFileBytes(N(d.LocalPath())), bytes); // downloaded byte for byte
        mw::WorkSpaceDoc* doc = app->OpenDocumentFile(d.LocalPath());
        ASSERT_NE(doc, nullptr);
        // The document was opened from a plain local path, so it has to be told where it came from
        // before a save can go back to the server.
        doc->SetFtpOrigin("127.0.0.1", ftp.kUser, ftp.kPassword, d.RemotePath(), ftp.port);
        doc->GetDom().documentElement().setAttribute(u"edited", u"yes");
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(app->SaveDocument(*doc, false));
        // The server's file is compared with the DOM's own output, not with the sample, because
        // saving may write the text differently. The next check makes sure that the edit is part
        // of it.
        EXPECT_EQ(ReadFileBytes(ftp.root + "/texts/" + name), doc->GetDom().SaveToBytes());
        EXPECT_NE(ReadFileBytes(ftp.root + "/texts/" + name).find("edited=\"yes\""), std::string::npos);
        app->CloseDocument(*doc);
    }
    // The password never appears in a message.
    for (const std::string& text : BoxTexts())
        EXPECT_EQ(text.find(ftp.kPassword), std::string::npos);
}

} // namespace
