/*
 * Tests the document object without the application around it: creating, opening and saving, the
 * FTP copy, the map from keys to nodes, reloading from edited source text, temporary files and
 * error texts. Inputs are small files in the test's folder, and parser settings are written to the
 * profile before the document is used. Results are read from the return value, the bytes on disk,
 * the modified flag and the last message box. Failing writes and the FTP client are switched
 * through shared state, which a test sets back when done.
 */
#include "markwell/WorkSpaceDoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "FtpDouble.h"
#include "markwell/Messages.h"

namespace dom = compat::xmldom;
using markwell::WorkSpaceDoc;

namespace {

class Document : public EditorTest {
protected:
    const std::string kBroken =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ELEMENT a (b)>\n<!ELEMENT b EMPTY>\n]>\n"
        "<a>\n<c/>\n</a>\n";
};

TEST_F(Document, NewDocumentIsUntitledUntilSavedAs) {
    WorkSpaceDoc doc;
    std::u16string shown;
    // Set before the document is created, so that the title given at creation is caught as well.
    doc.onTitleChanged = [&](const std::u16string& t) { shown = t; };
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.Title(), u"new.xml");
    EXPECT_EQ(shown, u"new.xml");
    EXPECT_TRUE(doc.PathName().empty()); // Save asks for a name instead of writing "new.xml" unasked
    EXPECT_TRUE(doc.IsModified());
    dom::NodeList top = doc.GetDom().childNodes();
    // The declaration counts as a node of its own, before the root element.
    ASSERT_EQ(top.length(), 2);
    EXPECT_EQ(top.item(0).nodeValue(), u"version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"");
    EXPECT_EQ(doc.GetDom().documentElement().xml(), u"<rootnode/>");
}

TEST_F(Document, OpenValidatesOnlyWhenTheSettingIsExactlyOne) {
    const std::u16string path = U(Write("broken.xml", kBroken));
    // The value 1 comes last, so the box examined after the loop is the one from the validating
    // run. The value 2 shows that not just any nonzero number switches validation on.
    for (int setting : {0, 2, 1}) {
        SCOPED_TRACE(setting);
        markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kValidateOnParse, setting);
        boxes().Reset();
        WorkSpaceDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(path), setting != 1);
        EXPECT_EQ(boxes().messageBoxes.size(), setting == 1 ? 1u : 0u);
    }
    const std::string box = LastBox();
    EXPECT_EQ(box.rfind("A general application error has occured. Error Loading/Parsing Document. \n\n", 0),
              0u);
    EXPECT_NE(box.find("DOM Line:\t 7\n"), std::string::npos);
    EXPECT_NE(box.find("DOM srctext:\t <c/>"), std::string::npos);
    EXPECT_EQ(boxes().messageBoxes.back().request.style, compat::ui::MB_ICONINFORMATION);
}

TEST_F(Document, OpeningALargeFileServesTheEventsBetweenItsBlocks) {
    std::string big = "<r>";
    // The shift gives 3,145,728 bytes, enough for several blocks and so for at least two rounds of
    // events.
    while (big.size() < 3u << 20)
        big += "<item>text</item>\n";
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(U(Write("big.xml", big + "</r>"))));
    EXPECT_GE(kit().pumps, 2);
}

TEST_F(Document, OpenReportsMalformedAndMissingFiles) {
    WorkSpaceDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(U(Write("bad.xml", "<a>\n<b></a>"))));
    EXPECT_NE(LastBox().find("DOM Line:\t 2\nDOM linepos:\t "), std::string::npos);
    // A file that cannot be read gets another box than one that does not parse.
    EXPECT_FALSE(doc.OnOpenDocument(U(folder + "/missing.xml")));
    EXPECT_EQ(LastBox().rfind("Failed to open document.\n", 0), 0u);
}

TEST_F(Document, OpenRefusesAnElementOfTooManyAttributesAtOnce) {
    // 10^5 plain attributes on one element: the parser's cost would grow as their square.
    std::string crowded = "<r>\n<e";
    for (int i = 0; i < 100000; ++i)
        crowded += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    WorkSpaceDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(U(Write("crowded.xml", crowded + "/>\n</r>"))));
    EXPECT_NE(LastBox().find("The element 'e' has more than 10000 attributes."), std::string::npos)
        << LastBox();
    EXPECT_NE(LastBox().find("DOM Line:\t 2\n"), std::string::npos);
}

TEST_F(Document, HugeTextOpensWholeAndSavesWhole) {
    // A text node past the parser's ordinary limit of 10,000,000 bytes: a save writes every byte back.
    const std::string xml = "<doc><p>" + std::string(12000000, 'x') + "</p><q>after</q></doc>";
    const std::string path = Write("huge.xml", xml);
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(U(path))) << LastBox();
    // Compared whole but never printed: a failure would show twelve megabytes.
    EXPECT_TRUE(doc.GetDom().documentElement().lastChild().xml() == u"<q>after</q>");
    ASSERT_TRUE(doc.OnSaveDocument(U(path)));
    const std::string saved = ReadFileBytes(path);
    // The one extra byte is the line feed that a save puts after the root element.
    EXPECT_EQ(saved.size(), xml.size() + 1);
    EXPECT_TRUE(saved == xml + "\n");

    // What the editor cannot hold whole does not open, and the box says why.
    const std::string large = folder + "/large.xml";
    // Lengthens a three-byte file to one byte over 256 MiB without writing that much data; the
    // added bytes are zeros. The box must name the size and not a parse error, so the length
    // decides before the content does.
    std::filesystem::resize_file(Write("large.xml", "<r>"), (std::uint64_t{256} << 20) + 1);
    EXPECT_FALSE(doc.OnOpenDocument(U(large)));
    EXPECT_NE(
        LastBox().find("DOM reason:\t The document is 268435457 bytes long; at most 268435456 bytes are "
                       "loaded.\n"),
        std::string::npos)
        << LastBox();
}

TEST_F(Document, TitlesShowTheFullPathOnlyWhenSetToOne) {
    const std::u16string path = U(folder + "/t.xml");
    for (int setting : {0, 1, 2}) {
        // Written before the path is set, since the title is built with the setting in force.
        markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kDisplayFullPath, setting);
        WorkSpaceDoc doc;
        doc.SetPathName(path);
        EXPECT_EQ(doc.Title(), setting == 1 ? path : u"t.xml") << setting;
    }
}

TEST_F(Document, FailingSavesLeaveTheOldBytesAndTheDocumentModified) {
    const std::string path = Write("keep.xml", "<old/>");
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(U(path)));
    // A change to the DOM does not mark the document by itself.
    doc.GetDom().documentElement().setAttribute(u"x", u"1");
    doc.SetModifiedFlag(true);

    // The save gets under way before it fails, so writing straight over the file would already
    // have destroyed the old content. Passing -1 lets writes succeed again.
    compat::fs::FailWritesAfter(3);
    EXPECT_FALSE(doc.OnSaveDocument(U(path)));
    compat::fs::FailWritesAfter(-1);
    EXPECT_EQ(LastBox().rfind("There was a problem saving the document.\n\n", 0), 0u);
    EXPECT_EQ(ReadFileBytes(path), "<old/>");
    EXPECT_TRUE(doc.IsModified());

    // Permission bits do not hold back root, so the save would succeed there and the check would
    // fail for no fault of the document.
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        // The file itself is still writable, but nothing can be created or renamed in its folder.
        // The save must fail then rather than fall back to overwriting the file in place.
        EXPECT_FALSE(doc.OnSaveDocument(U(path)));
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(ReadFileBytes(path), "<old/>");
        EXPECT_TRUE(doc.IsModified());
    }
    // The same document saves once the obstacles are gone, with its edit intact, and just now is
    // the flag cleared.
    ASSERT_TRUE(doc.OnSaveDocument(U(path)));
    EXPECT_EQ(ReadFileBytes(path), "<old x=\"1\"/>\n");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, SavePutsFtpDocumentsBackAndStaysModifiedWhenThatFails) {
    FakeFtpServer server;
    // The factory is shared by all documents and refers to the local server, so it is put back at
    // the end of this test.
    WorkSpaceDoc::ftpClientFactory = [&] { return std::make_unique<FakeFtpClient>(server); };
    const std::string path = Write("remote.xml", "<r/>");
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(U(path)));
    // From here on a save of this document goes on to the server after writing the local file.
    doc.SetFtpOrigin("example.org", "u", "p", "/docs/remote.xml", 21);

    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(U(path)));
    EXPECT_EQ(server.files["/docs/remote.xml"], "<r/>\n");
    // The transfer is binary, so the server gets the bytes as saved, without converted line ends.
    EXPECT_EQ(server.log.back(), "STOR(I) /docs/remote.xml");
    EXPECT_FALSE(doc.IsModified());

    server.failPut = true;
    doc.SetModifiedFlag(true);
    // Success of the local write is not enough: while the server lacks the new content the
    // document still counts as modified.
    EXPECT_FALSE(doc.OnSaveDocument(U(path)));
    EXPECT_EQ(LastBox(), "error saving file to ftp resource. ");
    EXPECT_TRUE(doc.IsModified());

    server.failPut = false;
    // The stored password p no longer matches. The server's own reply has to appear in the box, so
    // the user can tell a refused log-in from a failed transfer.
    server.password = "changed"; // the log-in is refused
    EXPECT_FALSE(doc.OnSaveDocument(U(path)));
    EXPECT_NE(LastBox().find("530 Login incorrect."), std::string::npos);
    EXPECT_TRUE(doc.IsModified());
    WorkSpaceDoc::ftpClientFactory = [] { return compat::net::CreateFtpClient(); };
}

TEST_F(Document, NodePathsAndFindingThemAgain) {
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.GetDom().loadXML(u"<r><a><b/></a><a/></r>"));
    dom::Node r = doc.GetDom().documentElement();
    dom::Node a1 = r.firstChild(), b = a1.firstChild(), a2 = r.lastChild();
    // The keys are given by hand in document order, in which the search for a path then meets
    // them.
    doc.SetNodeForKey(10, doc.GetDom());
    doc.SetNodeForKey(11, r);
    doc.SetNodeForKey(12, a1);
    doc.SetNodeForKey(13, b);
    doc.SetNodeForKey(14, a2);
    EXPECT_EQ(doc.NodePath(doc.GetDom()), u"/");
    EXPECT_EQ(doc.NodePath(dom::Node()), u"/");
    EXPECT_EQ(doc.NodePath(r), u"/r/");
    EXPECT_EQ(doc.NodePath(b), u"/r/a/b/");
    // Both a elements have the path /r/a/, so a path does not tell siblings of one name apart; key
    // 12 wins over 14.
    EXPECT_EQ(doc.FindNodeByPath(u"/r/a/"), 12u); // the first in document order
    EXPECT_EQ(doc.CurrentKey(), 12u);
    // Zero stands for no node, and a search without a result leaves the current node as it was.
    EXPECT_EQ(doc.FindNodeByPath(u"/r/x/"), 0u);
    EXPECT_EQ(doc.CurrentKey(), 12u);
    EXPECT_TRUE(doc.CurrentNodeIsElement());
    doc.MakeCurrent(0);
    EXPECT_FALSE(doc.CurrentNodeIsElement());
}

TEST_F(Document, NodeMapKeysNearAndFar) {
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.GetDom().loadXML(u"<r><a/><b/><c/></r>"));
    dom::Node r = doc.GetDom().documentElement();
    dom::Node a = r.firstChild(), b = a.nextSibling(), c = r.lastChild();
    // The greatest key there is: a table long enough to reach it could not be allocated, so it has
    // to be kept some other way.
    const markwell::NodeKey huge = ~markwell::NodeKey{0};
    doc.SetNodeForKey(50000, a); // far past the end of the table
    doc.SetNodeForKey(huge, c);
    doc.SetNodeForKey(40000, b);
    doc.SetNodeForKey(2, r);
    EXPECT_EQ(doc.GetNodeForKey(50000), a);
    // The table reaches the far key, which keeps its node; a key set again is counted once.
    for (markwell::NodeKey key = 4000; key <= 52000; key += 4000)
        doc.SetNodeForKey(key, b);
    // This key held a and now gets b, which must replace the node without adding an entry.
    doc.SetNodeForKey(50000, b);
    EXPECT_EQ(doc.GetNodeForKey(50000), b);
    EXPECT_EQ(doc.GetNodeForKey(huge), c);
    EXPECT_EQ(doc.GetNodeForKey(2), r);
    EXPECT_FALSE(doc.GetNodeForKey(3));
    EXPECT_FALSE(doc.GetNodeForKey(52001));
    // The loop sets 13 keys, from 4000 to 52000, and 40000 among them was there before. Outside
    // the loop remain 2, 50000 and the huge key, which makes 16.
    EXPECT_EQ(doc.NodeMapSize(), 3u + 13u);
    doc.RemoveKey(50000);
    doc.RemoveKey(huge);
    doc.RemoveKey(3); // none
    EXPECT_FALSE(doc.GetNodeForKey(50000));
    EXPECT_FALSE(doc.GetNodeForKey(huge));
    // Two of the three removals hit a key, so 16 becomes 14; removing the absent key 3 must not
    // lower the count.
    EXPECT_EQ(doc.NodeMapSize(), 14u);
    // The path search still takes the keys in the order they were first set.
    EXPECT_EQ(doc.FindNodeByPath(u"/r/b/"), 40000u);
    doc.ClearNodeMap();
    EXPECT_EQ(doc.NodeMapSize(), 0u);
    EXPECT_FALSE(doc.GetNodeForKey(2));
}

TEST_F(Document, ReloadFromSourceReplacesTheDomOnlyWhenTheTextParses) {
    WorkSpaceDoc doc;
    ASSERT_TRUE(doc.GetDom().loadXML(u"<old/>"));
    doc.SetNodeForKey(1, doc.GetDom().documentElement());

    const std::string good = Write("good.xml", "<new a='1'/>");
    // The reload reads this file and deletes it afterwards, whether or not it parses.
    doc.SetTempSourcePath(U(good));
    EXPECT_TRUE(doc.ReloadFromSource());
    EXPECT_TRUE(doc.LastReloadSucceeded());
    EXPECT_EQ(doc.GetDom().documentElement().xml(), u"<new a=\"1\"/>");
    // The map held nodes of the old DOM, so it is emptied with it; keys must be set anew after a
    // reload.
    EXPECT_EQ(doc.NodeMapSize(), 0u);
    EXPECT_FALSE(std::filesystem::exists(good));

    const std::string bad = Write("bad.xml", "<new>");
    doc.SetTempSourcePath(U(bad));
    // The result is true for text that does not parse too; whether the DOM was replaced is told by
    // LastReloadSucceeded.
    EXPECT_TRUE(doc.ReloadFromSource());
    EXPECT_FALSE(doc.LastReloadSucceeded());
    EXPECT_EQ(doc.GetDom().documentElement().xml(), u"<new a=\"1\"/>"); // nothing lost
    EXPECT_NE(LastBox().find("Error Loading/Parsing Document."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(Document, SeparateDomsFollowTheParserSettings) {
    Write("secret.txt", "SECRET");
    // The entity x points to a file outside the document, so the text of a shows whether that file
    // was read.
    const std::string text = "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + folder + "/secret.txt\">]><a>&x;</a>";
    WorkSpaceDoc doc;
    dom::ParseError error;
    EXPECT_TRUE(doc.ValidateXmlText(U(text), error));
    doc.SetTempSourcePath(U(Write("src.xml", text)));
    doc.ReloadFromSource();
    // An empty text means the reference parsed but brought in nothing from the file.
    EXPECT_EQ(doc.GetDom().documentElement().text(), u""); // externals stay unread by default

    markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kValidateOnParse, 1);
    EXPECT_FALSE(doc.ValidateXmlText(U(kBroken), error));
    EXPECT_EQ(error.line, 7);
    // Validation asks for a match with the DTD where there is one; a text without a DTD still
    // passes.
    EXPECT_TRUE(doc.ValidateXmlText(u"<plain/>", error));
}

TEST_F(Document, TemporaryFileNamesAreUniqueAndFailuresAreReported) {
    std::u16string a, b;
    // Zero means success. The name comes back through the argument, which keeps its old value on
    // failure, as the end of this test checks.
    ASSERT_EQ(markwell::MakeTempFileName(a), 0);
    ASSERT_EQ(markwell::MakeTempFileName(b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(N(a).rfind(folder + "/tmp/", 0), 0u);
    const std::string name = std::filesystem::path(N(a)).filename().string();
    EXPECT_EQ(name.rfind("WDS", 0), 0u);
    // The file already exists when the name is returned, which keeps a later call from getting the
    // same name.
    EXPECT_TRUE(std::filesystem::is_empty(N(a)));
    ::setenv("TMPDIR", (folder + "/no-such-folder").c_str(), 1);
    std::u16string c = u"unchanged";
    EXPECT_NE(markwell::MakeTempFileName(c), 0);
    EXPECT_EQ(c, u"unchanged");
}

TEST(ErrorTexts, CodesGetTheSystemsTextOrAFallback) {
    struct Case {
        std::uint32_t code;
        std::u16string text;
    };
    // One case for each way to a text: a general code; a code whose low part 0x0210 less 0x200
    // gives the 16 shown; a system error, number 2, wrapped in 0x8007; and an unknown code,
    // printed as eight hex digits.
    const Case kCases[] = {
        {0x80004005u, u"Unspecified error"},
        {0x80040210u, u"IDispatch error #16"},
        {0x80070002u, u"The system cannot find the file specified."},
        {0x8123ABCDu, u"Unknown error 0x8123ABCD"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(markwell::ErrorText(static_cast<markwell::HResult>(c.code)), c.text) << std::hex << c.code;
}

} // namespace
