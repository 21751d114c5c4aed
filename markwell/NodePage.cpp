/*
 * Shows the attributes and listed children of the document's current node as rows of a list, and
 * turns menu commands, label edits and drags on those rows into calls on the document. Refill
 * rebuilds the rows together with nodes_, and a row's item data is its node's index there, which
 * is how commands get from a selection back to DOM nodes. Changes go through the document or
 * directly to a node, after which the document is marked and its views are updated. During a drag
 * the shared dragging flag holds Refill back, so the selection survives until Drop reads it. Two
 * dialogs complete the page: one edits a node's name and value, the other shows its markup and
 * addresses.
 */
#include "markwell/NodePage.h"

#include <cstdio>

#include "compat/text/Text.h"
#include "markwell/Dialogs.h"
#include "markwell/ElementView.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;

namespace {
constexpr int kListId = 1009;

// Decides which children get a row. Child elements and entity references are left out; Refill adds
// attributes without asking here.
bool Listed(int type) {
    switch (type) {
    case dom::NODE_ATTRIBUTE:
    case dom::NODE_TEXT:
    case dom::NODE_CDATA_SECTION:
    case dom::NODE_ENTITY:
    case dom::NODE_PROCESSING_INSTRUCTION:
    case dom::NODE_COMMENT:
    case dom::NODE_NOTATION:
        return true;
    default:
        return false;
    }
}

// Other listed types such as text and comments have names fixed by the DOM, like #text, so their
// labels must not be edited.
bool Renamable(int type) {
    return type == dom::NODE_ATTRIBUTE || type == dom::NODE_PROCESSING_INSTRUCTION;
}

} // namespace

// The result is a position in the vector from NodeImages, so the two must be changed together.
// Elements and types without a case share image 0.
int NodeImage(int type) {
    switch (type) {
    case dom::NODE_ATTRIBUTE:
        return 2;
    case dom::NODE_TEXT:
        return 1;
    case dom::NODE_CDATA_SECTION:
        return 4;
    case dom::NODE_ENTITY_REFERENCE:
        return 7;
    case dom::NODE_PROCESSING_INSTRUCTION:
        return 5;
    case dom::NODE_COMMENT:
        return 3;
    case dom::NODE_DOCUMENT_TYPE:
        return 6;
    default:
        return 0;
    }
}

std::vector<std::string> NodeImages() {
    std::vector<std::string> images;
    // The order is what counts, not the numbers: an instruction has image 5 and so gets icon 139,
    // and a document type has image 6 and gets icon 138.
    for (int id : {133, 134, 135, 136, 137, 139, 138, 177})
        images.push_back(IconImage(id));
    return images;
}

NodePage::NodePage(ui::Panel* panel, WorkSpaceDoc* doc, PageContext context)
    : SheetPage(panel, doc, std::move(context)) {}

NodePage::~NodePage() = default;

// Builds the list over the whole client area, anchored on all four sides so that it follows the
// page's size, and ties its events to this page. The handlers capture `this`, so the page must
// outlive any event of the list.
void NodePage::OnInitDialog() {
    panel_->SetText(u"NodeWindow");
    ui::Toolkit& kit = panel_->Kit();
    const ui::Size s = panel_->ClientSize();
    list_ = kit.CreateListView(panel_, kListId, {0, 0, s.width, s.height}, true, false);
    list_->SetImages(NodeImages(), NodeImages());
    list_->InsertColumn(0, u"Name", 120, 0);
    list_->InsertColumn(1, u"Type", 120, 0);
    list_->InsertColumn(2, u"Value", 120, 0);
    anchors_.Add(list_, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    // The callback to the frame is optional and is tested before the page's menu is announced.
    list_->onSetFocus = [this] {
        if (context_.notifyFrame) context_.notifyFrame(kEditMenuNotify, kNodePageMenu);
    };
    list_->onDoubleClick = [this] { EditNode(); };
    list_->onContextMenu = [this](ui::Point p) { ContextMenu(p); };
    // Answering false stops the edit from opening, so a row without a node or with a fixed name
    // stays as it is.
    list_->onBeginLabelEdit = [this](int item) {
        dom::Node n = ItemNode(item);
        return n && Renamable(n.nodeType());
    };
    // No text means that the edit was given up, and nothing is touched. RenameNode lets the errors
    // of an attribute rename through, so they are caught here.
    list_->onEndLabelEdit = [this](int item, const std::optional<std::u16string>& text) {
        if (!text) return false;
        dom::Node n = ItemNode(item);
        try {
            if (n) doc_->RenameNode(n, *text);
        } catch (const dom::Error& e) {
            ShowComError(e, u"Unable to change node name.");
        }
        doc_->SetModifiedFlag(true);
        doc_->UpdateAllViews(nullptr, 0);
        return true;
    };
    list_->onBeginDrag = [this](int) { BeginDrag(); };
    list_->onMouseMove = [this](ui::Point p) { DragMove(p); };
    list_->onLeftUp = [this](ui::Point p) { Drop(p); };
}

void NodePage::Focus() {
    if (list_) list_->SetFocus();
}

// Goes through the item data and not the row number, because the two part ways once rows are
// deleted: after row 0 is gone, the new row 0 still carries index 1 and finds its own node. A row
// or index out of range gives an empty node.
dom::Node NodePage::ItemNode(int item) const {
    if (!list_ || item < 0 || item >= list_->ItemCount()) return dom::Node();
    const std::uintptr_t index = list_->ItemData(item);
    return index < nodes_.size() ? nodes_[index] : dom::Node();
}

// Walks from the top down, so the rows come in rising order, which CutSelected needs.
std::vector<int> NodePage::SelectedItems() const {
    std::vector<int> items;
    if (!list_) return items;
    for (int i = list_->NextSelected(-1); i >= 0; i = list_->NextSelected(i))
        items.push_back(i);
    return items;
}

// The list is rebuilt from the document on each call, so a change made elsewhere needs no separate
// notice to this page.
void NodePage::OnKickIdle() {
    Refill();
}

// Does nothing during a drag, since clearing the rows would lose the selection that Drop still has
// to read. Rows and nodes_ are cleared together because the rows hold indexes into it. Attributes
// come first, then the listed children; without a current node the list stays empty.
void NodePage::Refill() {
    if (!doc_ || !list_ || WorkSpaceDoc::Dragging()) return;
    list_->DeleteAllItems();
    nodes_.clear();
    try {
        dom::Node current = doc_->CurrentNode();
        if (!current) return;
        auto add = [&](const dom::Node& n) {
            const int type = n.nodeType();
            const int item = list_->InsertItem(list_->ItemCount(), n.nodeName(), NodeImage(type));
            list_->SetItemText(item, 1, NodeTypeNameOf(type));
            list_->SetItemText(item, 2, n.nodeValue().value_or(u""));
            // The size before push_back is the index the node is about to get: the third row
            // stores 2.
            list_->SetItemData(item, nodes_.size());
            nodes_.push_back(n);
        };
        dom::NamedNodeMap attributes = current.attributes();
        for (long i = 0; i < attributes.length(); ++i)
            add(attributes.item(i));
        dom::NodeList children = current.childNodes();
        for (long i = 0; i < children.length(); ++i)
            if (Listed(children.item(i).nodeType())) add(children.item(i));
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to list the nodes.");
    }
}

// Fresh holders come first, so this cut does not add to an earlier one. All nodes are cut before a
// row is deleted, and the rows then go from the bottom up: with rows 1 and 3 selected, deleting 1
// first would turn 3 into 2 and the wrong row would go.
void NodePage::CutSelected() {
    WorkSpaceDoc::CreateClipboardHolders();
    std::vector<int> items = SelectedItems();
    for (int item : items)
        doc_->CutOrCopyNode(true, ItemNode(item));
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        list_->DeleteItem(*it);
    doc_->UpdateAllViews(nullptr, 0);
}

void NodePage::CreateChild(int type, const std::u16string& name, const std::u16string& value,
                           bool markModified) {
    // An empty node means that nothing was added, so the document is neither marked nor redrawn.
    if (!doc_->CreateNode(doc_->CurrentKey(), type, name, value)) return;
    // Every change of the document is marked, so closing it asks to save.
    if (markModified) doc_->SetModifiedFlag(true);
    doc_->UpdateAllViews(nullptr, 0);
}

// Each command handled here gives Handle a condition for being enabled and the action to run. The
// answer false leaves the command to others. The selection is read once at the top, and the
// actions use that copy.
bool NodePage::OnCmdMsg(int id, CommandContext& ctx) {
    if (!list_) return false;
    const std::vector<int> selected = SelectedItems();
    dom::Node current;
    int currentType = 0;
    try {
        current = doc_->CurrentNode();
        currentType = current ? current.nodeType() : 0;
    } catch (const dom::Error&) {
    }
    // Without a current node, or when its type cannot be read, currentType stays 0 and this is
    // true, so the commands that depend on it remain enabled.
    const bool notDocument = !current || currentType != dom::NODE_DOCUMENT;
    if (const auto m = ListModeOf(id))
        return Handle(
            ctx, true, [&] { ApplyViewCommand(list_, id); }, list_->Mode() == *m);
    switch (id) {
    case cmd::kCopy:
        return Handle(ctx, !selected.empty(), [&] {
            WorkSpaceDoc::CreateClipboardHolders();
            for (int item : selected)
                doc_->CutOrCopyNode(false, ItemNode(item));
        });
    case cmd::kCut:
        return Handle(ctx, !selected.empty(), [&] { CutSelected(); });
    case cmd::kDelete:
        // Delete is a cut followed by fresh holders, so the removed nodes are not kept for a
        // paste.
        return Handle(ctx, !selected.empty(), [&] {
            CutSelected();
            WorkSpaceDoc::CreateClipboardHolders();
        });
    case cmd::kPaste:
        return Handle(ctx, WorkSpaceDoc::ClipboardHasContent(), [&] { doc_->PasteNodes(); });
    case cmd::kNewAttribute:
        return Handle(ctx, notDocument, [&] {
            dom::Node made = doc_->CreateNode(doc_->CurrentKey(), dom::NODE_ATTRIBUTE, u"attribute", u"");
            if (!made) return;
            // The name is read back from the new node because CreateAttribute may have numbered
            // it, for example "attribute0". The views are updated before the row is looked up by
            // that name.
            const std::u16string name = made.nodeName();
            doc_->SetModifiedFlag(true);
            doc_->UpdateAllViews(nullptr, 0);
            const int item = FindExactItem(list_, name);
            list_->EnsureVisible(item);
            list_->EditLabel(item);
        });
    case cmd::kNewCData:
        return Handle(ctx, notDocument, [&] { CreateChild(dom::NODE_CDATA_SECTION, u"", u"", true); });
    case cmd::kNewComment:
        return Handle(ctx, selected.empty(), [&] { CreateChild(dom::NODE_COMMENT, u"", u"", true); });
    case cmd::kNewText:
        return Handle(ctx, notDocument, [&] { CreateChild(dom::NODE_TEXT, u"", u"", true); });
    case cmd::kNewProcessingInstruction:
        return Handle(ctx, selected.empty(), [&] {
            CreateChild(dom::NODE_PROCESSING_INSTRUCTION, u"xml-stylesheet",
                        u"href=\"/style.xsl\" type=\"text/xsl\" title=\"default stylesheet\"", true);
        });
    case cmd::kRename: {
        const dom::Node first = selected.empty() ? dom::Node() : ItemNode(selected.front());
        // A query for the command's state needs only the condition, so its action is empty. When
        // run, the command counts as enabled, which lets the action explain an empty selection
        // with string 61446.
        if (ctx.update) return Handle(ctx, first && Renamable(first.nodeType()), [] {});
        return Handle(ctx, true, [&] {
            if (selected.empty()) {
                ShowStringMessage(61446, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
                return;
            }
            if (Renamable(first.nodeType())) list_->EditLabel(selected.front());
        });
    }
    case cmd::kEditNode:
        return Handle(ctx, true, [&] { EditNode(); });
    case cmd::kViewLineUp:
        // Lining up has a meaning only where items are placed freely, which is in the two icon
        // modes.
        return Handle(ctx, list_->Mode() == ui::ListMode::Icon || list_->Mode() == ui::ListMode::SmallIcon,
                      [&] { ApplyViewCommand(list_, id); });
    case cmd::kViewAutoArrange:
        return Handle(ctx, true, [&] { ApplyViewCommand(list_, id); });
    default:
        return false;
    }
}

// Uses the first popup of the page's menu, with the entry states asked from this page, and sends
// the chosen command back to it through RunCommand.
void NodePage::ContextMenu(ui::Point screen) {
    ui::MenuItem popup = LoadMenu(kNodePageMenu).popups.front();
    AddMenuImages(popup.items, {kNodeToolBar, kMainToolBar});
    RunCommand(*this, list_->Kit().PopupMenu(list_, popup, screen, UpdatesOf(*this)));
}

// Edits the first selected row only. The dialog works on copies of name and value, so cancelling
// returns before the node or the modified flag is touched.
void NodePage::EditNode() {
    if (!list_) return;
    const int item = list_->NextSelected(-1);
    if (item < 0) return;
    dom::Node node = ItemNode(item);
    if (!node) return;
    try {
        const int type = node.nodeType();
        std::u16string name = node.nodeName();
        // The dialog's edit keeps line feeds as they are, so nothing is added to the text.
        std::u16string value = node.text();
        if (!RunEditNodeDialog(panel_, name, value, NodeTypeNameOf(type), NodeImage(type))) return;
        switch (type) {
        case dom::NODE_ATTRIBUTE: {
            dom::Node current = doc_->CurrentNode();
            // Checked before any write, so the attribute of a document type keeps its old value
            // and name.
            if (current && current.nodeType() == dom::NODE_DOCUMENT_TYPE) {
                ShowParseError(0, {}, doc_->GetDom().parseError(), u"Editing DOCTYPE node not supported");
                return;
            }
            // The value must be set before the rename, because RenameNode copies it into a new
            // attribute and removes this one; a later write would reach only the removed node.
            node.setNodeValue(value);
            if (name != node.nodeName()) doc_->RenameNode(node, name);
            break;
        }
        case dom::NODE_TEXT:
            node.setText(value);
            break;
        case dom::NODE_PROCESSING_INSTRUCTION: {
            // An instruction's name cannot be changed in place. CreateNode adds the new one as the
            // last child, and replaceChild then moves it to the position of the old one.
            dom::Node made =
                doc_->CreateNode(doc_->CurrentKey(), dom::NODE_PROCESSING_INSTRUCTION, name, value);
            if (made) {
                dom::Node current = doc_->CurrentNode();
                try {
                    current.replaceChild(made, node);
                } catch (const dom::Error&) {
                    current.removeChild(made); // nothing stays behind when the old one cannot go
                    // Passed on so that the outer handler reports the failure.
                    throw;
                }
            }
            break;
        }
        default:
            node.setNodeValue(value);
            break;
        }
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to change the node.");
    }
    doc_->SetModifiedFlag(true);
    doc_->UpdateAllViews(nullptr, 0);
}

// ---- Dragging onto an element tree ----

void NodePage::BeginDrag() {
    // An empty selection starts no drag. The key of the source node is kept because the current
    // node may change while the pointer passes over trees. With the mouse captured, moves and the
    // release arrive here even outside the list.
    if (SelectedItems().empty()) return;
    dragKey_ = doc_->CurrentKey();
    dragging_ = true;
    WorkSpaceDoc::SetDragging(true);
    list_->CaptureMouse();
}

void NodePage::DragMove(ui::Point screen) {
    if (!dragging_) return;
    // Target gives the tree view under the pointer and the item there. The item is selected as the
    // pointer passes to show where a drop would go; without a view or an item the cursor says no.
    const auto [view, item] = ElementView::Target(screen);
    if (!view) {
        ui::Tk().SetCursor(ui::CursorShape::No);
        return;
    }
    view->Tree()->SetFocus();
    if (item != ui::kNoItem) {
        view->Tree()->SelectItem(item);
        view->Tree()->EnsureVisible(item);
    }
    ui::Tk().SetCursor(item == ui::kNoItem ? ui::CursorShape::No : ui::CursorShape::Arrow);
}

void NodePage::Drop(ui::Point screen) {
    if (!dragging_) return;
    // The drag state, capture and cursor are put back before the target is looked at, so a drop
    // outside any tree leaves nothing behind.
    dragging_ = false;
    list_->ReleaseMouse();
    WorkSpaceDoc::SetDragging(false);
    ui::Tk().SetCursor(ui::CursorShape::Arrow);
    const auto [view, item] = ElementView::Target(screen);
    if (!view || item == ui::kNoItem) return;
    // Selecting items during the drag may have moved the current node, so the source is made
    // current again before its nodes are taken.
    doc_->MakeCurrent(dragKey_);
    // The nodes are collected before the move, while the row indexes still match nodes_.
    std::vector<dom::Node> nodes;
    for (int i : SelectedItems())
        nodes.push_back(ItemNode(i));
    WorkSpaceDoc& target = view->Doc();
    // A tree item also serves as the key of its node. The child count before the move tells which
    // children are new: with 3 before and 2 dropped, those at 3 and 4 are inserted into the tree,
    // and the others are already there.
    const long before = target.GetNodeForKey(item) ? target.GetNodeForKey(item).childNodes().length() : 0;
    target.MakeCurrent(item);
    // A copy goes to the target first; the nodes leave this document only when it went in.
    if (MoveNodes(*doc_, nodes, doc_->GetNodeForKey(dragKey_), target, item)) {
        dom::NodeList children = target.GetNodeForKey(item).childNodes();
        for (long i = before; i < children.length(); ++i)
            view->InsertNode(children.item(i), item);
    }
    view->Tree()->EnsureVisible(item);
    view->Tree()->SelectItem(item);
    view->Tree()->SetFocus();
    doc_->UpdateAllViews(nullptr, 0);
}

// ---- Dialogs ----

bool RunEditNodeDialog(ui::Widget* owner, std::u16string& name, std::u16string& value,
                       const std::u16string& typeName, int image) {
    ui::Toolkit& kit = ui::Tk();
    // The layout is given in dialog units and converted to pixels, so it follows the dialog's
    // font.
    auto u = [&](ui::Rect r) { return kit.DialogUnitsToPixels(r); };
    const ui::Rect size = u({0, 0, 260, 172});
    ui::DialogWindow* d = kit.CreateDialog(owner, u"Edit Node", {size.Width(), size.Height()}, true);
    ui::ImageView* icon = kit.CreateImageView(d, 1006, u({7, 7, 27, 27}));
    // `image` is used unchecked as an index and must be a result of NodeImage, which is 0 to 7.
    icon->SetImage(NodeImages()[static_cast<std::size_t>(image)], 32);
    ui::TextEdit* type = kit.CreateTextEdit(d, 1005, u({35, 11, 253, 23}), {false, true});
    ui::Label* top = kit.CreateLabel(d, 1012, u"", u({7, 31, 253, 32}));
    kit.CreateLabel(d, -1, u"Name:", u({7, 39, 40, 49}));
    ui::TextEdit* nameEdit = kit.CreateTextEdit(d, 1000, u({45, 37, 253, 49}), {});
    ui::Label* bottom = kit.CreateLabel(d, 1013, u"", u({7, 55, 253, 56}));
    ui::TextEdit* valueEdit = kit.CreateTextEdit(d, 1001, u({7, 61, 253, 144}), {true, false, false, true});
    ui::Button* ok = kit.CreateButton(d, ui::IDOK, u"OK", u({149, 151, 199, 165}), true);
    ui::Button* cancel = kit.CreateButton(d, ui::IDCANCEL, u"Cancel", u({203, 151, 253, 165}), false);
    AnchorTable anchors;
    // Capturing by reference is allowed because the handler runs while RunModal keeps this
    // function, and so its locals, alive.
    d->onInit = [&] {
        type->SetText(typeName);
        nameEdit->SetText(name);
        valueEdit->SetText(value);
        anchors.Add(icon, kAnchorLeft);
        anchors.Add(type, kAnchorLeft);
        for (ui::Widget* w : std::initializer_list<ui::Widget*>{nameEdit, top, bottom})
            anchors.Add(w, kAnchorLeft | kAnchorRight);
        // Only the value field is tied to all four sides, so it alone takes up added height.
        anchors.Add(valueEdit, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
        anchors.Add(ok, kAnchorRight | kAnchorBottom);
        anchors.Add(cancel, kAnchorRight | kAnchorBottom);
        MakeResizable(d, anchors);
        valueEdit->SetFocus();
    };
    const bool accepted = d->RunModal() == ui::IDOK;
    // The texts are fetched before the window and its edits are destroyed, and the caller's
    // strings change only on OK.
    if (accepted) {
        name = nameEdit->GetText();
        value = valueEdit->GetText();
    }
    d->Destroy();
    return accepted;
}

// Everything is read from the node before the sheet is built, so a DOM failure ends in a message
// and no half-filled window appears.
void ShowNodePropertySheet(ui::Widget* owner, const dom::Node& node) {
    if (!node) return;
    std::u16string markup, nodeAddress, parentAddress;
    auto hex = [](const char* prefix, std::uintptr_t a) {
        char buf[40];
        // Pads to at least eight digits and never cuts: 0x1a2b with prefix "A: " gives "A:
        // 00001a2b". Sixteen digits with the prefix and the final zero take 20 characters, well
        // within the buffer.
        std::snprintf(buf, sizeof buf, "%s%08llx", prefix, static_cast<unsigned long long>(a));
        return compat::text::FromUtf8(buf);
    };
    try {
        markup = node.xml();
        nodeAddress = hex("A: ", node.Address());
        dom::Node parent = node.parentNode();
        // A node without a parent, such as the document or an attribute, shows its own address in
        // both fields, with the "A: " prefix.
        parentAddress = parent ? hex("B: ", parent.Address()) : nodeAddress;
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to read the node.");
        return;
    }
    PropertySheet sheet(owner, u"Properties", {250, 150});
    ui::Panel* source = sheet.AddPage(u"Source");
    ui::Panel* info = sheet.AddPage(u"Info");
    ui::TextEdit* text =
        sheet.Kit().CreateTextEdit(source, 1000, sheet.Units({7, 7, 243, 143}), {true, true});
    sheet.Kit().CreateLabel(info, -1, u"Node Address", sheet.Units({7, 10, 80, 20}));
    ui::TextEdit* a = sheet.Kit().CreateTextEdit(info, 1000, sheet.Units({85, 8, 243, 20}), {false, true});
    sheet.Kit().CreateLabel(info, -1, u"Parent Address", sheet.Units({7, 30, 80, 40}));
    ui::TextEdit* b = sheet.Kit().CreateTextEdit(info, 1001, sheet.Units({85, 28, 243, 40}), {false, true});
    text->SetText(markup);
    a->SetText(nodeAddress);
    b->SetText(parentAddress);
    sheet.Run();
}

} // namespace markwell
