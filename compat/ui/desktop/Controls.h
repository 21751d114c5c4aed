// The desktop backend's controls (wxWidgets): declarations shared by its sources.
#pragma once

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stc/stc.h>
#include <wx/treectrl.h>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

// Presents TextEdit over a native control, with one pointer for a wxStyledTextCtrl and one for a
// plain wxTextCtrl. Text crosses the interface as UTF-16, so positions need converting for a
// control that counts in other units.
class WxTextEdit : public Wx<TextEdit> {
public:
    WxTextEdit(Toolkit& kit, Widget* parent, int id, TextEditStyle style, wxWindow* nativeParent,
               const Rect& rect);
    void SetText(const std::u16string& text) override;
    std::u16string GetText() const override;
    void GetSel(int& start, int& end) const override;
    void SetSel(int start, int end) override;
    void ReplaceSel(const std::u16string& text) override;
    void ScrollCaret() override;
    int LineCount() const override;
    int LineFromChar(int position) const override;
    int LineIndex(int line) const override;
    std::u16string Line(int line) const override;
    bool Modified() const override;
    void SetModified(bool modified) override;
    bool CanUndo() const override;
    void Undo() override;
    void EmptyUndoBuffer() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void Clear() override;
    void SetFont(const FontSpec& font) override;
    FontSpec Font() const override;
    void SetColours(std::uint32_t text, std::uint32_t background) override;

private:
    // wxStyledTextCtrl counts positions in bytes of UTF-8: just after a single "é" at the start,
    // the UTF-16 position is 1 but the styled control's is 2. The two agree only while the text
    // before the position is plain ASCII.
    int ToNative(int position) const;
    int FromNative(int position) const;
    wxStyledTextCtrl* stc_ = nullptr;
    wxTextCtrl* text_ = nullptr;
    bool forcedModified_ = false;
    FontSpec font_;
};

// The tree keeps its items in the widget's own store; native items are made only when their parent is
// expanded (or an item must be shown), so a tree of a million items is ready at once.
class WxTreeView : public Wx<TreeView> {
public:
    WxTreeView(Toolkit& kit, Widget* parent, int id, bool editLabels, wxWindow* nativeParent,
               const Rect& rect);
    void SetImages(const std::vector<std::string>& names, int size) override;
    TreeItem InsertItem(TreeItem parent, const std::u16string& text, int image, int selectedImage) override;
    void DeleteItem(TreeItem item) override;
    void DeleteAllItems() override;
    void SetItemText(TreeItem item, const std::u16string& text) override;
    void Expand(TreeItem item) override;
    void Collapse(TreeItem item) override;
    void SelectItem(TreeItem item) override;
    void EnsureVisible(TreeItem item) override;
    void EditLabel(TreeItem item) override;
    // The optional keeps a label edited down to nothing (empty text) apart from an edit that ends
    // with no text at all.
    void EndLabelEdit(std::optional<std::u16string> text) override;
    TreeItem HitTest(Point client) const override;
    void SetRedraw(bool on) override;
    // Items added or deleted directly through this pointer bypass native_ and childrenShown_,
    // which would then no longer match the control.
    wxTreeCtrl* Tree() const { return tree_; }
    // The native item of an item, made (with its ancestors) when it is not yet.
    wxTreeItemId ShowItem(TreeItem item);

private:
    TreeItem Handle(const wxTreeItemId& id) const;
    // Being const, this can only look up what native_ already holds; ShowItem is the call that
    // makes a missing native item.
    wxTreeItemId Native(TreeItem item) const;
    // wxTreeCtrl can add an item only below one that exists, so the parent must have its native
    // item first. That is why showing a deep item makes its ancestors too.
    wxTreeItemId Append(const wxTreeItemId& parent, TreeItem item);
    void ShowChildren(TreeItem item);
    void ForgetNative(TreeItem item);
    wxTreeCtrl* tree_;
    wxTreeItemId root_;
    // Handle 1 is at index 0 and handle 5 at index 4. A handle of 0 has no slot, so it must be
    // ruled out before indexing this or childrenShown_.
    std::vector<wxTreeItemId> native_; // by handle - 1
    std::vector<bool> childrenShown_;  // by handle - 1
    // A count can follow changes nested in one another, where a bool would be cleared by the
    // innermost one.
    int quiet_ = 0;                    // native events of our own changes are not reported
    int imageCount_ = 0;
};

class WxListView : public Wx<ListView> {
public:
    WxListView(Toolkit& kit, Widget* parent, int id, bool editLabels, bool single, wxWindow* nativeParent,
               const Rect& rect);
    void SetImages(const std::vector<std::string>& small, const std::vector<std::string>& large) override;
    void InsertColumn(int index, const std::u16string& text, int width, int alignment) override;
    int InsertItem(int index, const std::u16string& text, int image) override;
    void DeleteItem(int index) override;
    void DeleteAllItems() override;
    void SetItemText(int index, int column, const std::u16string& text) override;
    void SetSelected(int index, bool selected) override;
    int TopIndex() const override;
    void EnsureVisible(int index) override;
    void EditLabel(int index) override;
    void EndLabelEdit(std::optional<std::u16string> text) override;
    void SetMode(ListMode mode) override;
    void Arrange() override;
    int HitTest(Point client) const override;
    wxListCtrl* List() const { return list_; }

private:
    void Rebuild();
    struct Column {
        std::u16string text;
        int width, alignment;
    };
    wxListCtrl* list_;
    // A wxListCtrl has columns only in report view, so their text, width and alignment are held
    // here, where they outlast a change to another mode.
    std::vector<Column> columns_;
    long style_;
    bool rebuilding_ = false;
};

} // namespace compat::ui::desktop
