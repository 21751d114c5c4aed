/*
 * Exercises the document's node operations: creating, renaming, deleting, cutting, copying and
 * pasting, and ends with the settings sheet. Nodes are addressed by numeric keys, and pasting goes
 * to the current one, so a test loads a text, binds keys to the nodes it needs, makes one current
 * and then compares the serialized root. The node clipboard belongs to the process and not to a
 * document, which is why it can carry nodes between documents and has to be emptied between tests.
 * Failures are checked by the message box they leave, or by its absence.
 */
#include "EditorFixture.h"
#include "tests/support/Budget.h"

namespace dom = compat::xmldom;
using markwell::WorkSpaceDoc;

namespace {

class NodeOps : public EditorTest {
protected:
    // Binds key 1 to the document and key 2 to its root element, and makes the root current. Tests
    // take keys from 3 up for other nodes. It has to run again for a new text, since the keys
    // refer to nodes of the loaded one.
    void Load(const std::u16string& text) {
        ASSERT_TRUE(doc.GetDom().loadXML(text));
        doc.SetNodeForKey(1, doc.GetDom());
        doc.SetNodeForKey(2, doc.GetDom().documentElement());
        doc.MakeCurrent(2);
    }
    std::u16string Root() { return doc.GetDom().documentElement().xml(); }
    WorkSpaceDoc doc;
};

TEST_F(NodeOps, AttributesTakeTheNextFreeNumberedName) {
    Load(u"<r id='a'/>");
    // The wanted name is taken, so a number is appended, starting from 0. The next request for id
    // finds id0 taken as well and gets id1.
    EXPECT_EQ(doc.CreateNode(2, dom::NODE_ATTRIBUTE, u"id", u"b").nodeName(), u"id0");
    EXPECT_EQ(doc.CreateNode(2, dom::NODE_ATTRIBUTE, u"id", u"c").nodeName(), u"id1");
    EXPECT_EQ(Root(), u"<r id=\"a\" id0=\"b\" id1=\"c\"/>");
}

TEST_F(NodeOps, EachTypeIsAppendedUnderItsParent) {
    Load(u"<r/>");
    // Cleared so that the two checks below can tell which kinds of node set it: the first four
    // leave it alone and the element sets it.
    doc.SetModifiedFlag(false);
    EXPECT_TRUE(doc.CreateNode(2, dom::NODE_TEXT, u"", u"t"));
    EXPECT_TRUE(doc.CreateNode(2, dom::NODE_COMMENT, u"", u"c"));
    EXPECT_TRUE(doc.CreateNode(2, dom::NODE_CDATA_SECTION, u"", u"d"));
    EXPECT_TRUE(doc.CreateNode(2, dom::NODE_PROCESSING_INSTRUCTION, u"pi", u""));
    EXPECT_FALSE(doc.IsModified()); // the callers of these mark the document
    EXPECT_TRUE(doc.CreateNode(2, dom::NODE_ELEMENT, u"e", u""));
    EXPECT_TRUE(doc.IsModified());
    // The instruction was created with empty data and carries a placeholder, attribute='empty', in
    // its place.
    EXPECT_EQ(Root(), u"<r>t<!--c--><![CDATA[d]]><?pi attribute='empty'?><e/></r>");
    EXPECT_TRUE(boxes().messageBoxes.empty());
}

TEST_F(NodeOps, FailuresAreReportedInTheirOwnWords) {
    Load(u"<r><!--c--></r>");
    // A comment can hold neither attributes nor children, which makes it a parent that has to be
    // refused.
    doc.SetNodeForKey(3, doc.GetDom().documentElement().firstChild());
    EXPECT_FALSE(doc.CreateNode(3, dom::NODE_ATTRIBUTE, u"a", u"v"));
    EXPECT_EQ(LastBox(), "This operation can not be performed on an attribute ");
    EXPECT_FALSE(doc.CreateNode(0, dom::NODE_ELEMENT, u"second", u""));
    EXPECT_EQ(LastBox().rfind("A general application error has occured. Error creating node \n\n", 0), 0u);
    EXPECT_FALSE(doc.CreateNode(9, dom::NODE_TEXT, u"", u"t")); // no parent
    EXPECT_EQ(LastBox().rfind("Unable to create text node.\n\n", 0), 0u);
    // XML does not allow two hyphens in a row inside a comment.
    EXPECT_FALSE(doc.CreateNode(2, dom::NODE_COMMENT, u"", u"a--b"));
    EXPECT_EQ(LastBox().rfind("Unable to create comment node.\n\n", 0), 0u);
    // The number of boxes is compared, because the last box would still show the earlier message
    // and could not prove that no new one appeared.
    const std::size_t shown = boxes().messageBoxes.size();
    EXPECT_FALSE(doc.CreateNode(2, dom::NODE_PROCESSING_INSTRUCTION, u"1bad", u"x"));
    EXPECT_EQ(boxes().messageBoxes.size(), shown); // not reported
    EXPECT_EQ(Root(), u"<r><!--c--></r>");
}

TEST_F(NodeOps, AnAttributeOfAnInstructionGoesIntoItsData) {
    Load(u"<r><?style href='a'?></r>");
    doc.SetNodeForKey(3, doc.GetDom().documentElement().firstChild());
    // An instruction has no attributes in the DOM, so the pair is appended to its data as text.
    // The value is put in apostrophes, so the one in it's has to be written as an entity.
    dom::Node pi = doc.CreateNode(3, dom::NODE_ATTRIBUTE, u"type", u"it's");
    ASSERT_TRUE(pi);
    EXPECT_EQ(Root(), u"<r><?style href='a' type='it&apos;s'?></r>");
    EXPECT_EQ(doc.GetDom().childNodes().length(), 1); // nothing was moved to the document
}

TEST_F(NodeOps, RenamingKeepsContentAndPlace) {
    // The default namespace is part of the check: if the renamed element lost it, the serialized
    // text would show an empty xmlns on it.
    Load(u"<r xmlns='urn:r'><old a='1' b='2'>x<k/>y</old><n/></r>");
    dom::Node old = doc.GetDom().documentElement().firstChild();
    doc.SetNodeForKey(3, old);
    doc.MakeCurrent(3);
    ASSERT_TRUE(doc.RenameNode(old, u"new"));
    EXPECT_EQ(Root(), u"<r xmlns=\"urn:r\"><new a=\"1\" b=\"2\">x<k/>y</new><n/></r>");
    // The node is read again through the document, which shows that the current node now is the
    // one with the new name and not the one it replaced.
    EXPECT_EQ(doc.CurrentNode().nodeName(), u"new");

    // Item 1 is the second attribute. Expecting c after a shows that a renamed attribute keeps its
    // content and its place.
    dom::Node b = doc.CurrentNode().attributes().item(1);
    ASSERT_TRUE(doc.RenameNode(b, u"c"));
    EXPECT_EQ(doc.CurrentNode().xml(), u"<new a=\"1\" c=\"2\">x<k/>y</new>");

    EXPECT_FALSE(doc.RenameNode(doc.CurrentNode(), u"bad name"));
    EXPECT_EQ(LastBox().rfind("Unable to change node name.\n\n", 0), 0u);
}

TEST_F(NodeOps, RenamingAnInstructionReplacesItWhereItIs) {
    Load(u"<r><?old d?><e/></r>");
    // The following element is there to show the place: an instruction appended at the end would
    // come after it.
    dom::Node pi = doc.GetDom().documentElement().firstChild();
    ASSERT_TRUE(doc.RenameNode(pi, u"renamed"));
    EXPECT_EQ(Root(), u"<r><?renamed d?><e/></r>");
    // A target that cannot be made changes nothing and adds nothing.
    EXPECT_FALSE(doc.RenameNode(doc.GetDom().documentElement().firstChild(), u"1x"));
    EXPECT_EQ(Root(), u"<r><?renamed d?><e/></r>");
}

TEST_F(NodeOps, DeleteAndTypeNames) {
    Load(u"<r><a/></r>");
    doc.SetNodeForKey(3, doc.GetDom().documentElement().firstChild());
    doc.SetModifiedFlag(false);
    // Deleting takes the node from the tree and also forgets its key, so a later lookup gives an
    // empty node and not a detached one.
    doc.DeleteNode(3);
    EXPECT_EQ(Root(), u"<r/>");
    EXPECT_FALSE(doc.GetNodeForKey(3));
    EXPECT_TRUE(doc.IsModified());
    struct Case {
        int type;
        const char16_t* name;
    };
    // 1 to 12 are the node types of the DOM. 42 is none of them and gets the name of an element,
    // the fallback.
    const Case kNames[] = {{1, u"XML_ELEMENT"},
                           {2, u"XML_ATTRIBUTE"},
                           {3, u"XML_TEXT"},
                           {4, u"XML_CDATA_SECTION"},
                           {5, u"XML_ENTITY_REFERENCE"},
                           {6, u"XML_ENTITY"},
                           {7, u"XML_PROC_INSTRUCTION"},
                           {8, u"XML_COMMENT"},
                           {9, u"XML_DOCUMENT"},
                           {10, u"XML_DOC_TYPE"},
                           {11, u"XML_DOCUMENT_FRAGMENT"},
                           {12, u"XML_NOTATION"},
                           {42, u"XML_ELEMENT"}};
    for (const Case& c : kNames)
        EXPECT_EQ(markwell::NodeTypeNameOf(c.type), c.name);
    EXPECT_EQ(doc.NodeTypeName(doc.GetDom()), u"XML_DOCUMENT");
}

// Adds nothing to NodeOps and gives the clipboard tests a suite name of their own.
class NodeClipboardTest : public NodeOps {};

TEST_F(NodeClipboardTest, CopiesAddUpUntilAPasteEmptiesThem) {
    Load(u"<r><a/><b/><t/></r>");
    dom::Node r = doc.GetDom().documentElement();
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.CutOrCopyNode(false, r.childNodes().item(0)));
    EXPECT_TRUE(doc.IsModified()); // copy marks the document too
    ASSERT_TRUE(doc.CutOrCopyNode(false, r.childNodes().item(1)));
    EXPECT_TRUE(WorkSpaceDoc::ClipboardHasContent());
    // The target is the empty element t, so what is pasted can be told from the originals beside
    // it.
    doc.SetNodeForKey(5, r.lastChild());
    doc.MakeCurrent(5);
    ASSERT_TRUE(doc.PasteNodes());
    EXPECT_FALSE(WorkSpaceDoc::ClipboardHasContent());
    EXPECT_EQ(Root(), u"<r><a/><b/><t><a/><b/></t></r>");
    // Pasting from the emptied clipboard still succeeds and adds nothing, so success does not mean
    // that something was inserted.
    ASSERT_TRUE(doc.PasteNodes());
    EXPECT_EQ(Root(), u"<r><a/><b/><t><a/><b/></t></r>");
}

TEST_F(NodeClipboardTest, CutAttributesComeBackUnderAFreeName) {
    Load(u"<r x='1'><e x='2'/></r>");
    dom::Node r = doc.GetDom().documentElement();
    // The attribute leaves r with the name x. Its new owner already has an x with the value 2, so
    // it arrives as x0 by the same numbering that CreateNode uses.
    ASSERT_TRUE(doc.CutOrCopyNode(true, r.attributes().item(0)));
    EXPECT_EQ(Root(), u"<r><e x=\"2\"/></r>");
    doc.SetNodeForKey(3, r.firstChild());
    doc.MakeCurrent(3);
    ASSERT_TRUE(doc.PasteNodes());
    EXPECT_EQ(Root(), u"<r><e x=\"2\" x0=\"1\"/></r>");
}

TEST_F(NodeClipboardTest, ACutNodeOutlivesItsDocument) {
    {
        // The source document is destroyed at the end of this block, before the paste, so the
        // clipboard has to keep the cut node alive by itself.
        WorkSpaceDoc source;
        ASSERT_TRUE(source.GetDom().loadXML(u"<s><moved k='v'>text</moved></s>"));
        ASSERT_TRUE(source.CutOrCopyNode(true, source.GetDom().documentElement().firstChild()));
        EXPECT_EQ(source.GetDom().documentElement().xml(), u"<s/>");
        WorkSpaceDoc other; // making and closing documents leaves the clipboard alone
        other.OnNewDocument();
    }
    Load(u"<r/>");
    ASSERT_TRUE(doc.PasteNodes());
    EXPECT_EQ(Root(), u"<r><moved k=\"v\">text</moved></r>");
}

TEST_F(NodeClipboardTest, ACopyIntoAnotherDocumentKeepsItsNamesAndCostsLittle) {
    // An element whose 2 x 10^4 children each name a namespace declared above it, copied in one document and
    // pasted in another: the names are declared on the copy, in time that grows with the nodes alone.
    std::string declarations, children;
    // For i = 7 this adds the declaration of p7 as urn:7 and the child p7:c. The declarations
    // stand on the outer element, the children in the inner one that is copied.
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        declarations += " xmlns:p" + n + "=\"urn:" + n + "\"";
        children += "<p" + n + ":c/>";
    }
    WorkSpaceDoc source;
    ASSERT_TRUE(source.GetDom().loadXML(U("<s" + declarations + "><e>" + children + "</e></s>")));
    Load(u"<r/>");
    // Both documents are loaded before this call, so the budget covers the copy, the paste and the
    // comparison, and not the parsing of the long text. The comparison also fixes the order of the
    // declarations.
    const std::string outcome = testsupport::RunWithin({0, 2}, [&] {
        if (!source.CutOrCopyNode(false, source.GetDom().documentElement().firstChild()) || !doc.PasteNodes())
            return false;
        return N(Root()) == "<r><e" + declarations + ">" + children + "</e></r>";
    });
    EXPECT_EQ(outcome, "ok");
}

TEST_F(NodeClipboardTest, SystemClipboardTextIsPastedAndTheClipboardAlwaysClosed) {
    Load(u"<r/>");
    struct Case {
        std::u16string text;
        bool result;
        std::u16string after;
    };
    // The cases build on one another in the same document, so an expected text contains what the
    // earlier ones pasted. A CLIPBOARD root is a mere wrapper: its children are inserted without
    // it. Text that does not parse leaves the tree as it was.
    const Case kCases[] = {
        {u"<item><child/></item>", true, u"<r><item><child/></item></r>"},
        {u"<CLIPBOARD><p/><q/></CLIPBOARD>", true, u"<r><item><child/></item><p/><q/></r>"},
        {u"<broken>", false, u"<r><item><child/></item><p/><q/></r>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(N(c.text));
        kit().clipboard.text = c.text;
        EXPECT_EQ(doc.PasteFromSystemClipboard(), c.result);
        EXPECT_EQ(Root(), c.after);
        EXPECT_FALSE(kit().clipboard.isOpen);
    }
    EXPECT_NE(LastBox().find("Failed to create DOM using text in clipboard."), std::string::npos);
    // Three openings and three closings for three cases, the failing one included.
    EXPECT_EQ(kit().clipboard.opens, 3);
    EXPECT_EQ(kit().clipboard.closes, 3);
    // No text at all, as opposed to text that does not parse.
    kit().clipboard.text.reset();
    EXPECT_FALSE(doc.PasteFromSystemClipboard());
}

TEST_F(NodeClipboardTest, ClipboardTextLoadsNoDtdWhateverTheSettings) {
    Write("secret.txt", "SECRET");
    // The setting is switched on, so it cannot be what keeps the external entity from being
    // loaded.
    markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kResolveExternals, 1);
    Load(u"<r/>");
    kit().clipboard.text = U("<!DOCTYPE a [<!ENTITY x SYSTEM \"" + folder + "/secret.txt\">]><a>&x;</a>");
    // The result is not checked, since the test allows a refusal as well as a paste. What counts
    // is that the file's content does not appear in the document.
    doc.PasteFromSystemClipboard();
    EXPECT_EQ(doc.GetDom().documentElement().text().find(u"SECRET"), std::u16string::npos);
}

TEST_F(NodeClipboardTest, NothingToCutShowsItsMessage) {
    doc.MakeCurrent(0);
    // Nothing was loaded here, so both the node to cut and the place to paste into are absent.
    EXPECT_FALSE(doc.CutOrCopyNode(true, dom::Node()));
    EXPECT_EQ(LastBox(), "pNode == NULL");
    EXPECT_FALSE(doc.PasteNodes());
    EXPECT_EQ(LastBox().rfind("Unable to paste items.\n\n", 0), 0u);
}

TEST_F(EditorTest, SettingsSheetWritesOnlyThePagesShown) {
    // 2 is a value that the check box could not have stored by being checked, so finding it
    // afterwards shows that the page not visited wrote nothing.
    markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kDisplayFullPath, 2);
    // First run: nothing stored, both parser boxes unchecked; OK without visiting Display.
    bool seenUnchecked = false;
    kit().dialogScripts.push_back([&](compat::ui::DialogWindow& d) {
        auto* validate = static_cast<compat::ui::CheckBox*>(d.FindChild(1027));
        seenUnchecked = !validate->IsChecked();
        validate->SetChecked(true);
        d.Press(compat::ui::IDOK);
    });
    markwell::RunSettingsDialog(nullptr);
    EXPECT_TRUE(seenUnchecked);
    EXPECT_EQ(kit().shownDialogs.back(), u"Settings");
    // The default -1 tells a value that was stored from one that was not. ResolveExternals
    // therefore has to be a stored 0: its page was shown, and its box was left unchecked.
    EXPECT_EQ(markwell::GetProfileInt(markwell::kSettingsSection, markwell::kValidateOnParse, -1), 1);
    EXPECT_EQ(markwell::GetProfileInt(markwell::kSettingsSection, markwell::kResolveExternals, -1), 0);
    EXPECT_EQ(markwell::GetProfileInt(markwell::kSettingsSection, markwell::kDisplayFullPath, -1), 2);

    // Visiting Display and checking its box stores 1; Cancel stores nothing.
    kit().dialogScripts.push_back([](compat::ui::DialogWindow& d) {
        auto* tabs = static_cast<compat::ui::Notebook*>(d.FindChild(0x3020));
        tabs->SetActivePage(1);
        // Both pages have a check box with the id 1027, so this one is looked up within its page.
        // The same search from the dialog gives the validation box, as in the other two scripts.
        static_cast<compat::ui::CheckBox*>(tabs->Page(1)->FindChild(1027))->SetChecked(true);
        d.Press(compat::ui::IDOK);
    });
    markwell::RunSettingsDialog(nullptr);
    EXPECT_EQ(markwell::GetProfileInt(markwell::kSettingsSection, markwell::kDisplayFullPath, -1), 1);
    kit().dialogScripts.push_back([](compat::ui::DialogWindow& d) {
        static_cast<compat::ui::CheckBox*>(d.FindChild(1027))->SetChecked(false);
        d.Press(compat::ui::IDCANCEL);
    });
    markwell::RunSettingsDialog(nullptr);
    // The first run stored 1 and the box was unchecked before Cancel, so a 0 here would mean that
    // the cancelled change had been written.
    EXPECT_EQ(markwell::GetProfileInt(markwell::kSettingsSection, markwell::kValidateOnParse, -1), 1);
}

} // namespace
