/*
 * Puts native wx controls behind the toolkit's text edit, tree and list. An edit's text lives in
 * the native control alone, which is either a styled editor or a plain text control. For the tree
 * and the list, the toolkit base class holds the items and the wx control displays them: program
 * calls change both, and native events are written back to the base and passed on through its
 * callbacks. While the code itself changes a native control, quiet_ in the tree and rebuilding_ in
 * the list can mute those handlers. The tree creates native items only when they are needed; the
 * list can be rebuilt entirely from its base.
 */
#include "compat/ui/desktop/Controls.h"

#include <wx/clipbrd.h>

#include <algorithm>

namespace compat::ui::desktop {

namespace {

// Turns a pixel height into points at 96 pixels per inch. A height of -16 gives 12 points; 16
// includes leading, so it is first cut to 12 pixels and gives 9 points. Zero means the default of
// 10.
wxFont ToWxFont(const FontSpec& f) {
    int points = 10;
    if (f.height != 0) {
        // The platform's height is in pixels; negative is the characters' height without leading.
        const int pixels = f.height < 0 ? -f.height : f.height * 4 / 5;
        // Very small heights are raised to 6 points: -7 would otherwise give 5.
        points = std::max(6, pixels * 72 / 96);
    }
    wxFontInfo info(points);
    info.FaceName(W(f.face)).Italic(f.italic).Underlined(f.underline).Strikethrough(f.strikeOut);
    if (f.fixedPitch) info.Family(wxFONTFAMILY_TELETYPE);
    if (f.weight >= 700) info.Bold();
    wxFont font(info);
    // When the requested font cannot be made, the fallback keeps just the size and the fixed or
    // default family.
    if (!font.IsOk())
        font = wxFont(wxFontInfo(points).Family(f.fixedPitch ? wxFONTFAMILY_TELETYPE : wxFONTFAMILY_DEFAULT));
    return font;
}

// Reports the height as negative, the form without leading: 12 points give -16, and 10 points give
// -13 because the division truncates. Weight is reduced to 700 or 400.
FontSpec FromWxFont(const wxFont& f) {
    FontSpec spec;
    spec.face = U(f.GetFaceName());
    spec.height = -(f.GetPointSize() * 96 / 72);
    spec.weight = f.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    spec.italic = f.GetStyle() == wxFONTSTYLE_ITALIC;
    spec.underline = f.GetUnderlined();
    spec.fixedPitch = f.IsFixedWidth();
    return spec;
}

} // namespace

// ---- Edit ----

WxTextEdit::WxTextEdit(Toolkit& kit, Widget* parent, int id, TextEditStyle style, wxWindow* nativeParent,
                       const Rect& rect)
    : Wx<TextEdit>(kit, parent, id, style) {
    // Exactly one of stc_ and text_ is set here and it stays so; the other methods choose their
    // branch by testing stc_.
    if (style.multiline && style.processTabs) {
        // Long texts (whole documents) go to the styled editor, which keeps its own undo.
        stc_ = new wxStyledTextCtrl(nativeParent, WinId(id), wxPoint(rect.left, rect.top),
                                    wxSize(rect.Width(), rect.Height()));
        stc_->SetEOLMode(wxSTC_EOL_LF);
        // In UTF-8 the styled editor's positions are byte offsets, while callers count characters.
        // ToNative and FromNative convert between the two.
        stc_->SetCodePage(wxSTC_CP_UTF8);
        stc_->SetMarginWidth(1, 0);
        stc_->SetUseTabs(true);
        stc_->SetReadOnly(style.readOnly);
        stc_->Bind(wxEVT_STC_CHANGE, WhileAlive<wxStyledTextEvent>(this, [this](wxStyledTextEvent& e) {
                       e.Skip();
                       if (onChange) onChange();
                   }));
        Attach(stc_);
    } else {
        long flags = 0;
        if (style.multiline) flags |= wxTE_MULTILINE | wxHSCROLL;
        if (style.readOnly) flags |= wxTE_READONLY;
        if (style.password) flags |= wxTE_PASSWORD;
        // Only a single-line edit gets here with processTabs, as the multiline case took the
        // styled editor above.
        if (style.processTabs) flags |= wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER;
        text_ = new wxTextCtrl(nativeParent, WinId(id), wxString(), wxPoint(rect.left, rect.top),
                               wxSize(rect.Width(), rect.Height()), flags);
        text_->Bind(wxEVT_TEXT, WhileAlive<wxCommandEvent>(this, [this](wxCommandEvent& e) {
                        e.Skip();
                        if (onChange) onChange();
                    }));
        Attach(text_);
    }
}

// Turns a character index into a byte position for the styled editor: in "éa", index 1 becomes 2,
// as "é" takes two bytes. PositionRelative answers 0 for an index beyond the text, so 0 for a
// positive index is read as the end. A negative index also means the end. The plain control takes
// positions unchanged.
int WxTextEdit::ToNative(int position) const {
    if (!stc_) return position;
    if (position < 0) return stc_->GetLength();
    const int p = stc_->PositionRelative(0, position);
    return p == 0 && position > 0 ? stc_->GetLength() : p;
}

// The reverse of ToNative: byte position 2 in "éa" counts as one character.
int WxTextEdit::FromNative(int position) const {
    return stc_ ? stc_->CountCharacters(0, position) : position;
}

void WxTextEdit::SetText(const std::u16string& text) {
    if (stc_) {
        // A read-only styled editor refuses changes from code too, so the flag is lifted for the
        // call and then put back as it was.
        const bool ro = stc_->GetReadOnly();
        stc_->SetReadOnly(false);
        stc_->SetText(W(text));
        stc_->SetReadOnly(ro);
        // Without this, Undo would bring back the previous text. The save point then makes the new
        // text count as unmodified.
        stc_->EmptyUndoBuffer();
        stc_->SetSavePoint();
        stc_->GotoPos(0);
    } else {
        // ChangeValue sends no text event, unlike SetValue, so onChange does not run here.
        text_->ChangeValue(W(text));
        text_->DiscardEdits();
    }
    forcedModified_ = false;
}

std::u16string WxTextEdit::GetText() const {
    return U(stc_ ? stc_->GetText() : text_->GetValue());
}

void WxTextEdit::GetSel(int& start, int& end) const {
    if (stc_) {
        start = FromNative(stc_->GetSelectionStart());
        end = FromNative(stc_->GetSelectionEnd());
        return;
    }
    long s = 0, e = 0;
    text_->GetSelection(&s, &e);
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

// A negative start drops the selection and leaves the caret where it is; a negative end means the
// end of the text. So (0, -1) selects everything.
void WxTextEdit::SetSel(int start, int end) {
    if (stc_) {
        if (start < 0) {
            stc_->SetEmptySelection(stc_->GetCurrentPos());
            return;
        }
        stc_->SetSelection(ToNative(start), ToNative(end));
        return;
    }
    if (start < 0) {
        // Setting the insertion point, even to its present place, removes the selection.
        text_->SetInsertionPoint(text_->GetInsertionPoint());
        return;
    }
    text_->SetSelection(start, end < 0 ? text_->GetLastPosition() : end);
}

// With nothing selected, the text is inserted at the caret.
void WxTextEdit::ReplaceSel(const std::u16string& text) {
    if (stc_) {
        stc_->ReplaceSelection(W(text));
    } else {
        long s = 0, e = 0;
        text_->GetSelection(&s, &e);
        text_->Replace(s, e, W(text));
        text_->MarkDirty();
    }
}

void WxTextEdit::ScrollCaret() {
    if (stc_)
        stc_->EnsureCaretVisible();
    else
        text_->ShowPosition(text_->GetInsertionPoint());
}

int WxTextEdit::LineCount() const {
    return stc_ ? stc_->GetLineCount() : text_->GetNumberOfLines();
}

// A negative position stands for the start of the selection, or the caret when nothing is
// selected.
int WxTextEdit::LineFromChar(int position) const {
    if (position < 0) {
        int s = 0, e = 0;
        GetSel(s, e);
        position = s;
    }
    if (stc_) return stc_->LineFromPosition(ToNative(position));
    long x = 0, y = 0;
    text_->PositionToXY(position, &x, &y);
    return static_cast<int>(y);
}

int WxTextEdit::LineIndex(int line) const {
    if (line < 0) line = LineFromChar(-1);
    if (line >= LineCount()) return -1;
    if (stc_) return FromNative(stc_->PositionFromLine(line));
    return static_cast<int>(text_->XYToPosition(0, line));
}

// Here a negative line is out of range and gives an empty string; it does not mean the current
// line as it does in LineIndex.
std::u16string WxTextEdit::Line(int line) const {
    if (line < 0 || line >= LineCount()) return {};
    wxString s = stc_ ? stc_->GetLine(line) : text_->GetLineText(line);
    // The styled editor returns a line together with its line break, which callers are not meant
    // to see.
    while (!s.empty() && (s.Last() == '\n' || s.Last() == '\r'))
        s.RemoveLast();
    return U(s);
}

bool WxTextEdit::Modified() const {
    return forcedModified_ || (stc_ ? stc_->GetModify() : text_->IsModified());
}

// The styled editor can be told that its text is saved, but not that it is changed.
// forcedModified_ carries that case, and Modified reports it until SetModified(false) or SetText
// resets it.
void WxTextEdit::SetModified(bool modified) {
    forcedModified_ = modified;
    if (modified) {
        if (text_) text_->MarkDirty();
        return;
    }
    if (stc_)
        stc_->SetSavePoint();
    else
        text_->DiscardEdits();
}

bool WxTextEdit::CanUndo() const {
    return stc_ ? stc_->CanUndo() : text_->CanUndo();
}

void WxTextEdit::Undo() {
    if (stc_)
        stc_->Undo();
    else
        text_->Undo();
}

// Only the styled editor's undo history is emptied; for the plain control the call does nothing.
void WxTextEdit::EmptyUndoBuffer() {
    if (stc_) stc_->EmptyUndoBuffer();
}

void WxTextEdit::Cut() {
    if (stc_)
        stc_->Cut();
    else
        text_->Cut();
}

void WxTextEdit::Copy() {
    if (stc_)
        stc_->Copy();
    else
        text_->Copy();
}

void WxTextEdit::Paste() {
    if (stc_)
        stc_->Paste();
    else
        text_->Paste();
}

void WxTextEdit::Clear() {
    if (stc_)
        stc_->Clear();
    else {
        // wxTextCtrl's own Clear would empty the whole control, so only the selected range is
        // removed.
        long s = 0, e = 0;
        text_->GetSelection(&s, &e);
        if (s != e) text_->Remove(s, e);
    }
}

void WxTextEdit::SetColours(std::uint32_t text, std::uint32_t background) {
    TextEdit::SetColours(text, background);
    auto colour = [](std::uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    if (stc_) {
        // The styled editor draws in its default style (which a later font change keeps), caret included.
        stc_->StyleSetForeground(wxSTC_STYLE_DEFAULT, colour(text));
        stc_->StyleSetBackground(wxSTC_STYLE_DEFAULT, colour(background));
        // Copies the default style over all others, so it must follow the two calls that change
        // the default.
        stc_->StyleClearAll();
        stc_->SetCaretForeground(colour(text));
        return;
    }
    if (!text_) return;
    text_->SetForegroundColour(colour(text));
    text_->SetBackgroundColour(colour(background));
    text_->Refresh();
}

// The requested font is kept so that Font can return it exactly, without the rounding of a
// conversion to points and back.
void WxTextEdit::SetFont(const FontSpec& font) {
    font_ = font;
    const wxFont f = ToWxFont(font);
    if (stc_) {
        stc_->StyleSetFont(wxSTC_STYLE_DEFAULT, const_cast<wxFont&>(f));
        stc_->StyleClearAll();
    } else {
        text_->SetFont(f);
    }
}

// An empty face means no named font has been set, so the native control's current font is
// described instead.
FontSpec WxTextEdit::Font() const {
    return font_.face.empty() ? FromWxFont(native_->GetFont()) : font_;
}

// ---- Tree ----

namespace {

// Ties a native tree item to its toolkit handle. The wx tree owns the object and deletes it with
// the item.
class TreeData : public wxTreeItemData {
public:
    explicit TreeData(TreeItem v) : value(v) {}
    TreeItem value;
};

} // namespace

WxTreeView::WxTreeView(Toolkit& kit, Widget* parent, int id, bool editLabels, wxWindow* nativeParent,
                       const Rect& rect)
    : Wx<TreeView>(kit, parent, id) {
    long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE;
    if (editLabels) style |= wxTR_EDIT_LABELS;
    tree_ = new wxTreeCtrl(nativeParent, WinId(id), wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), style);
    // The root is hidden and stands for kNoItem, so the toolkit's top-level items are its
    // children.
    root_ = tree_->AddRoot("");
    Attach(tree_);
    auto alive = std::weak_ptr<bool>(Alive());
    // The weak pointer is tested first, so quiet_ is not read once the widget is gone. With quiet_
    // above zero, the handlers that ask this ignore events caused by the code's own changes.
    auto ok = [this, alive] {
        auto a = alive.lock();
        return a && *a && quiet_ == 0;
    };
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this, ok](wxTreeEvent& e) {
        e.Skip();
        // Calls the base version on purpose: the native selection has already moved, and only the
        // stored one must follow.
        if (ok()) TreeView::SelectItem(Handle(e.GetItem()));
    });
    auto expanding = [this, ok](wxTreeEvent& e, bool expand) {
        if (!ok()) return;
        const TreeItem item = Handle(e.GetItem());
        // Marks the children as shown before the callback runs, so items which the callback
        // inserts under this one get native items at once.
        if (expand) ShowChildren(item);
        if (onItemExpanding) onItemExpanding(item, expand);
        // The callback may have deleted the item, in which case the native change must not go
        // ahead.
        if (!Exists(item)) {
            e.Veto();
            return;
        }
        if (expand) ShowChildren(item); // what the handler added
    };
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDING, [expanding](wxTreeEvent& e) { expanding(e, true); });
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, [expanding](wxTreeEvent& e) { expanding(e, false); });
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDED,
                [this](wxTreeEvent& e) { SetExpandedState(Handle(e.GetItem()), true); });
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSED,
                [this](wxTreeEvent& e) { SetExpandedState(Handle(e.GetItem()), false); });
    tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this, ok](wxTreeEvent& e) {
        const TreeItem item = Handle(e.GetItem());
        if (!ok() || (onBeginLabelEdit && !onBeginLabelEdit(item))) e.Veto();
    });
    // A cancelled edit is passed on as no text. When a new label is accepted, only the base is
    // written, because the native tree applies the label itself. In all other cases the veto keeps
    // the old label, also when the callback has deleted the item.
    tree_->Bind(wxEVT_TREE_END_LABEL_EDIT, [this, ok](wxTreeEvent& e) {
        if (!ok()) return;
        const TreeItem item = Handle(e.GetItem());
        std::optional<std::u16string> text;
        if (!e.IsEditCancelled()) text = U(e.GetLabel());
        const bool accepted = onEndLabelEdit ? onEndLabelEdit(item, text) : true;
        if (accepted && text && Exists(item))
            TreeView::SetItemText(item, *text);
        else
            e.Veto();
    });
    tree_->Bind(wxEVT_TREE_BEGIN_DRAG, [this, ok](wxTreeEvent& e) {
        if (ok() && onBeginDrag) onBeginDrag(Handle(e.GetItem()));
    });
    tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this, ok](wxTreeEvent& e) {
        e.Skip();
        if (ok() && onDoubleClick) onDoubleClick();
    });
}

// An invalid id and the hidden root both give kNoItem; otherwise the handle comes from the item's
// TreeData.
TreeItem WxTreeView::Handle(const wxTreeItemId& id) const {
    if (!id.IsOk() || id == root_) return kNoItem;
    auto* d = static_cast<TreeData*>(tree_->GetItemData(id));
    return d ? d->value : kNoItem;
}

// The native id for handle n is in slot n - 1. An invalid id means that no native item has been
// created for it yet.
wxTreeItemId WxTreeView::Native(TreeItem item) const {
    if (item == kNoItem) return root_;
    return item <= native_.size() ? native_[item - 1] : wxTreeItemId();
}

void WxTreeView::SetImages(const std::vector<std::string>& names, int size) {
    TreeView::SetImages(names, size);
    // Kept so that Append can leave out image indexes beyond the list. AssignImageList below hands
    // the list over to the native tree.
    imageCount_ = static_cast<int>(names.size());
    tree_->AssignImageList(MakeImageList(names, size));
}

wxTreeItemId WxTreeView::Append(const wxTreeItemId& parent, TreeItem item) {
    const int image = ItemImage(item);
    const wxTreeItemId id =
        tree_->AppendItem(parent, W(ItemText(item)), image >= 0 && image < imageCount_ ? image : -1,
                          image >= 0 && image < imageCount_ ? image : -1, new TreeData(item));
    // The two vectors grow together, so a slot that exists in one exists in the other. Handle 5
    // with three slots present grows both to five.
    if (native_.size() < item) {
        native_.resize(item);
        childrenShown_.resize(item, false);
    }
    native_[item - 1] = id;
    // Gives the item its expand button although its children have no native items yet; expanding
    // creates them through ShowChildren.
    if (HasChildItems(item)) tree_->SetItemHasChildren(id, true);
    return id;
}

// Creates the native items for one level of children, once for each parent. Later insertions under
// that parent are added directly by InsertItem, which checks the same flag.
void WxTreeView::ShowChildren(TreeItem item) {
    if (item == kNoItem) return;
    const wxTreeItemId parent = Native(item);
    if (!parent.IsOk()) return;
    if (childrenShown_.size() < item) childrenShown_.resize(item, false);
    if (childrenShown_[item - 1]) return;
    childrenShown_[item - 1] = true;
    ++quiet_;
    for (TreeItem c : ChildItems(item))
        if (!Native(c).IsOk()) Append(parent, c);
    --quiet_;
}

// Makes sure an item has a native counterpart, working upward first so that each ancestor exists
// before its child. An item that does not exist gives an invalid id. kNoItem gives the root, which
// is why callers test for it separately.
wxTreeItemId WxTreeView::ShowItem(TreeItem item) {
    if (item == kNoItem) return root_;
    if (wxTreeItemId id = Native(item); id.IsOk()) return id;
    if (!Exists(item)) return wxTreeItemId();
    const TreeItem parent = ParentItem(item);
    if (parent != kNoItem) {
        ShowItem(parent);
        ShowChildren(parent);
    }
    wxTreeItemId id = Native(item);
    // Needed when the parent's children were already marked as shown, so that ShowChildren
    // returned without creating this one.
    if (!id.IsOk()) id = Append(Native(parent), item);
    return id;
}

TreeItem WxTreeView::InsertItem(TreeItem parent, const std::u16string& text, int image, int selectedImage) {
    const TreeItem item = TreeView::InsertItem(parent, text, image, selectedImage);
    if (item == kNoItem) return item;
    const wxTreeItemId p = Native(parent);
    // A native item is made at once only at the top level or under a parent whose children are
    // shown. Otherwise the parent just gets its expand button, and if the parent has no native
    // item either, Append sets the button later.
    if (parent == kNoItem || (p.IsOk() && parent <= childrenShown_.size() && childrenShown_[parent - 1])) {
        ++quiet_;
        Append(p, item);
        --quiet_;
    } else if (p.IsOk()) {
        tree_->SetItemHasChildren(p, true);
    }
    return item;
}

// Clears the ids of the item and everything below it, since deleting a native item also deletes
// its descendants. It must run while the base still knows the children.
void WxTreeView::ForgetNative(TreeItem item) {
    if (item != kNoItem && item <= native_.size()) {
        native_[item - 1] = wxTreeItemId();
        childrenShown_[item - 1] = false;
    }
    for (TreeItem c : ChildItems(item))
        ForgetNative(c);
}

void WxTreeView::DeleteItem(TreeItem item) {
    if (!Exists(item)) return;
    const wxTreeItemId id = Native(item);
    const TreeItem parent = ParentItem(item);
    ForgetNative(item);
    if (id.IsOk()) {
        // The native tree may move its own selection during the deletion; muted here, that does
        // not reach the base, which settles the selection afterwards.
        ++quiet_;
        tree_->Delete(id);
        --quiet_;
    }
    TreeView::DeleteItem(item); // moves the selection as the store does, through SelectItem
    // When the last child is gone, the parent loses its expand button.
    if (parent != kNoItem && !HasChildItems(parent))
        if (wxTreeItemId p = Native(parent); p.IsOk()) tree_->SetItemHasChildren(p, false);
}

void WxTreeView::DeleteAllItems() {
    ++quiet_;
    // Removes the children only; the hidden root stays, because root_ is still used for later
    // insertions.
    tree_->DeleteChildren(root_);
    --quiet_;
    native_.clear();
    childrenShown_.clear();
    TreeView::DeleteAllItems();
}

void WxTreeView::SetItemText(TreeItem item, const std::u16string& text) {
    TreeView::SetItemText(item, text);
    // kNoItem is excluded because Native would return the hidden root for it.
    if (wxTreeItemId id = Native(item); item != kNoItem && id.IsOk()) tree_->SetItemText(id, W(text));
}

// Creates the item and its ancestors if needed, so an item never displayed before can be expanded.
void WxTreeView::Expand(TreeItem item) {
    const wxTreeItemId id = ShowItem(item);
    if (!id.IsOk() || item == kNoItem) return;
    ShowChildren(item);
    if (!HasChildItems(item)) {
        // A native tree does not expand an item without children: the store's event and state stand in.
        if (onItemExpanding) onItemExpanding(item, true);
        if (Exists(item)) SetExpandedState(item, true);
        ShowChildren(item);
        return;
    }
    // Runs without quiet_, so the native events call onItemExpanding and record the new state.
    tree_->Expand(id);
}

void WxTreeView::Collapse(TreeItem item) {
    const wxTreeItemId id = Native(item);
    if (item == kNoItem || !id.IsOk()) return;
    // An item that is not expanded natively would send no event, so the callback and the stored
    // state are handled here. Otherwise the native events do both.
    if (!tree_->IsExpanded(id)) {
        if (onItemExpanding) onItemExpanding(item, false);
        if (Exists(item)) SetExpandedState(item, false);
        return;
    }
    tree_->Collapse(id);
}

// The native change is muted and the base is told once at the end, so one call does not report the
// selection twice. Selecting the current item again does nothing.
void WxTreeView::SelectItem(TreeItem item) {
    if (item == Selection()) return;
    ++quiet_;
    if (item == kNoItem)
        tree_->UnselectAll();
    else if (wxTreeItemId id = ShowItem(item); id.IsOk())
        tree_->SelectItem(id);
    --quiet_;
    TreeView::SelectItem(item);
}

void WxTreeView::EnsureVisible(TreeItem item) {
    if (wxTreeItemId id = ShowItem(item); item != kNoItem && id.IsOk()) tree_->EnsureVisible(id);
}

void WxTreeView::EditLabel(TreeItem item) {
    if (wxTreeItemId id = ShowItem(item); item != kNoItem && id.IsOk()) tree_->EditLabel(id);
}

// A given text replaces what was typed and the edit ends as accepted; no text cancels it. The
// end-edit event then does the storing, through the handler bound in the constructor.
void WxTreeView::EndLabelEdit(std::optional<std::u16string> text) {
    wxTextCtrl* edit = tree_->GetEditControl();
    if (!edit) return;
    if (text) edit->SetValue(W(*text));
    tree_->EndEditLabel(tree_->GetFocusedItem(), !text.has_value());
}

TreeItem WxTreeView::HitTest(Point client) const {
    int flags = 0;
    const wxTreeItemId id = tree_->HitTest(wxPoint(client.x, client.y), flags);
    // Only a hit on the item's icon or label counts; empty space and the expand button give
    // kNoItem.
    return (flags & wxTREE_HITTEST_ONITEM) ? Handle(id) : kNoItem;
}

// wx counts its freezes, so the tests keep repeated calls from stacking: two calls with off are
// undone by one with on.
void WxTreeView::SetRedraw(bool on) {
    if (!on && !tree_->IsFrozen()) tree_->Freeze();
    if (on && tree_->IsFrozen()) tree_->Thaw();
}

// ---- List ----

namespace {

long ModeStyle(ListMode mode) {
    switch (mode) {
    case ListMode::Icon:
        return wxLC_ICON;
    case ListMode::SmallIcon:
        return wxLC_SMALL_ICON;
    case ListMode::List:
        return wxLC_LIST;
    default:
        return wxLC_REPORT;
    }
}

} // namespace

WxListView::WxListView(Toolkit& kit, Widget* parent, int id, bool editLabels, bool single,
                       wxWindow* nativeParent, const Rect& rect)
    : Wx<ListView>(kit, parent, id) {
    // Kept apart from the view mode, because Rebuild replaces the whole window style and must add
    // these flags again.
    style_ = (editLabels ? wxLC_EDIT_LABELS : 0) | (single ? wxLC_SINGLE_SEL : 0);
    list_ = new wxListCtrl(nativeParent, WinId(id), wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), wxLC_REPORT | style_);
    Attach(list_);
    auto alive = std::weak_ptr<bool>(Alive());
    auto ok = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this, ok](wxListEvent& e) {
        e.Skip();
        // Rebuild restores selected rows through native calls that send this event; without the
        // test, onClick would run for rows nobody clicked.
        if (!ok() || rebuilding_) return;
        ListView::SetSelected(static_cast<int>(e.GetIndex()), true);
        if (onClick) onClick();
    });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this, ok](wxListEvent& e) {
        e.Skip();
        if (ok() && !rebuilding_) ListView::SetSelected(static_cast<int>(e.GetIndex()), false);
    });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, ok](wxListEvent&) {
        if (ok() && onDoubleClick) onDoubleClick();
    });
    list_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this, ok](wxListEvent& e) {
        const int index = static_cast<int>(e.GetIndex());
        if (!ok() || (onBeginLabelEdit && !onBeginLabelEdit(index))) e.Veto();
    });
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, [this, ok](wxListEvent& e) {
        if (!ok()) return;
        const int index = static_cast<int>(e.GetIndex());
        std::optional<std::u16string> text;
        if (!e.IsEditCancelled()) text = U(e.GetLabel());
        const bool accepted = onEndLabelEdit ? onEndLabelEdit(index, text) : true;
        if (accepted && text)
            ListView::SetItemText(index, 0, *text);
        else
            e.Veto();
    });
    list_->Bind(wxEVT_LIST_BEGIN_DRAG, [this, ok](wxListEvent& e) {
        if (ok() && onBeginDrag) onBeginDrag(static_cast<int>(e.GetIndex()));
    });
}

void WxListView::SetImages(const std::vector<std::string>& small, const std::vector<std::string>& large) {
    list_->AssignImageList(MakeImageList(small, 16), wxIMAGE_LIST_SMALL);
    list_->AssignImageList(MakeImageList(large, 32), wxIMAGE_LIST_NORMAL);
}

void WxListView::InsertColumn(int index, const std::u16string& text, int width, int alignment) {
    ListView::InsertColumn(index, text, width, alignment);
    // The columns are remembered because only report mode has them natively and ClearAll in
    // Rebuild drops them. An index past the end appends: 5 with two columns becomes 2.
    columns_.insert(columns_.begin() +
                        std::min<std::size_t>(static_cast<std::size_t>(index), columns_.size()),
                    Column{text, width, alignment});
    if (Mode() == ListMode::Report)
        list_->InsertColumn(index, W(text), alignment == 1 ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, width);
}

int WxListView::InsertItem(int index, const std::u16string& text, int image) {
    const int at = ListView::InsertItem(index, text, image);
    // Uses the position the base returned rather than the requested one, so that both lists keep
    // the same order.
    list_->InsertItem(at, W(text), image);
    return at;
}

void WxListView::DeleteItem(int index) {
    ListView::DeleteItem(index);
    if (index >= 0 && index < list_->GetItemCount()) list_->DeleteItem(index);
}

void WxListView::DeleteAllItems() {
    ListView::DeleteAllItems();
    // The base is already empty at this point, so deselection events from the native list must not
    // reach it.
    rebuilding_ = true;
    list_->DeleteAllItems();
    rebuilding_ = false;
}

void WxListView::SetItemText(int index, int column, const std::u16string& text) {
    ListView::SetItemText(index, column, text);
    if (index < 0 || index >= list_->GetItemCount()) return;
    // Outside report mode the native list displays only column 0. Text for other columns stays in
    // the base until Rebuild shows it.
    if (column == 0 || (Mode() == ListMode::Report && column < list_->GetColumnCount()))
        list_->SetItem(index, column, W(text));
}

void WxListView::SetSelected(int index, bool selected) {
    ListView::SetSelected(index, selected);
    if (index >= 0 && index < list_->GetItemCount())
        list_->SetItemState(index, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

int WxListView::TopIndex() const {
    return static_cast<int>(list_->GetTopItem());
}

void WxListView::EnsureVisible(int index) {
    if (index >= 0 && index < list_->GetItemCount()) list_->EnsureVisible(index);
}

void WxListView::EditLabel(int index) {
    if (index >= 0 && index < list_->GetItemCount()) list_->EditLabel(index);
}

void WxListView::EndLabelEdit(std::optional<std::u16string> text) {
    if (wxTextCtrl* edit = list_->GetEditControl()) {
        if (text) edit->SetValue(W(*text));
        list_->EndEditLabel(!text.has_value());
    }
}

void WxListView::SetMode(ListMode mode) {
    if (mode == Mode()) return;
    ListView::SetMode(mode);
    Rebuild();
}

// Refills the native list from the base and columns_ after a change of mode. Columns come before
// rows, since a row's further texts need existing columns, and the selection is set once the row
// exists.
void WxListView::Rebuild() {
    rebuilding_ = true;
    list_->ClearAll();
    list_->SetWindowStyleFlag(ModeStyle(Mode()) | style_ | wxBORDER_THEME);
    if (Mode() == ListMode::Report)
        for (std::size_t c = 0; c < columns_.size(); ++c)
            list_->InsertColumn(static_cast<long>(c), W(columns_[c].text),
                                columns_[c].alignment == 1 ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                                columns_[c].width);
    for (int i = 0; i < ItemCount(); ++i) {
        list_->InsertItem(i, W(ItemText(i, 0)), ItemImage(i));
        // Starts at 1 because InsertItem has already set the text of column 0.
        if (Mode() == ListMode::Report)
            for (int c = 1; c < static_cast<int>(columns_.size()); ++c)
                list_->SetItem(i, c, W(ItemText(i, c)));
        if (IsSelected(i)) list_->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    rebuilding_ = false;
}

void WxListView::Arrange() {
    ListView::Arrange();
    // Only the two icon modes place items freely, so only they are arranged natively.
    if (Mode() == ListMode::Icon || Mode() == ListMode::SmallIcon) list_->Arrange();
}

// Gives the row under the point, or -1 when the point is not on an item.
int WxListView::HitTest(Point client) const {
    int flags = 0;
    const long index = list_->HitTest(wxPoint(client.x, client.y), flags);
    return (flags & wxLIST_HITTEST_ONITEM) ? static_cast<int>(index) : -1;
}

} // namespace compat::ui::desktop
