/*
 * Runs the editor without a screen and checks what a user would notice: tree items, menus, window
 * titles, message boxes and saved files. A test calls Start for a new or a named document, acts
 * through commands or widget callbacks, and reads the result back from the tree and the document.
 * Replies to message boxes, file dialogs and popups have to be queued before the step that asks
 * for them. Commands go by keyboard focus and selection, so the order of focusing, selecting and
 * commanding matters.
 */
#include <algorithm>

#include "AppFixture.h"
#include "markwell/FileBrowserBar.h"

namespace ui = compat::ui;
namespace mw = markwell;
namespace cmd = markwell::cmd;

namespace {

TEST_F(AppTest, StartsOnANewDocumentWithItsSplashAndEndsASecondInstanceQuietly) {
    Start();
    ASSERT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(Doc().Title(), u"new.xml");
    EXPECT_FALSE(Doc().IsModified()); // the tree's first update clears the mark of a new document
    EXPECT_EQ(Children(ui::kNoItem), (std::vector<std::u16string>{u"Document"}));
    EXPECT_EQ(Children(Tree()->RootItem()), (std::vector<std::u16string>{u"rootnode"}));
    EXPECT_NE(app->Frame()->FindMenu(mw::kEditCaption), -1); // the document menu is up

    ASSERT_NE(app->Splash(), nullptr);
    // Six ticks in 6000 ms make a tick one second long, so at 5999 ms the fifth has passed and the
    // splash must still be there. Posted work is run before each check so that a close that was
    // merely posted takes effect.
    kit().AdvanceTime(5999);
    kit().RunPosted();
    EXPECT_NE(app->Splash(), nullptr);
    kit().AdvanceTime(1);
    kit().RunPosted();
    EXPECT_EQ(app->Splash(), nullptr); // closed on the sixth tick

    // The first program is still running on the same runtime folder, so this one has to give up:
    // InitInstance returns false, and no message box may have appeared.
    mw::EditorApp second;
    EXPECT_FALSE(second.InitInstance({}));
    EXPECT_TRUE(boxes().messageBoxes.empty());
}

TEST_F(AppTest, TreeShowsElementsAndTheDocumentTypeOnly) {
    // Holds one of each kind of node the tree leaves out: XML declaration, comment, text, CDATA
    // section and processing instruction.
    Start(Write("d.xml",
                "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]><!--c--><r>text<a/><![CDATA[x]]>"
                "<?pi d?><b><c/></b></r>"));
    const ui::TreeItem document = Tree()->RootItem();
    EXPECT_EQ(Children(document), (std::vector<std::u16string>{u"<!DOCTYPE>", u"r"}));
    EXPECT_EQ(Tree()->ItemImage(Tree()->FirstChild(document)), 6);
    EXPECT_EQ(Children(Find(u"r")), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(Children(Find(u"b")), (std::vector<std::u16string>{u"c"}));

    // Selecting an item makes its node current and shows its path.
    Tree()->SelectItem(Find(u"c"));
    EXPECT_EQ(Doc().CurrentNode().nodeName(), u"c");
    EXPECT_EQ(Window()->Frame()->GetStatusBar()->PaneText(0), u"/r/b/c/");
}

TEST_F(AppTest, TreeCommandsFollowTheCurrentNode) {
    Start();
    // The tree needs the focus before State is asked. A command that nobody takes gives an empty
    // optional, and reading enabled through it would be undefined.
    Tree()->SetFocus();
    const ui::TreeItem document = Tree()->RootItem();
    Tree()->SelectItem(document);
    EXPECT_FALSE(State(cmd::kNewSibling)->enabled);
    EXPECT_FALSE(State(cmd::kNewChild)->enabled); // the document has its element
    EXPECT_FALSE(State(cmd::kCut)->enabled);
    Tree()->SelectItem(Find(u"rootnode"));
    EXPECT_FALSE(State(cmd::kNewSibling)->enabled); // its parent is the document
    EXPECT_TRUE(State(cmd::kNewChild)->enabled);
    EXPECT_FALSE(State(cmd::kPaste)->enabled);

    // The command inserts the element under a default name and opens its label for editing at
    // once; ending the edit with a text is what renames the node in the document.
    ASSERT_TRUE(Command(cmd::kNewChild));
    EXPECT_EQ(Root(), u"<rootnode><NewChild/></rootnode>");
    EXPECT_EQ(Tree()->EditingItem(), Find(u"NewChild"));
    Tree()->EndLabelEdit(u"renamed");
    EXPECT_EQ(Root(), u"<rootnode><renamed/></rootnode>");
    EXPECT_EQ(Tree()->ItemText(Tree()->Selection()), u"renamed");
    EXPECT_TRUE(Doc().IsModified());

    Command(cmd::kNewSibling);
    // Ending the edit without a text cancels the renaming, not the insertion, so the element stays
    // under its default name.
    Tree()->EndLabelEdit(std::nullopt);
    EXPECT_EQ(Root(), u"<rootnode><renamed/><NewSibling/></rootnode>");

    // Two copies, one paste: both nodes arrive, in the tree as in the document.
    Tree()->SelectItem(Find(u"renamed"));
    Command(cmd::kCopy);
    Tree()->SelectItem(Find(u"NewSibling"));
    Command(cmd::kCopy);
    EXPECT_TRUE(State(cmd::kPaste)->enabled);
    Tree()->SelectItem(Find(u"renamed"));
    // Paste adds the copies as children of the selected node, so "renamed" ends up holding a copy
    // of itself beside the copy of its sibling.
    Command(cmd::kPaste);
    EXPECT_EQ(Root(), u"<rootnode><renamed><renamed/><NewSibling/></renamed><NewSibling/></rootnode>");
    EXPECT_EQ(Children(Find(u"renamed")), (std::vector<std::u16string>{u"renamed", u"NewSibling"}));

    // A refused label keeps the old text.
    const ui::TreeItem sibling = Tree()->ChildItems(Find(u"rootnode"))[1];
    // Taken by position because Find goes depth first and would return the pasted copy inside
    // "renamed" instead of the original.
    Tree()->SelectItem(sibling);
    Tree()->EditLabel(sibling);
    // Blanks are not allowed in an XML name, so the document refuses this text and the label must
    // go back to the old one.
    Tree()->EndLabelEdit(u"not a name");
    EXPECT_EQ(Tree()->ItemText(Tree()->Selection()), u"NewSibling");

    Command(cmd::kDelete);
    EXPECT_EQ(Root(), u"<rootnode><renamed><renamed/><NewSibling/></renamed></rootnode>");
    // After the deletion the tree selects another item, and the document's current key has to
    // follow it, or the next command would act on a node that is gone.
    EXPECT_EQ(Doc().CurrentKey(), Tree()->Selection());
}

TEST_F(AppTest, PanesAndPagesTakeTheirCommandsAndSetTheEditMenu) {
    Start();
    Tree()->SetFocus();
    EXPECT_EQ(EditMenuIds().front(), cmd::kEditNode); // menu 175
    // The page has to be shown before its editor is used, since showing it is what initialises it.
    ShowPage(2);
    Window()->Form()->Source()->Editor()->Edit()->SetFocus();
    EXPECT_EQ(EditMenuIds().front(), cmd::kUndo); // menu 181
    EXPECT_TRUE(State(cmd::kFind)->enabled);      // the source page takes Find while the right pane is active
    Tree()->SetFocus();
    EXPECT_FALSE(State(cmd::kFind).has_value()); // the tree takes no Find
    // The menus for the tree and for the list start with the same command, so the first id alone
    // cannot tell them apart; that kViews is taken and enabled shows the list page is at work.
    ShowPage(0);
    EXPECT_EQ(EditMenuIds().front(), cmd::kEditNode); // the list's menu 172
    EXPECT_TRUE(State(cmd::kViews)->enabled);

    // Another document's window activated: the first one's deactivation puts menu 175 in place.
    app->RebuildEditMenu(mw::kSourceMenu);
    // With the source menu put in place beforehand, the check would fail if switching windows left
    // the Edit menu alone.
    app->NewDocument();
    EXPECT_EQ(app->EditMenu(), mw::kElementTreeMenu);
}

TEST_F(AppTest, ToolBarFileBrowserAndViewsDropDown) {
    Start();
    ui::ToolBar* bar = app->Frame()->GetToolBar();
    EXPECT_EQ(bar->Tools().size(), 17u);
    EXPECT_FALSE(app->Browser()->Pane()->IsShown());
    bar->onTool(cmd::kToggleFileBrowser);
    EXPECT_TRUE(app->Browser()->Pane()->IsShown());
    EXPECT_TRUE(bar->ToolChecked(cmd::kToggleFileBrowser));
    // The pane's own close button bypasses the tool, so the tool's checked state must be updated
    // on this way as well.
    app->Browser()->Pane()->onCloseButton();
    EXPECT_FALSE(app->Browser()->Pane()->IsShown());
    EXPECT_FALSE(bar->ToolChecked(cmd::kToggleFileBrowser));

    // The list gets the focus first so that the command picked from the popup reaches it. The pick
    // is queued before onDropDown, which asks for it straight away.
    Nodes()->Focus();
    kit().popupAnswers = {cmd::kViewList};
    bar->onDropDown(cmd::kViews);
    EXPECT_EQ(Nodes()->List()->Mode(), ui::ListMode::List);
}

TEST_F(AppTest, ClosingAModifiedDocumentAsksAndCanBeCancelled) {
    const std::string path = Write("c.xml", "<r/>");
    Start(path);
    Doc().GetDom().documentElement().setAttribute(u"a", u"1");
    // The attribute was set directly in the DOM and not through an editor command, so the test
    // marks the document as modified itself.
    Doc().SetModifiedFlag(true);
    boxes().answers.push_back({ui::IDCANCEL});
    // Cancel makes CloseDocument return false and leaves the document open, which is why the same
    // document can be closed again with Yes below.
    EXPECT_FALSE(app->CloseDocument(Doc()));
    EXPECT_EQ(LastBox(), "Save changes to " + path + "?");
    boxes().answers.push_back({ui::IDYES});
    EXPECT_TRUE(app->CloseDocument(Doc()));
    EXPECT_EQ(ReadFileBytes(path), "<r a=\"1\"/>\n");
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_EQ(app->Frame()->FindMenu(mw::kEditCaption), -1); // back to the default menu
    EXPECT_EQ(app->Recent().Items().front(), U(path));
}

TEST_F(AppTest, TheCloseCommandClosesOneDocumentFromTheFileMenuAndItsKeys) {
    const std::string path = Write("one.xml", "<one/>");
    Start(path);
    app->NewDocument();
    ASSERT_EQ(app->Documents().size(), 2u);
    // The File menu has it, and Ctrl+W and Ctrl+F4 are its keys.
    const auto& file = app->Frame()->Menus().popups.front().items;
    EXPECT_NE(
        std::find_if(file.begin(), file.end(), [](const ui::MenuItem& i) { return i.id == cmd::kClose; }),
        file.end());
    // The function key codes follow one another, so F1 + 3 is F4. The modifiers are compared
    // exactly, so a binding with Shift or Alt added does not count.
    for (const int key : {int('W'), ui::kKeyF1 + 3}) {
        const auto& keys = app->Frame()->Accelerators();
        EXPECT_NE(std::find_if(keys.begin(), keys.end(),
                               [&](const ui::Accelerator& a) {
                                   return a.ctrl && !a.shift && !a.alt && a.key == key &&
                                          a.command == cmd::kClose;
                               }),
                  keys.end())
            << key;
    }
    ASSERT_TRUE(State(cmd::kClose) && State(cmd::kClose)->enabled);
    // The new document is the active one and is unmodified, so it closes without a question and
    // the file opened first remains.
    ASSERT_TRUE(Command(cmd::kClose));
    ASSERT_EQ(app->Documents().size(), 1u);
    EXPECT_EQ(Doc().PathName(), U(path)); // the other document stays
    // A modified one asks first; Cancel keeps it.
    Doc().SetModifiedFlag(true);
    boxes().answers.push_back({ui::IDCANCEL});
    Command(cmd::kClose);
    EXPECT_EQ(LastBox(), "Save changes to " + path + "?");
    EXPECT_EQ(app->Documents().size(), 1u);
}

TEST_F(AppTest, RecentFilesHoldAbsolutePathsOfFilesNamedRelatively) {
    std::filesystem::create_directory(folder + "/sub");
    Write("sub/rel.xml", "<rel/>");
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder is changed just around Start, where the relative name has to be resolved.
    // A path kept in relative form would no longer lead to the file once the old folder is back.
    std::filesystem::current_path(folder);
    Start("sub/../sub/rel.xml");
    std::filesystem::current_path(before);
    const std::u16string absolute = U(folder + "/sub/rel.xml");
    // The name is made absolute and also tidied: sub/../sub/rel.xml becomes sub/rel.xml, so one
    // file does not get several entries under different spellings.
    EXPECT_EQ(Doc().PathName(), absolute);
    ASSERT_FALSE(app->Recent().Items().empty());
    EXPECT_EQ(app->Recent().Items().front(), absolute);
    // Reopened from the list in another working folder, it is the same file.
    app->CloseAll();
    ASSERT_TRUE(Command(cmd::kMru1));
    EXPECT_EQ(Doc().PathName(), absolute);
    EXPECT_EQ(app->Recent().Items().front(), absolute);
}

TEST_F(AppTest, SavingANewDocumentAsksForAName) {
    Start();
    const std::string path = folder + "/named.xml";
    // The answer has no extension, and the save adds .xml to it.
    kit().fileAnswers.push_back(U(folder + "/named"));
    ASSERT_TRUE(Command(cmd::kSave));
    EXPECT_EQ(kit().fileRequests.back().defaultName, u"new.xml");
    EXPECT_EQ(Doc().PathName(), U(path));
    EXPECT_EQ(ReadFileBytes(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<rootnode/>\n");
    EXPECT_EQ(Doc().Title(), u"named.xml");
}

TEST_F(AppTest, TheMainWindowTitleNamesTheActiveDocumentAndFollowsSaveAs) {
    const std::string path = Write("first.xml", "<first/>");
    Start(path);
    markwell::ChildFrame* first = Window();
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro - first.xml");
    app->NewDocument();
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro - new.xml");
    // Activating a window is enough to change the main title; the document itself is not touched.
    first->Frame()->Activate();
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro - first.xml");
    // Save As renames the document window and the main window at once; with the full-path setting on, both
    // show the new path.
    kit().fileAnswers.push_back(U(folder + "/second.xml"));
    ASSERT_TRUE(Command(cmd::kSaveAs));
    EXPECT_EQ(first->Frame()->GetText(), u"second.xml");
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro - second.xml");
    // Written while the program runs, and honoured by the next Save As without a restart.
    markwell::WriteProfileInt(markwell::kSettingsSection, markwell::kDisplayFullPath, 1);
    kit().fileAnswers.push_back(U(folder + "/third.xml"));
    ASSERT_TRUE(Command(cmd::kSaveAs));
    EXPECT_EQ(first->Frame()->GetText(), U(folder + "/third.xml"));
    EXPECT_EQ(app->Frame()->GetText(), U("MarkwellPro - " + folder + "/third.xml"));
    // Closing the active document names the one that comes to the front; without documents the program's name
    // stands alone.
    ASSERT_TRUE(Command(cmd::kClose));
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro - new.xml");
    // Returns true without asking, because neither saving nor creating a document leaves it marked
    // as modified.
    ASSERT_TRUE(app->CloseAll());
    EXPECT_EQ(app->Frame()->GetText(), u"MarkwellPro");
}

// Adds nothing to the fixture; it gives the drag tests a suite name of their own.
class DragTest : public AppTest {};

TEST_F(DragTest, ElementsMoveWithinAndBetweenDocuments) {
    Start(Write("a.xml", "<r><a><a1/></a><b/></r>"));
    mw::ElementView* view = Window()->Elements();
    // Plays the mouse's part in a drag. The widget under the cursor and the item hit are set
    // before DragMove and Drop, which look them up. The dragging state is static and shared by the
    // documents, so it must be cleared after a refused drop too.
    auto drag = [&](mw::ElementView* from, ui::TreeItem item, mw::ElementView* to, ui::TreeItem onto) {
        from->BeginDrag(item);
        EXPECT_TRUE(mw::WorkSpaceDoc::Dragging());
        kit().widgetAtCursor = to->Tree();
        to->Tree()->hitItem = onto;
        from->DragMove({});
        from->Drop({});
        EXPECT_FALSE(mw::WorkSpaceDoc::Dragging());
    };
    drag(view, Find(u"a"), view, Find(u"a1")); // into its own subtree
    EXPECT_EQ(LastBox(), "Cannot move element: The destination is a sub-element of the source element. ");
    EXPECT_EQ(Root(), u"<r><a><a1/></a><b/></r>");
    // The element is already a child of this target, so nothing changes, not even its place before
    // b.
    drag(view, Find(u"a"), view, Find(u"r")); // onto its parent
    EXPECT_EQ(Root(), u"<r><a><a1/></a><b/></r>");
    drag(view, Find(u"a"), view, Find(u"b"));
    EXPECT_EQ(Root(), u"<r><b><a><a1/></a></b></r>");
    EXPECT_EQ(Children(Find(u"b")), (std::vector<std::u16string>{u"a"}));

    // Into another document: it arrives there before it leaves here; the clipboard is left alone.
    Tree()->SelectItem(Find(u"a1"));
    Command(cmd::kCopy);
    mw::WorkSpaceDoc* first = &Doc();
    // Looked up before the second file is opened, because Find and Window work on the active
    // window and would search the other tree afterwards.
    const ui::TreeItem a = Find(u"a");
    app->OpenDocumentFile(U(Write("b.xml", "<t/>")));
    mw::ElementView* other = Window()->Elements();
    drag(view, a, other, other->Tree()->ChildItems(other->Tree()->RootItem())[0]);
    EXPECT_EQ(other->Doc().GetDom().documentElement().xml(), u"<t><a><a1/></a></t>");
    EXPECT_EQ(first->GetDom().documentElement().xml(), u"<r><b/></r>");
    EXPECT_TRUE(mw::WorkSpaceDoc::ClipboardHasContent());
}

TEST_F(AppTest, FileBrowserListsFoldersThenFilesAndOpensFiles) {
    std::filesystem::create_directories(folder + "/vol/sub/empty");
    Write("vol/doc.xml", "<v/>");
    Write("vol/sub/inner.xml", "<i/>");
    Start();
    mw::FileBrowserBar* bar = app->Browser();
    std::int64_t serial = 7;
    // The lambda reads the variable at the time of the call, so changing serial later on stands
    // for another medium in the drive.
    bar->volumeSerial = [&](const std::string&) { return serial; };
    bar->FillDrives({{folder + "/vol", compat::fs::VolumeKind::Removable}});
    ui::TreeView* tree = bar->Tree();
    const ui::TreeItem drive = tree->RootItem();
    EXPECT_EQ(tree->ChildItems(drive).size(), 1u); // a placeholder gives the expand button
    tree->Expand(drive);
    std::vector<std::u16string> names;
    for (ui::TreeItem c : tree->ChildItems(drive))
        names.push_back(tree->ItemText(c));
    // By name doc.xml would come first; folders are listed ahead of files whatever their names.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"sub", u"doc.xml"}));
    const ui::TreeItem file = tree->ChildItems(drive)[1];
    EXPECT_EQ(tree->ItemImage(file), mw::kFileImage);
    const ui::TreeItem sub = tree->ChildItems(drive)[0];
    // The items inside a folder are created when it is expanded, so this has to come before its
    // children are read.
    tree->Expand(sub);
    const ui::TreeItem empty = tree->ChildItems(sub)[0];
    EXPECT_EQ(tree->ItemText(empty), u"empty");
    EXPECT_EQ(tree->ChildItems(empty).size(), 1u); // an empty folder still shows an expand button

    // The double-click acts on the selected item, so the selection has to be made first.
    tree->SelectItem(file);
    tree->onDoubleClick();
    EXPECT_EQ(Doc().PathName(), U(folder + "/vol/doc.xml"));
    tree->SelectItem(sub);
    const std::size_t docs = app->Documents().size();
    tree->onDoubleClick(); // a folder only expands
    EXPECT_EQ(app->Documents().size(), docs);

    serial = 8; // another medium: the drive collapses to a placeholder
    // Expanding a folder compares the serial with the one seen before, 8 against 7. The drive's
    // items are then thrown away, so sub, file and empty must not be used after this line.
    tree->Expand(sub);
    EXPECT_EQ(tree->ChildItems(drive).size(), 1u);
    EXPECT_EQ(tree->ItemText(tree->ChildItems(drive)[0]), u"");
}

} // namespace
