/*
 * Drives a running application through its commands and checks what the user would get: the XML of
 * the document, the rows and focus of the widgets, the message boxes and the print output. A test
 * writes an input file, starts the application on it, brings up a page, then selects, types or
 * issues a command. Answers to boxes and scripts for dialogs are queued beforehand, because they
 * are used up while the command runs. Line splitting and control anchoring are tested directly on
 * their classes at the end, without a document.
 */
#include <algorithm>

#include "AppFixture.h"
#include "markwell/Layout.h"
#include "markwell/SourcePrinter.h"

namespace ui = compat::ui;
namespace mw = markwell;
namespace cmd = markwell::cmd;

namespace {

class NodePageTest : public AppTest {
protected:
    // The order matters: the tree has items to find once the file is loaded, and selecting one
    // fills the node list that then takes the focus for the commands that follow.
    void Open(const std::string& text, const std::u16string& select) {
        Start(Write("n.xml", text));
        Tree()->SelectItem(Find(select));
        Nodes()->Focus();
    }
    std::vector<std::u16string> Column(int column) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < Nodes()->List()->ItemCount(); ++i)
            texts.push_back(Nodes()->List()->ItemText(i, column));
        return texts;
    }
    // Sets the state of each row, selected or not, so nothing stays selected from an earlier
    // command; an empty list clears the selection.
    void Select(std::initializer_list<int> items) {
        for (int i = 0; i < Nodes()->List()->ItemCount(); ++i)
            Nodes()->List()->SetSelected(i, std::find(items.begin(), items.end(), i) != items.end());
    }
};

TEST_F(NodePageTest, ListsAttributesThenNonElementChildren) {
    // The element holds two attributes and five children. Leaving out the element x gives 2 + 4 =
    // 6 rows, and b stays before a because rows follow the document's order, not the alphabet.
    Open("<?xml version='1.0'?><r b='2' a='1'>t<!--c--><x/><![CDATA[d]]><?p q?></r>", u"r");
    EXPECT_EQ(Column(0),
              (std::vector<std::u16string>{u"b", u"a", u"#text", u"#comment", u"#cdata-section", u"p"}));
    EXPECT_EQ(Column(1)[0], u"XML_ATTRIBUTE");
    EXPECT_EQ(Column(2), (std::vector<std::u16string>{u"2", u"1", u"t", u"c", u"d", u"q"}));
    EXPECT_EQ(Nodes()->List()->ItemImage(0), 2);
    EXPECT_EQ(Nodes()->List()->ItemImage(5), 5);

    // At the document node: its comments and instructions, and no attribute, CDATA or text commands.
    Tree()->SelectItem(Tree()->RootItem());
    Nodes()->Focus();
    // The XML declaration is listed as an instruction named xml; the root element r is left out
    // like other elements.
    EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"xml"}));
    EXPECT_FALSE(State(cmd::kNewAttribute)->enabled);
    EXPECT_FALSE(State(cmd::kNewText)->enabled);
    EXPECT_TRUE(State(cmd::kNewComment)->enabled);
}

TEST_F(NodePageTest, NewAttributeOpensItsLabelAndEveryAdditionMarksTheDocument) {
    // The name "attribute" is already taken here, so the new one has to get a number and becomes
    // attribute0.
    Open("<r attribute='x'/>", u"r");
    // The flag is cleared before the command, otherwise a flag left set earlier would pass the
    // check below.
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Command(cmd::kNewAttribute));
    EXPECT_EQ(Root(), u"<r attribute=\"x\" attribute0=\"\"/>");
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Nodes()->List()->EditingItem(), 1);
    // Ending the label edit renames the attribute in the document, keeping its place and its empty
    // value.
    Nodes()->List()->EndLabelEdit(u"named");
    EXPECT_EQ(Root(), u"<r attribute=\"x\" named=\"\"/>");

    Doc().SetModifiedFlag(false);
    // The new text leaves no trace in the XML compared below, so the modified flag is what shows
    // that the command did something.
    Command(cmd::kNewText);
    EXPECT_TRUE(Doc().IsModified());
    Command(cmd::kNewProcessingInstruction);
    EXPECT_EQ(Root(), u"<r attribute=\"x\" named=\"\"><?xml-stylesheet href=\"/style.xsl\" type=\"text/xsl\" "
                      u"title=\"default stylesheet\"?></r>");

    // With nothing selected there is no label to open, so Rename answers with a box.
    Select({});
    Command(cmd::kRename);
    EXPECT_EQ(LastBox(), "No item selected. ");
}

TEST_F(NodePageTest, NewAttributeEditsItsOwnLabelBesideANameDifferingInCase) {
    // XML names are case-sensitive, so both attributes may stand on one element. Looking up the
    // new row by name without regard to case would find row 0 and rename the user's own attribute
    // instead of row 1.
    Open("<r Attribute='x'/>", u"r");
    ASSERT_TRUE(Command(cmd::kNewAttribute));
    EXPECT_EQ(Nodes()->List()->EditingItem(), 1);
    Nodes()->List()->EndLabelEdit(u"named");
    EXPECT_EQ(Root(), u"<r Attribute=\"x\" named=\"\"/>");
}

TEST_F(NodePageTest, CopyCutAndDeleteTakeEverySelectedItemEvenAboveTheView) {
    Open("<r a='1' b='2' c='3'/>", u"r");
    Select({0, 2});
    // Rows 0 and 2 are selected while the view starts at row 1. A search for selected rows that
    // began at the top of the view would take c and miss a.
    Nodes()->List()->topIndex_ = 1; // the first selected item is scrolled out of view
    Command(cmd::kCut);
    EXPECT_EQ(Root(), u"<r b=\"2\"/>");
    // The paste needs an element as its target; the cut attributes are then added behind b in the
    // order they had.
    Tree()->SelectItem(Find(u"r"));
    Command(cmd::kPaste);
    EXPECT_EQ(Root(), u"<r b=\"2\" a=\"1\" c=\"3\"/>");
    Nodes()->Focus();
    // After the paste row 0 is b, so deleting it leaves the two pasted attributes.
    Select({0});
    Command(cmd::kDelete);
    EXPECT_EQ(Root(), u"<r a=\"1\" c=\"3\"/>");
}

TEST_F(NodePageTest, EditNodeKeepsLineFeedsAndReplacesInstructionsInPlace) {
    Open("<r>one\ntwo<?old d?><z/></r>", u"r");
    Select({0});
    std::u16string shown;
    // Queued before the command, since the dialog opens and closes within it. The text is copied
    // out to be checked afterwards, once the dialog is gone.
    kit().dialogScripts.push_back([&](ui::DialogWindow& d) {
        auto* value = static_cast<ui::TextEdit*>(d.FindChild(1001));
        shown = value->GetText();
        value->SetText(u"three\nfour");
        d.Press(ui::IDOK);
    });
    Command(cmd::kEditNode);
    EXPECT_EQ(shown, u"one\ntwo");
    EXPECT_EQ(Root(), u"<r>three\nfour<?old d?><z/></r>"); // no carriage return added

    // Row 1 is the instruction. The DOM does not let an instruction's target change, so a new name
    // takes a new node, which must land between the text and z rather than at the end.
    Select({1});
    kit().dialogScripts.push_back([](ui::DialogWindow& d) {
        static_cast<ui::TextEdit*>(d.FindChild(1000))->SetText(u"new");
        static_cast<ui::TextEdit*>(d.FindChild(1001))->SetText(u"e");
        d.Press(ui::IDOK);
    });
    // A double click opens the same dialog as the command does.
    Nodes()->List()->onDoubleClick();
    EXPECT_EQ(Root(), u"<r>three\nfour<?new e?><z/></r>");
    EXPECT_EQ(kit().shownDialogs.back(), u"Edit Node");
}

TEST_F(NodePageTest, DraggedItemsMoveOntoATreeElement) {
    Open("<r a='1'><!--c--><t/></r>", u"r");
    // One attribute and one comment, so the drop has to handle both kinds: the attribute is set on
    // t, the comment becomes its child, and both leave r.
    Select({0, 1});
    mw::NodePage* page = Nodes();
    page->BeginDrag();
    // The points passed below are empty; the widget under the cursor and the tree item hit are
    // given here instead, and must be in place before the drag moves.
    kit().widgetAtCursor = Tree();
    Tree()->hitItem = Find(u"t");
    page->DragMove({});
    page->Drop({});
    EXPECT_EQ(Root(), u"<r><t a=\"1\"><!--c--></t></r>");
}

class SourcePageTest : public AppTest {
protected:
    mw::EditPage* Source() { return Window()->Form()->Source(); }
    ui::TextEdit* Edit() { return Source()->Editor()->Edit(); }
    // The edit gets the focus at the end because the tests rely on it losing the focus later: that
    // is what carries the text into the document.
    void OpenSource(const std::string& text) {
        Start(Write("s.xml", text));
        ShowPage(2);
        Edit()->SetFocus();
    }
    // The user replaces the whole text and clicks into the tree.
    void TypeAndLeave(const std::u16string& text) {
        // A selection from 0 to -1 spans the whole text, so the typing replaces it.
        Edit()->SetSel(0, -1);
        Edit()->Type(text);
        Tree()->SetFocus();
    }
};

TEST_F(SourcePageTest, AnEditReachesTheDocumentWhenTheEditLosesTheFocus) {
    OpenSource("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><a/></r>");
    // The page shows the document written out again, which ends with a line feed that the file
    // lacked.
    EXPECT_EQ(Edit()->GetText(), u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><a/></r>\n");
    // Selected before the edit, so that there is a path to find again after the reload has
    // replaced the nodes.
    Tree()->SelectItem(Find(u"a"));
    Edit()->SetFocus();
    TypeAndLeave(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><a><b>\u00e9</b></a></r>");
    EXPECT_EQ(Root(), u"<r><a><b>\u00e9</b></a></r>");
    EXPECT_EQ(Tree()->ItemText(Tree()->Selection()), u"a"); // the same path is selected again
    EXPECT_TRUE(Doc().IsModified());                        // so closing asks
    // The declared encoding reached the saved file.
    ASSERT_TRUE(Command(cmd::kSave));
    // In ISO-8859-1 the letter is the single byte E9; a file saved as UTF-8 would hold C3 A9 and
    // fail here.
    EXPECT_NE(ReadFileBytes(folder + "/s.xml").find("<b>\xE9</b>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp")); // the temporary source file went
}

TEST_F(SourcePageTest, TextThatDoesNotParseStaysAsTypedAndTheDocumentStays) {
    OpenSource("<r/>");
    TypeAndLeave(u"<r><unclosed></r>");
    EXPECT_NE(LastBox().find("Error Loading/Parsing Document."), std::string::npos);
    EXPECT_EQ(Root(), u"<r/>");
    EXPECT_EQ(Edit()->GetText(), u"<r><unclosed></r>");
    EXPECT_TRUE(Edit()->Modified()); // carried over again when mended
    Edit()->SetFocus();
    TypeAndLeave(u"<r><closed/></r>");
    EXPECT_EQ(Root(), u"<r><closed/></r>");
}

TEST_F(SourcePageTest, ClosingAfterASourceEditAsks) {
    OpenSource("<r/>");
    Edit()->SetSel(0, -1);
    // The focus stays in the edit, so the text has not reached the document yet. Closing must take
    // it in first, or it would see an unmodified document and drop the edit without asking.
    Edit()->Type(u"<r2/>");
    boxes().answers.push_back({ui::IDNO});
    EXPECT_TRUE(app->CloseDocument(Doc()));
    EXPECT_EQ(LastBox(), "Save changes to " + folder + "/s.xml?");
}

TEST_F(SourcePageTest, CheckShowsTheDomErrorAndChangesNothing) {
    OpenSource("<r/>");
    Edit()->SetSel(0, -1);
    Edit()->Type(u"<r>\n<x></r>");
    Command(cmd::kCheckSource);
    EXPECT_EQ(LastBox().rfind("Document is not valid. \n\n DOM Error:\t ", 0), 0u);
    EXPECT_NE(LastBox().find("DOM Line:\t 2\n"), std::string::npos);
    EXPECT_EQ(Root(), u"<r/>");
    // Boxes are counted here because the last box would still be the one from the failed check.
    const std::size_t shown = boxes().messageBoxes.size();
    Edit()->SetSel(0, -1);
    Edit()->Type(u"<ok/>");
    Command(cmd::kCheckSource);
    EXPECT_EQ(boxes().messageBoxes.size(), shown); // a valid text shows nothing
}

TEST_F(SourcePageTest, FindAndReplace) {
    OpenSource("<r/>");
    // The matches regardless of case lie at 0-3, 4-7, 8-11 and 16-19; the positions below refer to
    // these.
    Edit()->SetText(u"abc ABC abc\nxyz abc");
    mw::SourceEdit* editor = Source()->Editor();
    // Nothing has been searched for yet, so there is nothing to repeat.
    EXPECT_FALSE(State(cmd::kFindNext)->enabled);
    Command(cmd::kReplace);
    ui::FindReplaceDialog* dialog = editor->Dialog();
    ASSERT_NE(dialog, nullptr);
    auto selected = [&] {
        int s, e;
        Edit()->GetSel(s, e);
        return std::make_pair(s, e);
    };
    dialog->findText = u"ABC";
    dialog->Act(ui::FindReplaceDialog::Action::FindNext);
    EXPECT_EQ(selected(), std::make_pair(0, 3)); // match case off
    dialog->matchCase = true;
    dialog->Act(ui::FindReplaceDialog::Action::FindNext);
    EXPECT_EQ(selected(), std::make_pair(4, 7));
    dialog->replaceText = u"[X]";
    dialog->Act(ui::FindReplaceDialog::Action::Replace); // the selection is the match: it is replaced
    EXPECT_EQ(Edit()->GetText(), u"abc [X] abc\nxyz abc");
    dialog->Act(ui::FindReplaceDialog::Action::Replace); // nothing more matches: nothing is replaced
    EXPECT_EQ(Edit()->GetText(), u"abc [X] abc\nxyz abc");
    EXPECT_EQ(LastBox(), "");

    // Up from the middle of a line finds the nearest earlier match on that line.
    dialog->matchCase = false;
    dialog->down = false;
    dialog->findText = u"abc";
    // The replacement [X] is as long as ABC, so the third match still lies at 8-11. From 11 upward
    // it is nearer than the one at 0.
    Edit()->SetSel(11, 11);
    dialog->Act(ui::FindReplaceDialog::Action::FindNext);
    EXPECT_EQ(selected(), std::make_pair(8, 11));

    // Replace all with a text that holds the search text ends.
    dialog->replaceText = u"abcabc";
    dialog->Act(ui::FindReplaceDialog::Action::ReplaceAll);
    EXPECT_EQ(Edit()->GetText(), u"abcabc [X] abcabc\nxyz abcabc");
    EXPECT_EQ(editor->Dialog(), nullptr);
    // The search text can also be set without the dialog, which Replace All has closed; a failed
    // search then names it in a box.
    editor->SetSearch(u"missing", false, true);
    Command(cmd::kFindNext);
    EXPECT_EQ(LastBox(), "cannot find \"missing\"");
}

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so comparing with a fixed list
    // needs the sort.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(AppTest, BrowsePageShowsAPrivateCopyBesideTheDocumentAndLeavesTheUsersBackupAlone) {
    const std::string path = Write("b.xml", "<r/>");
    Write("b.xml~", "the user's own backup\n"); // an editor's usual backup name
    Start(path);
    ShowPage(1);
    mw::BrowsePage* page = Window()->Form()->Browse();
    const std::string copy = N(page->Browser()->Location());
    // In the same folder, relative references in the copy lead to the same files as in the
    // document.
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(path).parent_path());
    EXPECT_EQ(std::filesystem::path(copy).filename().string().rfind(".b.xml~", 0), 0u) << copy; // hidden
    EXPECT_TRUE(page->Browser()->Silent());
    EXPECT_EQ(ReadFileBytes(copy), "<r/>\n");
    const int navigations = page->Browser()->Navigations();
    Tree()->SelectItem(Find(u"r")); // not modified: no new rendering
    EXPECT_EQ(page->Browser()->Navigations(), navigations);
    // An edit renders again, into the same copy.
    Doc().GetDom().documentElement().setAttribute(u"a", u"1");
    Doc().SetModifiedFlag(true);
    page->OnKickIdle();
    EXPECT_EQ(N(page->Browser()->Location()), copy);
    EXPECT_EQ(ReadFileBytes(copy), "<r a=\"1\"/>\n");
    boxes().answers.push_back({ui::IDNO});
    app->CloseDocument(Doc());
    EXPECT_EQ(ReadFileBytes(path + "~"), "the user's own backup\n");
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{"b.xml", "b.xml~", "run", "tmp"})); // the copy is gone
}

TEST_F(AppTest, PrintingCutsTheTextIntoNumberedLinesUnderAHeader) {
    std::string text = "<r>";
    // Makes 121 lines, enough for a second page, each numbered one holding a tab that must not
    // reach the printer.
    for (int i = 0; i < 120; ++i)
        text += "\n<line n=\"" + std::to_string(i) + "\">\tx</line>";
    text += "</r>";
    Start(Write("p.xml", text));
    ASSERT_TRUE(Command(cmd::kPrint));
    ASSERT_EQ(kit().printJobs.size(), 1u);
    const auto& job = kit().printJobs.back();
    ASSERT_GE(job.pages.size(), 2u);
    // Each operation is a string that starts with its kind: here the header is operation 1, the
    // rule 2, and the line numbered 00 is operation 4.
    const auto& first = job.pages[0].operations;
    // Header: the path, blanks and the page text ending at the line's width, then the rule.
    const std::string header = N(first[1]);
    EXPECT_EQ(header.rfind("text ", 0), 0u);
    EXPECT_NE(header.find("p.xml"), std::string::npos);
    EXPECT_EQ(header.substr(header.size() - 6), "Page 1");
    EXPECT_EQ(N(first[2]).rfind("line ", 0), 0u);
    EXPECT_NE(N(first[4]).find(" 00> "), std::string::npos);
    EXPECT_EQ(N(job.pages[1].operations[4]).find("00> ") != std::string::npos,
              true); // every page counts from 00
    for (const auto& page : job.pages)
        for (const auto& op : page.operations)
            EXPECT_EQ(op.find(u'\t'), std::u16string::npos);
}

TEST(PrintLines, LongLinesContinueAndPagesAreNeverEmptyOfLines) {
    // With a width of 3 the eight letters give pieces of 3, 3 and 2. The empty line still takes a
    // place of its own, while an empty text has no lines at all.
    mw::PrintLines lines(u"abcdefgh\n\nxy", u'\n', 3);
    std::vector<std::u16string> got;
    for (int i = 0; i < lines.Count(); ++i)
        got.push_back(lines.Line(i));
    EXPECT_EQ(got, (std::vector<std::u16string>{u"abc", u"def", u"gh", u"", u"xy"}));
    mw::PrintLines none(u"", u'\n', 0);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(AppTest, PrintingATinyPageStillEnds) {
    Start(Write("t.xml", "<r>some text</r>"));
    // A page this small leaves hardly any room under the header. If a page could take no line,
    // printing would never get to the end of the text.
    kit().printerWidth = 10;
    kit().printerHeight = 10;
    ASSERT_TRUE(Command(cmd::kPrint));
    EXPECT_GE(kit().printJobs.back().pageCount, 1);
}

TEST_F(EditorTest, AnchoredControlsFollowTheirEdges) {
    ui::Panel* parent = kit().CreatePanel(nullptr, 1, {0, 0, 200, 100});
    ui::Widget* still = kit().CreatePanel(parent, 2, {10, 10, 20, 20});
    ui::Widget* corner = kit().CreatePanel(parent, 3, {150, 70, 190, 90});
    ui::Widget* wide = kit().CreatePanel(parent, 4, {10, 30, 190, 40});
    ui::Widget* shown = kit().CreatePanel(parent, 5, {180, 10, 195, 20});
    mw::AnchorTable anchors;
    // The controls are added while the parent has its first size, as Reposition is later given the
    // parent alone and needs the original distances.
    anchors.Add(still, 0);
    anchors.Add(corner, mw::kAnchorRight | mw::kAnchorBottom);
    anchors.Add(wide, mw::kAnchorLeft | mw::kAnchorRight);
    anchors.Add(shown, mw::kAnchorRight | mw::kAnchorTop | mw::kAnchorShowInside);
    // The parent grows by 40 across and 20 down. An edge anchored right or bottom moves by that
    // much, so corner goes from 150 to 190 and from 70 to 90, while wide keeps its left edge and
    // stretches.
    parent->SetRect({0, 0, 240, 120});
    anchors.Reposition(parent);
    EXPECT_EQ(still->GetRect(), (ui::Rect{10, 10, 20, 20}));
    EXPECT_EQ(corner->GetRect(), (ui::Rect{190, 90, 230, 110}));
    EXPECT_EQ(wide->GetRect(), (ui::Rect{10, 30, 230, 40}));
    EXPECT_EQ(shown->GetRect(), (ui::Rect{220, 10, 235, 20}));
    // Keeping its distance to the right edge would put the control at 80-95, inside the new width
    // of 100. It hides all the same, because its place before the move, 220-235, is what counts.
    parent->SetRect({0, 0, 100, 120});
    anchors.Reposition(parent); // the control lay outside: it hides
    EXPECT_FALSE(shown->IsShown());
}

} // namespace
