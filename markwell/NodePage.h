// The "Nodes" page: the attributes and non-element children of the current node in a list, with commands to
// add, edit, rename, cut, copy, paste, delete and drag them; the Edit Node dialog; the node property sheet.
#pragma once

#include <vector>

#include "markwell/SheetPage.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class NodePage : public SheetPage {
public:
    NodePage(compat::ui::Panel* panel, WorkSpaceDoc* doc, PageContext context);
    ~NodePage() override;

    compat::ui::ListView* List() const { return list_; }
    void OnKickIdle() override;
    void Focus() override;
    bool OnCmdMsg(int id, CommandContext& ctx) override;

    // The node an item shows.
    dom::Node ItemNode(int item) const;
    // The selected items, all of them, in list order.
    std::vector<int> SelectedItems() const;

    void EditNode();
    void BeginDrag();
    void DragMove(compat::ui::Point screen);
    void Drop(compat::ui::Point screen);

private:
    void OnInitDialog() override;
    void Refill();
    void CutSelected();
    void ContextMenu(compat::ui::Point screen);
    void CreateChild(int type, const std::u16string& name, const std::u16string& value, bool markModified);

    compat::ui::ListView* list_ = nullptr;
    std::vector<dom::Node> nodes_; // item data indexes into it
    NodeKey dragKey_ = 0;
    bool dragging_ = false;
};

// The image of a node type in the node page's lists (icons 133 to 139 and 177 by index).
int NodeImage(int type);
// The node page's image lists: the pictures of icons 133, 134, 135, 136, 137, 139, 138, 177.
std::vector<std::string> NodeImages();

// The Edit Node dialog over the page's node; true after OK.
bool RunEditNodeDialog(compat::ui::Widget* owner, std::u16string& name, std::u16string& value,
                       const std::u16string& typeName, int image);

// The "Properties" sheet of a node: its markup and the addresses of the node and its parent.
void ShowNodePropertySheet(compat::ui::Widget* owner, const dom::Node& node);

} // namespace markwell
