/*
 * Keeps the state of user-interface widgets in memory and raises the program's callbacks when
 * calls change it, with no native window involved. Widgets form a tree of parent pointers and
 * owned children: coordinates and descent are worked out by walking up, while searches and
 * destruction go down. Focus, mouse capture, the clipboard and final removal go through the shared
 * Toolkit. Text editing funnels user changes through one replace routine that keeps the undo step,
 * selection and change event in agreement. The tree view stores its items in fixed blocks
 * addressed by numeric handle, and the list, combo box and notebook use vectors addressed by
 * index. Where a callback reports a change, the new state is generally stored first, so that a
 * handler reading the widget sees it.
 */
#include "compat/ui/Widgets.h"

#include <algorithm>

#include "compat/ui/Toolkit.h"

namespace compat::ui {

// ---- Widget ----

Widget::Widget(Toolkit& toolkit, Widget* parent, int id) : toolkit_(toolkit), parent_(parent), id_(id) {}

Widget::~Widget() {
    *alive_ = false;
    // Destroys the children before this widget reports itself gone. Left to the member's own
    // destruction, they would go only after the Forget call below.
    children_.clear();
    toolkit_.Forget(this);
}

// Returns a separate list of non-owning pointers to the direct children only, so the caller can
// walk it while children are added.
std::vector<Widget*> Widget::Children() const {
    std::vector<Widget*> r;
    for (const auto& c : children_)
        r.push_back(c.get());
    return r;
}

Widget* Widget::FindChild(int id) const {
    // A child's whole subtree is searched before its next sibling, so with a duplicate id a
    // grandchild under the first child wins over the second child. The widget itself is not
    // tested.
    for (const auto& c : children_) {
        if (c->Id() == id) return c.get();
        if (Widget* w = c->FindChild(id)) return w;
    }
    return nullptr;
}

// A widget counts as its own descendant, which Splitter::ActiveColumn needs when a pane itself has
// the focus. A null ancestor gives false, since the walk ends before null is compared.
bool Widget::IsDescendantOf(const Widget* ancestor) const {
    for (const Widget* w = this; w; w = w->parent_)
        if (w == ancestor) return true;
    return false;
}

void Widget::Show(bool show) {
    shown_ = show;
}

void Widget::Enable(bool enable) {
    enabled_ = enable;
}

void Widget::SetFocus() {
    TakeFocusHeadless();
}

void Widget::TakeFocusHeadless() {
    toolkit_.FocusChanged(this);
}

bool Widget::HasFocus() const {
    return toolkit_.Focus() == this;
}

void Widget::SetRect(const Rect& rect) {
    // Compared before rect_ is overwritten. A pure move raises nothing, and onSize runs after the
    // store, so its handler reads the new size.
    const bool resized = rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
    rect_ = rect;
    if (resized && onSize) onSize();
}

Size Widget::ClientSize() const {
    const Rect r = GetRect();
    return {r.Width(), r.Height()};
}

Point Widget::ClientToScreen(Point p) const {
    // Adds up the offsets as far as the top-level window, whose rectangle is already in screen
    // coordinates. For a control at (10,5) in a panel at (0,24) in a frame at (100,200), the point
    // (1,1) becomes (111,230).
    for (const Widget* w = this; w; w = w->parent_) {
        const Rect r = w->GetRect();
        p.x += r.left;
        p.y += r.top;
    }
    return p;
}

void Widget::CaptureMouse() {
    toolkit_.SetCapture(this);
}

void Widget::ReleaseMouse() {
    // Only the current holder may let go; otherwise a late release would take the capture from
    // another widget.
    if (toolkit_.Capture() == this) toolkit_.SetCapture(nullptr);
}

void Widget::Destroy() {
    // The subtree hears no more of its native windows while they go.
    std::vector<Widget*> stack{this};
    // Marks the whole subtree before anything native is torn down, using an explicit stack instead
    // of recursion. Handlers that kept a copy of the shared flag can still read it after the
    // widget is gone.
    while (!stack.empty()) {
        Widget* w = stack.back();
        stack.pop_back();
        *w->alive_ = false;
        for (const auto& c : w->children_)
            stack.push_back(c.get());
    }
    DestroyNative();
    // Has to stay last, because no member may be touched once the widget is removed.
    toolkit_.Remove(this);
}

// ---- TextEdit ----

void TextEdit::SetText(const std::u16string& text) {
    // A limit of 0 or less means none; with a limit of 5, "abcdefg" is stored as "abcde". The base
    // version is called by name because a plain SetText would call this override again.
    Widget::SetText(limit_ > 0 && static_cast<int>(text.size()) > limit_ ? text.substr(0, limit_) : text);
    // Text set by the program is a fresh start: caret at the front, unmodified, nothing to undo,
    // and no onChange.
    selStart_ = selEnd_ = 0;
    modified_ = false;
    undo_.reset();
}

void TextEdit::GetSel(int& start, int& end) const {
    start = selStart_;
    end = selEnd_;
}

// Keeps 0 <= selStart_ <= selEnd_ <= length, which ReplaceSel and Copy rely on for their offsets.
// In a text of 10 units, (0,-1) selects 0 to 10, (7,3) becomes 3 to 7, and (20,5) becomes 5 to 10.
void TextEdit::SetSel(int start, int end) {
    const int n = TextLength();
    if (start < 0) { // the platform's "remove the selection"
        // The caret stays where the selection ended; the end argument is ignored.
        selStart_ = selEnd_ = std::clamp(selEnd_, 0, n);
        return;
    }
    if (end < 0 || end > n) end = n;
    start = std::min(start, n);
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
}

void TextEdit::ReplaceSel(const std::u16string& text) {
    std::u16string all = GetText();
    // Taken before the text changes, and it overwrites the earlier step, so only the latest
    // replacement can be undone.
    undo_ = UndoState{all, selStart_, selEnd_};
    all.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selEnd_ - selStart_), text);
    Widget::SetText(all);
    // The caret lands after the inserted text. Replacing 1 to 3 of "hello" with "a" gives "halo"
    // and the caret at 1 + 1 = 2.
    selStart_ = selEnd_ = selStart_ + static_cast<int>(text.size());
    modified_ = true;
    if (onChange) onChange();
}

void TextEdit::Type(const std::u16string& text) {
    ReplaceSel(text);
}

int TextEdit::LineCount() const {
    const std::u16string t = GetText();
    // Lines are separated by breaks, not ended by them: an empty text has one line and "a\n" has
    // two.
    return 1 + static_cast<int>(std::count(t.begin(), t.end(), u'\n'));
}

int TextEdit::LineFromChar(int position) const {
    const std::u16string t = GetText();
    if (position < 0) position = selStart_;
    position = std::min(position, static_cast<int>(t.size()));
    return static_cast<int>(std::count(t.begin(), t.begin() + position, u'\n'));
}

int TextEdit::LineIndex(int line) const {
    if (line < 0) line = LineFromChar(-1);
    const std::u16string t = GetText();
    std::size_t pos = 0;
    for (int l = 0; l < line; ++l) {
        pos = t.find(u'\n', pos);
        if (pos == std::u16string::npos) return -1;
        ++pos;
    }
    return static_cast<int>(pos);
}

std::u16string TextEdit::Line(int line) const {
    // A negative line means the caret's line, as in LineIndex. The result leaves out the break,
    // and a line past the last one gives an empty string.
    const int start = LineIndex(line);
    if (start < 0) return {};
    const std::u16string t = GetText();
    const std::size_t end = t.find(u'\n', static_cast<std::size_t>(start));
    return t.substr(static_cast<std::size_t>(start),
                    end == std::u16string::npos ? std::u16string::npos : end - start);
}

void TextEdit::Undo() {
    if (!undo_) return;
    // Copied out first because the next line overwrites undo_ with the present state. The two
    // states trade places, so a second Undo brings the change back.
    UndoState previous = *undo_;
    undo_ = UndoState{GetText(), selStart_, selEnd_};
    Widget::SetText(previous.text);
    selStart_ = previous.start;
    selEnd_ = previous.end;
    modified_ = true;
    if (onChange) onChange();
}

void TextEdit::Copy() {
    // With nothing selected the clipboard keeps what it held.
    if (selStart_ == selEnd_) return;
    Clipboard& clipboard = Kit().SystemClipboard();
    ClipboardLock lock(clipboard);
    if (lock.IsOpen()) clipboard.SetText(GetText().substr(selStart_, selEnd_ - selStart_));
}

void TextEdit::Cut() {
    if (selStart_ == selEnd_ || Style().readOnly) return;
    // Copying must come first, since Clear removes the selected text. Clear goes through
    // ReplaceSel, so a cut can be undone in one step.
    Copy();
    Clear();
}

void TextEdit::Paste() {
    if (Style().readOnly) return;
    Clipboard& clipboard = Kit().SystemClipboard();
    // The text is carried out of the inner block so that the clipboard lock ends before ReplaceSel
    // raises onChange, whose handler may want the clipboard itself.
    std::optional<std::u16string> text;
    {
        ClipboardLock lock(clipboard);
        if (lock.IsOpen()) text = clipboard.GetText();
    }
    if (text) ReplaceSel(*text);
}

void TextEdit::Clear() {
    // An empty selection is left alone; otherwise ReplaceSel would spend the undo step and report
    // a change that did not happen.
    if (selStart_ != selEnd_ && !Style().readOnly) ReplaceSel(u"");
}

// ---- ComboBox ----

void DrawingArea::SetPicture(int width, int height, const std::uint32_t* pixels) {
    // Negative sizes count as 0. Whatever is passed, picture_ ends up with exactly width times
    // height pixels, all zero when there is no source.
    pictureWidth_ = std::max(width, 0);
    pictureHeight_ = std::max(height, 0);
    // Both factors are widened before multiplying, because a product such as 50000 x 50000 does
    // not fit in an int.
    const std::size_t n = static_cast<std::size_t>(pictureWidth_) * static_cast<std::size_t>(pictureHeight_);
    if (pixels)
        picture_.assign(pixels, pixels + n);
    else
        picture_.assign(n, 0);
}

int ComboBox::InsertItem(int index, const std::u16string& text, int indent) {
    // An index out of range appends; the return value tells the caller where the item went.
    if (index < 0 || index > Count()) index = Count();
    items_.insert(items_.begin() + index, Item{text, indent});
    // Keeps the same item selected: with item 2 selected, an insertion at 2 moves the selection to
    // 3. No selection (-1) is never shifted, as index is at least 0 here.
    if (selection_ >= index) ++selection_;
    return index;
}

void ComboBox::DeleteItem(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    // Deleting the selected item leaves none selected. Deleting an earlier one shifts the index,
    // so selection 3 becomes 2 when item 1 goes.
    if (selection_ == index)
        selection_ = -1;
    else if (selection_ > index)
        --selection_;
}

std::u16string ComboBox::ItemText(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].text : std::u16string();
}

void ComboBox::SetSelection(int index) {
    // An index out of range clears the selection but leaves the box's text as it was.
    selection_ = index >= 0 && index < Count() ? index : -1;
    if (selection_ >= 0) SetText(items_[static_cast<std::size_t>(selection_)].text);
}

// ---- TreeView ----

TreeView::Item* TreeView::Find(TreeItem item) {
    // Refuses 0, handles not yet given out and, by the live flag below, deleted items, so callers
    // can pass any handle and test for null.
    if (item == kNoItem || item > handed_) return nullptr;
    // Handles count from 1. With blocks of 4096, handle 4096 is the last slot of block 0 and
    // handle 4097 the first slot of block 1.
    Item& i = blocks_[(item - 1) / kBlock][(item - 1) % kBlock];
    return i.live ? &i : nullptr;
}

const TreeView::Item* TreeView::Find(TreeItem item) const {
    return const_cast<TreeView*>(this)->Find(item);
}

TreeView::Links& TreeView::ChildLinks(TreeItem parent) {
    Item* p = Find(parent);
    // A handle that is not found also leads to the top level, so InsertItem checks the parent
    // before it gets here.
    return p ? p->children : top_;
}

void TreeView::SetImages(const std::vector<std::string>& names, int) {
    images_ = names;
}

TreeItem TreeView::InsertItem(TreeItem parent, const std::u16string& text, int image, int selectedImage) {
    if (parent != kNoItem && !Find(parent)) return kNoItem;
    // True at 0, 4096, 8192 and so on, when the existing blocks are full. Slots of deleted items
    // are not filled again, so a stale handle does not come to mean a new item.
    if (handed_ % kBlock == 0) blocks_.push_back(std::make_unique<Item[]>(kBlock));
    const TreeItem handle = ++handed_;
    Item& item = blocks_.back()[(handle - 1) % kBlock];
    item.live = true;
    item.parent = parent;
    item.text = text;
    item.image = image;
    item.selectedImage = selectedImage;
    Links& siblings = ChildLinks(parent);
    // Appends to the sibling chain: the old last item points forward to the new one, or the new
    // one becomes the first when there was none.
    item.prev = siblings.last;
    if (Item* last = Find(siblings.last))
        last->next = handle;
    else
        siblings.first = handle;
    siblings.last = handle;
    return handle;
}

// Takes an item out of its sibling chain and mends the parent's first and last links. The item
// must be live, as the lookup is not checked.
void TreeView::Unlink(TreeItem item) {
    Item* i = Find(item);
    Links& siblings = ChildLinks(i->parent);
    if (Item* prev = Find(i->prev))
        prev->next = i->next;
    else
        siblings.first = i->next;
    if (Item* next = Find(i->next))
        next->prev = i->prev;
    else
        siblings.last = i->prev;
    i->prev = i->next = kNoItem;
}

void TreeView::Forget(TreeItem item) {
    // Depth first without recursion: a deep tree does not run out of stack.
    std::vector<TreeItem> stack{item};
    while (!stack.empty()) {
        const TreeItem at = stack.back();
        stack.pop_back();
        // The children are stacked before the slot is reset, because the reset wipes the links
        // that lead to them. An open label edit on a removed item ends without an event.
        Item* i = Find(at);
        if (!i) continue;
        for (TreeItem c = i->children.first; c != kNoItem; c = Find(c)->next)
            stack.push_back(c);
        if (editing_ == at) editing_ = kNoItem;
        *i = Item();
    }
}

void TreeView::DeleteItem(TreeItem item) {
    Item* i = Find(item);
    if (!i) return;
    // A deleted selection moves to the next sibling, else the previous one, else the parent.
    TreeItem next = kNoItem;
    bool selectionGoes = false;
    // Walks up from the selection to see whether it is the deleted item or lies anywhere beneath
    // it.
    for (TreeItem s = selection_; s != kNoItem; s = Find(s) ? Find(s)->parent : kNoItem)
        if (s == item) selectionGoes = true;
    // Has to be read before Unlink clears the sibling links. Among siblings 2, 3 and 4, deleting 3
    // selects 4 and deleting 4 selects 3.
    if (selectionGoes) next = i->next != kNoItem ? i->next : i->prev != kNoItem ? i->prev : i->parent;
    Unlink(item);
    Forget(item);
    if (selectionGoes) {
        selection_ = kNoItem;
        SelectItem(next);
    }
}

void TreeView::DeleteAllItems() {
    const bool hadSelection = selection_ != kNoItem;
    blocks_.clear();
    // Numbering starts again at 1, so handles kept from before must be dropped: they can name new
    // items later.
    handed_ = 0;
    top_ = Links();
    selection_ = kNoItem;
    editing_ = kNoItem;
    // Raised only after all the state is reset, so the handler sees an empty tree.
    if (hadSelection && onSelChanged) onSelChanged(kNoItem);
}

bool TreeView::Exists(TreeItem item) const {
    return Find(item) != nullptr;
}

std::u16string TreeView::ItemText(TreeItem item) const {
    const Item* i = Find(item);
    return i ? i->text : std::u16string();
}

void TreeView::SetItemText(TreeItem item, const std::u16string& text) {
    if (Item* i = Find(item)) i->text = text;
}

int TreeView::ItemImage(TreeItem item) const {
    const Item* i = Find(item);
    return i ? i->image : -1;
}

std::uintptr_t TreeView::ItemData(TreeItem item) const {
    const Item* i = Find(item);
    return i ? i->data : 0;
}

void TreeView::SetItemData(TreeItem item, std::uintptr_t data) {
    if (Item* i = Find(item)) i->data = data;
}

TreeItem TreeView::ParentItem(TreeItem item) const {
    const Item* i = Find(item);
    return i ? i->parent : kNoItem;
}

TreeItem TreeView::FirstChild(TreeItem item) const {
    if (item == kNoItem) return top_.first;
    const Item* i = Find(item);
    return i ? i->children.first : kNoItem;
}

std::vector<TreeItem> TreeView::ChildItems(TreeItem item) const {
    const Item* i = Find(item);
    if (item != kNoItem && !i) return {};
    std::vector<TreeItem> children;
    // Collects the handles into a copy, so the caller can delete items while walking the result.
    for (TreeItem c = i ? i->children.first : top_.first; c != kNoItem; c = Find(c)->next)
        children.push_back(c);
    return children;
}

bool TreeView::IsExpanded(TreeItem item) const {
    const Item* i = Find(item);
    return i && i->expanded;
}

void TreeView::Expand(TreeItem item) {
    if (!Find(item)) return;
    if (onItemExpanding) onItemExpanding(item, true);
    // Looked up again because the handler may have deleted the item. Collapse does the same.
    if (Item* i = Find(item)) i->expanded = true;
}

void TreeView::SetExpandedState(TreeItem item, bool expanded) {
    if (Item* i = Find(item)) i->expanded = expanded;
}

bool TreeView::HasChildItems(TreeItem item) const {
    const Item* i = Find(item);
    return i && i->children.first != kNoItem;
}

void TreeView::Collapse(TreeItem item) {
    if (!Find(item)) return;
    if (onItemExpanding) onItemExpanding(item, false);
    if (Item* i = Find(item)) i->expanded = false;
}

void TreeView::SelectItem(TreeItem item) {
    if (item != kNoItem && !Find(item)) return;
    // Selecting the current item again raises nothing, so a handler that repeats the selection
    // does not loop.
    if (item == selection_) return;
    selection_ = item;
    if (onSelChanged) onSelChanged(item);
}

void TreeView::EnsureVisible(TreeItem item) {
    // Opens the ancestors but not the item itself, and sets the flag directly, so onItemExpanding
    // is not raised.
    for (TreeItem p = ParentItem(item); p != kNoItem; p = ParentItem(p))
        if (Item* i = Find(p)) i->expanded = true;
}

void TreeView::EditLabel(TreeItem item) {
    if (!Find(item)) return;
    // Without a handler, editing is allowed.
    if (onBeginLabelEdit && !onBeginLabelEdit(item)) return;
    editing_ = item;
}

void TreeView::EndLabelEdit(std::optional<std::u16string> text) {
    const TreeItem item = editing_;
    if (item == kNoItem) return;
    // Cleared before the callback, so a handler that ends the edit again finds nothing open, and
    // one that starts a new edit keeps it.
    editing_ = kNoItem;
    const bool accepted = onEndLabelEdit ? onEndLabelEdit(item, text) : true;
    // A cancelled edit still reaches the handler, but its answer then changes nothing.
    if (text && accepted) SetItemText(item, *text);
}

TreeItem TreeView::HitTest(Point) const {
    // The point is not used; an item deleted since hitItem was set counts as no hit.
    return Find(hitItem) ? hitItem : kNoItem;
}

// ---- ListView ----

void ListView::SetImages(const std::vector<std::string>&, const std::vector<std::string>&) {}

void ListView::InsertColumn(int index, const std::u16string&, int, int) {
    // Only the number of columns is kept. It starts at 1 and never shrinks; adding index 3 makes
    // it 4. Rows already present are not widened, as SetItemText extends them on demand.
    columns_ = std::max(columns_, index + 1);
}

int ListView::InsertItem(int index, const std::u16string& text, int image) {
    if (index < 0 || index > ItemCount()) index = ItemCount();
    Item item;
    item.texts.assign(static_cast<std::size_t>(columns_), std::u16string());
    // Column 0 is the label, and it exists because columns_ is at least 1.
    item.texts[0] = text;
    item.image = image;
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

void ListView::DeleteItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    items_.erase(items_.begin() + index);
    if (editing_ == index) editing_ = -1;
}

void ListView::DeleteAllItems() {
    items_.clear();
    editing_ = -1;
    topIndex_ = 0;
}

std::u16string ListView::ItemText(int index, int column) const {
    if (index < 0 || index >= ItemCount()) return {};
    const Item& i = items_[static_cast<std::size_t>(index)];
    return column >= 0 && column < static_cast<int>(i.texts.size())
               ? i.texts[static_cast<std::size_t>(column)]
               : std::u16string();
}

void ListView::SetItemText(int index, int column, const std::u16string& text) {
    if (index < 0 || index >= ItemCount() || column < 0) return;
    Item& i = items_[static_cast<std::size_t>(index)];
    // A row grows to reach the column written, leaving the cells between empty.
    if (column >= static_cast<int>(i.texts.size())) i.texts.resize(static_cast<std::size_t>(column) + 1);
    i.texts[static_cast<std::size_t>(column)] = text;
}

int ListView::ItemImage(int index) const {
    return index >= 0 && index < ItemCount() ? items_[static_cast<std::size_t>(index)].image : -1;
}

std::uintptr_t ListView::ItemData(int index) const {
    return index >= 0 && index < ItemCount() ? items_[static_cast<std::size_t>(index)].data : 0;
}

void ListView::SetItemData(int index, std::uintptr_t data) {
    if (index >= 0 && index < ItemCount()) items_[static_cast<std::size_t>(index)].data = data;
}

bool ListView::IsSelected(int index) const {
    return index >= 0 && index < ItemCount() && items_[static_cast<std::size_t>(index)].selected;
}

void ListView::SetSelected(int index, bool selected) {
    if (index >= 0 && index < ItemCount()) items_[static_cast<std::size_t>(index)].selected = selected;
}

int ListView::NextSelected(int after) const {
    // Passing each result back in visits the whole selection in order, beginning with -1.
    for (int i = after + 1; i < ItemCount(); ++i)
        if (IsSelected(i)) return i;
    return -1;
}

void ListView::EnsureVisible(int index) {
    if (index >= 0 && index < topIndex_) topIndex_ = index;
}

void ListView::EditLabel(int index) {
    if (index < 0 || index >= ItemCount()) return;
    if (onBeginLabelEdit && !onBeginLabelEdit(index)) return;
    editing_ = index;
}

void ListView::EndLabelEdit(std::optional<std::u16string> text) {
    const int index = editing_;
    if (index < 0) return;
    // Closed before the callback for the same reason as in the tree view. The accepted text goes
    // to column 0.
    editing_ = -1;
    const bool accepted = onEndLabelEdit ? onEndLabelEdit(index, text) : true;
    if (text && accepted) SetItemText(index, 0, *text);
}

namespace {

// Lowers A to Z and the capitals from 0xC0 to 0xDE, whose small forms lie 32 higher: 0xC4 becomes
// 0xE4. 0xD7 is left out because it is the multiplication sign. Other letters compare exactly.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

} // namespace

int ListView::FindItem(const std::u16string& text, int start) const {
    for (int i = start + 1; i < ItemCount(); ++i)
        if (SameNoCase(ItemText(i, 0), text)) return i;
    return -1;
}

int ListView::HitTest(Point) const {
    return hitItem >= 0 && hitItem < ItemCount() ? hitItem : -1;
}

// ---- Notebook ----

void Notebook::AddPage(Widget* page, const std::u16string& title) {
    // pages_ and titles_ run in parallel by index, so both must grow together. The page pointers
    // are not owned here.
    pages_.push_back(page);
    titles_.push_back(title);
    if (page) page->Show(static_cast<int>(pages_.size()) == 1);
    // True only for the first page, which becomes active at once and raises onPageChanged(0).
    if (active_ < 0) SetActivePage(0);
}

Widget* Notebook::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void Notebook::SetRect(const Rect& rect) {
    // The notebook's own onSize fires in this call, before the pages get their new size.
    Widget::SetRect(rect);
    for (Widget* page : pages_)
        if (page) page->SetRect({0, 0, rect.Width(), std::max(0, rect.Height() - kTabRowHeight)});
}

std::u16string Notebook::PageTitle(int index) const {
    return index >= 0 && index < PageCount() ? titles_[static_cast<std::size_t>(index)] : std::u16string();
}

void Notebook::SetActivePage(int index) {
    if (index < 0 || index >= PageCount() || index == active_) return;
    // On the first activation active_ is -1, for which Page gives null, so nothing is hidden.
    if (Widget* old = Page(active_)) old->Show(false);
    active_ = index;
    if (Widget* now = Page(active_)) now->Show(true);
    if (onPageChanged) onPageChanged(index);
}

// ---- Splitter ----

void Splitter::SetPanes(Widget* left, Widget* right, int) {
    left_ = left;
    right_ = right;
}

int Splitter::ActiveColumn() const {
    Widget* focus = Kit().Focus();
    // The focus may lie any number of levels inside a pane, as the test climbs the parents.
    if (focus && left_ && focus->IsDescendantOf(left_)) return 0;
    if (focus && right_ && focus->IsDescendantOf(right_)) return 1;
    return -1;
}

// ---- ToolBar ----

void ToolBar::SetToolEnabled(int id, bool enabled) {
    // Changes every tool with the id, whereas ToolEnabled and ToolChecked answer for the first one
    // and give false for an unknown id.
    for (Tool& t : tools_)
        if (t.spec.id == id) t.enabled = enabled;
}

void ToolBar::SetToolChecked(int id, bool checked) {
    for (Tool& t : tools_)
        if (t.spec.id == id) t.checked = checked;
}

bool ToolBar::ToolEnabled(int id) const {
    for (const Tool& t : tools_)
        if (t.spec.id == id) return t.enabled;
    return false;
}

bool ToolBar::ToolChecked(int id) const {
    for (const Tool& t : tools_)
        if (t.spec.id == id) return t.checked;
    return false;
}

std::vector<ToolSpec> ToolBar::Tools() const {
    std::vector<ToolSpec> r;
    for (const Tool& t : tools_)
        r.push_back(t.spec);
    return r;
}

Rect ToolBar::ToolRect(int id) const {
    int x = 0;
    for (const Tool& t : tools_) {
        // Positions come from adding up the widths before the tool. After a button and a separator
        // the next button starts at 24 + 8 = 32 and ends at 56. An unknown id gives an empty
        // rectangle.
        const int width = t.spec.kind == ToolKind::Separator ? 8 : 24;
        if (t.spec.id == id) {
            const Point origin = ClientToScreen({x, 0});
            return {origin.x, origin.y, origin.x + width, origin.y + 22};
        }
        x += width;
    }
    return {};
}

// ---- StatusBar ----

void StatusBar::SetPaneText(int pane, const std::u16string& text) {
    if (pane < 0) return;
    // Panes come into being when first written: pane 3 on an empty bar makes four, the first three
    // blank.
    if (static_cast<std::size_t>(pane) >= panes_.size()) panes_.resize(static_cast<std::size_t>(pane) + 1);
    panes_[static_cast<std::size_t>(pane)] = text;
}

std::u16string StatusBar::PaneText(int pane) const {
    return pane >= 0 && static_cast<std::size_t>(pane) < panes_.size()
               ? panes_[static_cast<std::size_t>(pane)]
               : std::u16string();
}

} // namespace compat::ui
