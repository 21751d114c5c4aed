// The element tree: the left pane of a document window. It shows the document, its elements and its
// document type as a tree, makes the selected item's node the document's current node, and adds, renames,
// deletes, cuts, copies, pastes and moves (by dragging) elements.
#pragma once

#include <memory>
#include <utility>

#include "compat/ui/Toolkit.h"
#include "markwell/Commands.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class ElementView : public DocView, public CommandTarget {
public:
    ElementView(compat::ui::Widget* parent, WorkSpaceDoc& doc, PageContext context);
    ~ElementView() override;

    compat::ui::TreeView* Tree() const { return tree_; }
    WorkSpaceDoc& Doc() const { return doc_; }

    void OnInitialUpdate();
    void OnUpdate(DocView* sender, int hint) override;
    bool OnCmdMsg(int id, CommandContext& ctx) override;

    // Inserts a node and its subtree (depth first, in document order) under `parent`.
    void InsertNode(const dom::Node& node, compat::ui::TreeItem parent);

    // The element view whose tree is `widget` or holds it; null when none.
    static ElementView* ForWidget(compat::ui::Widget* widget);
    // The element view and its item under a screen point (a drop's target); null and no item when none.
    static std::pair<ElementView*, compat::ui::TreeItem> Target(compat::ui::Point screen);

    // Dragging an element: begin, the mouse moving, the button released (screen points).
    void BeginDrag(compat::ui::TreeItem item);
    void DragMove(compat::ui::Point screen);
    void Drop(compat::ui::Point screen);
    // Whether a drop of the dragged item on `item` of `target` moves it.
    bool DropAllowed(const ElementView* target, compat::ui::TreeItem item) const;

private:
    void OnSelChanged(compat::ui::TreeItem item);
    void NewElement(bool child);
    void InsertNewChildren(compat::ui::TreeItem item, long before);
    void DeleteItem(compat::ui::TreeItem item);
    void ContextMenu(compat::ui::Point screen);

    WorkSpaceDoc& doc_;
    PageContext context_;
    compat::ui::TreeView* tree_;
    compat::ui::TreeItem dragged_ = compat::ui::kNoItem;
};

// Moves nodes of one document under the node `target` of another (or the same) document: copies go in
// first and the nodes leave their places only when every copy went in, so a refused drop loses nothing.
// Attributes are added to the target with a free name. Answers whether the move happened.
bool MoveNodes(WorkSpaceDoc& from, const std::vector<dom::Node>& nodes, const dom::Node& owner,
               WorkSpaceDoc& to, NodeKey targetKey);

} // namespace markwell
