/*
 * Shows a document's nodes as a tree and turns what the user does there into changes of the
 * document. Each item that stands for a node is its key in the document's node map, so the tree
 * and the map must change together. Selecting an item makes its node current; commands and
 * renaming act on that current node, after which the tree is patched in place. It is rebuilt as a
 * whole only when the source text has changed. Dragging uses a program-wide flag as well as each
 * view's dragged_ item, because a drop may land in another document's tree.
 */
#include "markwell/ElementView.h"

#include <algorithm>

#include "compat/ui/MessageBox.h"
#include "markwell/Messages.h"
#include "markwell/NodePage.h"
#include "markwell/Resources.h"
#include "markwell/SourcePrinter.h"

namespace markwell {
namespace ui = compat::ui;

namespace {

constexpr int kTreeId = 0xE900; // the first pane of the splitter
// Every living view is listed here, so that a drag can find the view under the mouse even when it
// belongs to another document.
std::vector<ElementView*>& Views() {
    static std::vector<ElementView*> views;
    return views;
}

std::vector<std::string> TreeImages() {
    std::vector<std::string> images;
    // An image's index is its id less 132: the tree uses 0 for the document, 1 for elements and 6,
    // icon 138, for the document type.
    for (int id = 132; id <= 139; ++id)
        images.push_back(IconImage(id));
    return images;
}

} // namespace

ElementView::ElementView(ui::Widget* parent, WorkSpaceDoc& doc, PageContext context)
    : doc_(doc), context_(std::move(context)) {
    ui::Toolkit& kit = parent->Kit();
    const ui::Size s = parent->ClientSize();
    tree_ = kit.CreateTreeView(parent, kTreeId, {0, 0, s.width, s.height}, true);
    tree_->DeleteAllItems();
    tree_->SetImages(TreeImages(), 16);
    tree_->onSelChanged = [this](ui::TreeItem item) { OnSelChanged(item); };
    // Decides by the current node rather than by the item it is given, so an item has to be
    // selected before its label is edited.
    tree_->onBeginLabelEdit = [this](ui::TreeItem) {
        try {
            const dom::Node n = doc_.CurrentNode();
            const int t = n ? n.nodeType() : 0;
            return t == dom::NODE_ELEMENT || t == dom::NODE_ATTRIBUTE ||
                   t == dom::NODE_PROCESSING_INSTRUCTION;
        } catch (const dom::Error&) {
            return false;
        }
    };
    tree_->onEndLabelEdit = [this](ui::TreeItem, const std::optional<std::u16string>& text) {
        // No text means that the edit was cancelled. False is also the answer when the document
        // refuses the new name.
        if (!text) return false;
        dom::Node n = doc_.CurrentNode();
        if (!n || !doc_.RenameNode(n, *text)) return false;
        doc_.SetModifiedFlag(true);
        doc_.UpdateAllViews(nullptr, 0);
        return true;
    };
    tree_->onContextMenu = [this](ui::Point screen) { ContextMenu(screen); };
    tree_->onSetFocus = [this] {
        // Asks the frame for the edit menu that belongs to the tree as soon as the tree has the
        // focus.
        if (context_.notifyFrame) context_.notifyFrame(kEditMenuNotify, kElementTreeMenu);
    };
    tree_->onBeginDrag = [this](ui::TreeItem item) { BeginDrag(item); };
    tree_->onMouseMove = [this](ui::Point p) { DragMove(p); };
    tree_->onLeftUp = [this](ui::Point p) { Drop(p); };
    Views().push_back(this);
    doc_.AddView(this);
}

ElementView::~ElementView() {
    // Undoes both registrations of the constructor; otherwise the document and ForWidget would
    // keep a pointer to a destroyed view.
    doc_.RemoveView(this);
    auto& v = Views();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

ElementView* ElementView::ForWidget(ui::Widget* widget) {
    for (ElementView* v : Views())
        if (widget && widget->IsDescendantOf(v->tree_)) return v;
    return nullptr;
}

void ElementView::OnInitialUpdate() {
    tree_->SetText(u"Element View");
    ui::Tk().SetCursor(ui::CursorShape::Wait);
    tree_->DeleteAllItems();
    InsertNode(doc_.GetDom(), ui::kNoItem);
    // Only a new, untouched document starts with its top item selected; an opened file starts
    // without that selection.
    if (doc_.PathName().empty() && !doc_.IsModified()) {
        const ui::TreeItem first = tree_->RootItem();
        tree_->EnsureVisible(first);
        tree_->SelectItem(first);
    }
    // Comes last, so that the document starts unmodified whatever the filling and selecting did to
    // the flag.
    doc_.SetModifiedFlag(false);
    ui::Tk().SetCursor(ui::CursorShape::Arrow);
}

// Walks the nodes in document order with its own stack, not by recursion, so deep nesting does not
// use up the call stack. For a root a with children b and c, a is inserted and b pushed; when b is
// visited its step moves on to c, and the step goes once no sibling is left. The stack therefore
// holds at most one step for each level.
void ElementView::InsertNode(const dom::Node& start, ui::TreeItem startParent) {
    // Only what shows, or has children that may show, is visited; the rest (texts, comments, the
    // like) is passed over by the walk itself, without a handle or a child list for it.
    constexpr std::uint32_t kVisited = 1u << dom::NODE_ELEMENT | 1u << dom::NODE_DOCUMENT_TYPE |
                                       1u << dom::NODE_ENTITY_REFERENCE | 1u << dom::NODE_ENTITY |
                                       1u << dom::NODE_DOCUMENT_FRAGMENT | 1u << dom::NODE_NOTATION;
    // Each step holds the next node to visit at its depth and the item its node goes under.
    struct Step {
        dom::Node node;
        ui::TreeItem parent;
    };
    std::vector<Step> stack{{start, startParent}};
    bool atStart = true; // the start's siblings are not part of the walk
    std::size_t inserted = 0;
    tree_->SetRedraw(false);
    while (!stack.empty()) {
        Step& top = stack.back();
        // Node and parent are copied out because the push below may move the stack's storage and
        // leave `top` dangling.
        const dom::Node node = top.node;
        const ui::TreeItem parent = top.parent;
        // Moves the step on to the next sibling before the children are pushed above it, so the
        // walk resumes there after the whole subtree.
        if (atStart || !(top.node = node.nextSiblingOfTypes(kVisited))) stack.pop_back();
        atStart = false;
        ui::TreeItem item = ui::kNoItem;
        switch (node.nodeType()) {
        case dom::NODE_DOCUMENT:
            item = tree_->InsertItem(ui::kNoItem, u"Document", 0, 0);
            break;
        case dom::NODE_ELEMENT:
            item = tree_->InsertItem(parent, node.nodeName(), 1, 1);
            break;
        case dom::NODE_DOCUMENT_TYPE:
            item = tree_->InsertItem(parent, u"<!DOCTYPE>", 6, 6);
            break;
        case dom::NODE_ENTITY_REFERENCE:
        case dom::NODE_ENTITY:
        case dom::NODE_DOCUMENT_FRAGMENT:
        case dom::NODE_NOTATION:
            break; // no item; the children go to the top level
        default:
            // The walk filters these out by itself, but the start node can still be one:
            // InsertNewChildren passes every new child, texts included.
            continue; // attributes, texts and the like are not shown, nor their children
        }
        // Without this entry, selecting the item later would find no node.
        if (item != ui::kNoItem) doc_.SetNodeForKey(item, node);
        if (dom::Node child = node.firstChildOfTypes(kVisited)) stack.push_back({std::move(child), item});
        // A large document keeps the windows serving their events while its tree is built.
        if (++inserted % 20000 == 0) ui::Tk().PumpEvents();
    }
    tree_->SetRedraw(true);
}

void ElementView::OnSelChanged(ui::TreeItem item) {
    // Done even during a drag, and before the update, because OnUpdate asks for the current node's
    // path when it has to rebuild the tree.
    doc_.MakeCurrent(item);
    // During a drag the selection only marks the place under the mouse; the pages are refreshed
    // once, at the end of Drop.
    if (WorkSpaceDoc::Dragging()) return;
    doc_.UpdateAllViews(nullptr, 0);
    try {
        if (context_.setStatus) context_.setStatus(doc_.CurrentNodePath());
    } catch (const dom::Error&) {
    }
}

// Rebuilds the tree after the source text was edited and leaves it alone at any other update.
void ElementView::OnUpdate(DocView*, int) {
    if (!doc_.SourceChanged()) return;
    // Cleared first, so that an update set off by the rebuilding below returns at once instead of
    // starting another.
    doc_.SetSourceChanged(0);
    std::u16string path;
    try {
        // The reload makes the old nodes and keys useless, so the place is remembered as a path.
        // If the path cannot be had, the document itself is selected.
        path = doc_.CurrentNodePath();
    } catch (const dom::Error&) {
        path = u"/";
    }
    doc_.ReloadFromSource();
    // The old keys must go before InsertNode enters the new ones.
    doc_.ClearNodeMap();
    tree_->DeleteAllItems();
    InsertNode(doc_.GetDom(), ui::kNoItem);
    // A path that no longer exists in the new text gives no key, and nothing is selected.
    if (const NodeKey key = doc_.FindNodeByPath(path)) {
        tree_->Expand(key);
        tree_->EnsureVisible(key);
        tree_->SelectItem(key);
    }
}

void ElementView::DeleteItem(ui::TreeItem item) {
    // The keys of the deleted items leave the node map with them.
    std::vector<ui::TreeItem> stack{item};
    while (!stack.empty()) {
        const ui::TreeItem i = stack.back();
        stack.pop_back();
        doc_.RemoveKey(i);
        // The children can be listed only while the item is still in the tree, which is why the
        // tree's own delete comes last.
        for (ui::TreeItem c : tree_->ChildItems(i))
            stack.push_back(c);
    }
    tree_->DeleteItem(item);
}

// Adds items for the children that were appended to a node after its child count was taken. With a
// count of 3 before and 5 now, the children at indexes 3 and 4 are inserted.
void ElementView::InsertNewChildren(ui::TreeItem item, long before) {
    dom::Node node = doc_.GetNodeForKey(item);
    if (!node) return;
    dom::NodeList children = node.childNodes();
    for (long i = std::max(0L, before); i < children.length(); ++i)
        InsertNode(children.item(i), item);
}

void ElementView::NewElement(bool child) {
    const ui::TreeItem current = doc_.CurrentKey();
    // A sibling is made as a child of the current item's parent, so both cases share the steps
    // below.
    const ui::TreeItem parentItem = child ? current : tree_->ParentItem(current);
    const std::u16string name = child ? u"NewChild" : u"NewSibling";
    const ui::TreeItem item = tree_->InsertItem(parentItem, name, 1, 1);
    dom::Node made = doc_.CreateNode(parentItem, dom::NODE_ELEMENT, name, u"");
    if (!made) {
        tree_->DeleteItem(item); // an item never stands for a node that was not made
        return;
    }
    doc_.SetNodeForKey(item, made);
    doc_.SetModifiedFlag(true);
    tree_->EnsureVisible(item);
    // The new item is selected before its label is opened, since the label handler looks at the
    // current node.
    tree_->SelectItem(item);
    tree_->EditLabel(item);
}

// Answers update queries and runs commands from the same conditions, worked out anew from the
// current node at each call. What it does not know goes to the print commands.
bool ElementView::OnCmdMsg(int id, CommandContext& ctx) {
    dom::Node current;
    int type = 0;
    try {
        current = doc_.CurrentNode();
        type = current ? current.nodeType() : 0;
    } catch (const dom::Error&) {
    }
    // The document node itself cannot be cut, copied, deleted or renamed.
    const bool notDocument = current && type != dom::NODE_DOCUMENT;
    switch (id) {
    case cmd::kCut:
        return Handle(ctx, notDocument, [&] {
            // The key is noted before the cut, while it still belongs to the node being removed.
            const ui::TreeItem item = doc_.CurrentKey();
            if (doc_.CutOrCopyNode(true, {})) DeleteItem(item);
        });
    case cmd::kCopy:
        return Handle(ctx, notDocument, [&] { doc_.CutOrCopyNode(false, {}); });
    case cmd::kPaste:
        return Handle(ctx, WorkSpaceDoc::ClipboardHasContent(), [&] {
            // The child count before the paste tells InsertNewChildren where the new nodes begin.
            const long before = current ? current.childNodes().length() : 0;
            const ui::TreeItem item = doc_.CurrentKey();
            if (doc_.PasteNodes()) InsertNewChildren(item, before);
            tree_->SetRedraw(true);
        });
    case cmd::kPasteFromClipboard:
        return Handle(ctx, true, [&] {
            const long before = current ? current.childNodes().length() : 0;
            const ui::TreeItem item = doc_.CurrentKey();
            if (doc_.PasteFromSystemClipboard()) {
                InsertNewChildren(item, before);
                tree_->Expand(item);
            }
        });
    case cmd::kNewChild: {
        // The document node takes a new child only while it has no root element, because XML
        // allows just one.
        bool enabled = notDocument;
        try {
            enabled = enabled || (current && type == dom::NODE_DOCUMENT && !doc_.GetDom().documentElement());
        } catch (const dom::Error&) {
        }
        return Handle(ctx, enabled, [&] { NewElement(true); });
    }
    case cmd::kNewSibling: {
        // Not offered beside the root element, which would give the document a second root.
        bool enabled = false;
        try {
            enabled =
                notDocument && current.parentNode() && current.parentNode().nodeType() != dom::NODE_DOCUMENT;
        } catch (const dom::Error&) {
        }
        return Handle(ctx, enabled, [&] { NewElement(false); });
    }
    case cmd::kDelete:
    case cmd::kDeleteKey:
        return Handle(ctx, notDocument, [&] {
            const ui::TreeItem item = doc_.CurrentKey();
            try {
                doc_.DeleteNode(0);
            } catch (const dom::Error& e) {
                ShowComError(e, u"Unable to delete node.");
                // The node is still there, so its item stays as well.
                return;
            }
            DeleteItem(item);
            // The deleted node was the current one; the current node now follows whatever the tree
            // has selected.
            doc_.MakeCurrent(tree_->Selection());
        });
    case cmd::kRename:
        return Handle(ctx, notDocument, [&] { tree_->EditLabel(tree_->Selection()); });
    case cmd::kProperties:
        return Handle(ctx, current.operator bool(), [&] { ShowNodePropertySheet(tree_, current); });
    default:
        return HandlePrintCommand(id, ctx, doc_, tree_);
    }
}

void ElementView::ContextMenu(ui::Point screen) {
    // Taking the focus also switches the Edit menu to the tree's.
    tree_->SetFocus();
    const ui::Point origin = tree_->ClientToScreen({0, 0});
    // The hit test wants tree coordinates: with the tree's corner at 100, 50 on the screen, a
    // click at 130, 90 becomes 30, 40. A click beside the items leaves the current node as it was.
    if (const ui::TreeItem item = tree_->HitTest({screen.x - origin.x, screen.y - origin.y});
        item != ui::kNoItem) {
        doc_.MakeCurrent(item);
        tree_->SelectItem(item);
    }
    const ui::MenuBarSpec menu = LoadMenu(kElementTreeMenu);
    ui::MenuItem popup = menu.popups.front();
    AddMenuImages(popup.items, {kNodeToolBar, kMainToolBar});
    // The menu asks OnCmdMsg for the state of its items, and the choice runs through the same
    // function; closing the menu without a choice gives 0, which RunCommand ignores.
    RunCommand(*this, ui::Tk().PopupMenu(tree_, popup, screen, UpdatesOf(*this)));
}

// ---- Dragging ----

std::pair<ElementView*, ui::TreeItem> ElementView::Target(ui::Point screen) {
    ui::Widget* under = ui::Tk().WidgetAt(screen);
    ElementView* view = ForWidget(under);
    if (!view) return {nullptr, ui::kNoItem};
    // The point is converted with the corner of the tree that was found, which need not be this
    // view's own.
    const ui::Point origin = view->tree_->ClientToScreen({0, 0});
    return {view, view->tree_->HitTest({screen.x - origin.x, screen.y - origin.y})};
}

void ElementView::BeginDrag(ui::TreeItem item) {
    if (item == ui::kNoItem) return;
    dragged_ = item;
    // The flag is shared by all documents, so a view the mouse passes over also holds back its
    // page updates.
    WorkSpaceDoc::SetDragging(true);
    // With the mouse captured, moves and the release come to this view even over another window.
    tree_->CaptureMouse();
}

// Only elements take a drop. Within the same document an item cannot go onto itself, its present
// parent or its own descendants, as a node cannot be moved into itself.
bool ElementView::DropAllowed(const ElementView* target, ui::TreeItem item) const {
    if (!target || item == ui::kNoItem || dragged_ == ui::kNoItem) return false;
    try {
        dom::Node node = target->doc_.GetNodeForKey(item);
        if (!node || node.nodeType() != dom::NODE_ELEMENT) return false;
    } catch (const dom::Error&) {
        return false;
    }
    // Items of two trees cannot be compared, so the checks below apply only to a drop in the
    // dragged item's own document.
    if (&target->doc_ != &doc_) return true;
    if (item == dragged_ || item == tree_->ParentItem(dragged_)) return false;
    for (ui::TreeItem p = item; p != ui::kNoItem; p = tree_->ParentItem(p))
        if (p == dragged_) return false;
    return true;
}

void ElementView::DragMove(ui::Point screen) {
    // The flag is also set while another view drags; dragged_ tells whether the drag began here.
    if (!WorkSpaceDoc::Dragging() || dragged_ == ui::kNoItem) return;
    auto [view, item] = Target(screen);
    if (view) {
        view->tree_->SetFocus();
        if (item != ui::kNoItem) {
            view->tree_->SelectItem(item);
            view->tree_->EnsureVisible(item);
        }
        ui::Tk().SetCursor(DropAllowed(view, item) ? ui::CursorShape::Arrow : ui::CursorShape::No);
    } else {
        ui::Tk().SetCursor(ui::CursorShape::No);
    }
}

void ElementView::Drop(ui::Point screen) {
    if (!WorkSpaceDoc::Dragging() || dragged_ == ui::kNoItem) return;
    tree_->ReleaseMouse();
    // Cleared before the target is selected, so that this selection refreshes the pages again.
    WorkSpaceDoc::SetDragging(false);
    ui::Tk().SetCursor(ui::CursorShape::Arrow);
    const ui::TreeItem dragged = dragged_;
    auto [view, item] = Target(screen);
    if (view && item != ui::kNoItem) view->tree_->SelectItem(item);
    const bool allowed = DropAllowed(view, item);
    // Reset only now, because DropAllowed reads it.
    dragged_ = ui::kNoItem;
    bool moved = false;
    if (allowed) {
        dom::Node node = doc_.GetNodeForKey(dragged);
        WorkSpaceDoc& target = view->doc_;
        // Counted before the move, which appends the node at the end of the target's children.
        const long before = target.GetNodeForKey(item).childNodes().length();
        target.MakeCurrent(item);
        if (node && MoveNodes(doc_, {node}, dom::Node(), target, item)) {
            DeleteItem(dragged);
            view->InsertNewChildren(item, before);
            moved = true;
        }
    } else if (view == this && item != ui::kNoItem) {
        bool inside = false;
        // Climbs from the drop target to the top. The message appears only for a drop on a
        // descendant of the dragged item, not for one on the item itself.
        for (ui::TreeItem p = item; p != ui::kNoItem; p = tree_->ParentItem(p))
            inside = inside || (p == dragged && p != item);
        if (inside) ShowStringMessage(61448, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
    }
    // After a refused or failed drop the selection goes back to the dragged item, since moving the
    // mouse had changed it.
    if (!moved && tree_->Exists(dragged)) {
        doc_.MakeCurrent(dragged);
        tree_->SelectItem(dragged);
        tree_->EnsureVisible(dragged);
        tree_->SetFocus();
    }
    doc_.UpdateAllViews(nullptr, 0);
}

// Moves nodes under a target, within a document or across two. Everything is copied before
// anything is removed, so a failure while copying leaves the source as it was. `owner` is the
// element that holds the attributes among the nodes; without attributes it may be empty, as in
// Drop.
bool MoveNodes(WorkSpaceDoc& from, const std::vector<dom::Node>& nodes, const dom::Node& owner,
               WorkSpaceDoc& to, NodeKey targetKey) {
    dom::Node target = to.GetNodeForKey(targetKey);
    if (!target || nodes.empty()) return false;
    std::vector<dom::Node> copies;
    try {
        for (const dom::Node& n : nodes) {
            // Attributes are not children, so they cannot be appended; the second loop handles
            // them.
            if (n.nodeType() == dom::NODE_ATTRIBUTE) continue;
            copies.push_back(target.appendChild(n.cloneNode(true)));
        }
    } catch (const dom::Error& e) {
        // Takes back the copies already appended, so that the target is not left with part of the
        // nodes.
        for (dom::Node& c : copies)
            if (c.parentNode()) c.parentNode().removeChild(c);
        ShowComError(e, u"Unable to paste items.");
        return false;
    }
    // The copies are in; now the nodes leave their places, attributes going over by name and value.
    try {
        for (const dom::Node& n : nodes) {
            if (n.nodeType() == dom::NODE_ATTRIBUTE) {
                // If the attribute cannot be made on the target, it stays with its owner.
                if (!to.CreateNode(targetKey, dom::NODE_ATTRIBUTE, n.nodeName(), n.nodeValue().value_or(u"")))
                    continue;
                dom::Node element = owner;
                element.removeAttributeNode(n);
            } else if (dom::Node parent = n.parentNode()) {
                parent.removeChild(n);
            }
        }
    } catch (const dom::Error& e) {
        // The copies are in place by now, so a failure here is reported but the move still counts
        // as done and both documents are marked modified.
        ShowComError(e, u"Unable to cut nodes.");
    }
    from.SetModifiedFlag(true);
    to.SetModifiedFlag(true);
    // Only a different target document is refreshed here; refreshing the source is left to the
    // caller, as Drop does at its end.
    if (&from != &to) to.UpdateAllViews(nullptr, 0);
    return true;
}

} // namespace markwell
