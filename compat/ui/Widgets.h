// Widgets of the user-interface stand-in: frames, dialogs, containers and controls with the state and events
// programs of the system use, in the platform's terms (tree items as handles, list items by index, edit
// positions in UTF-16 code units).
//
// Every widget is made by the current toolkit (compat/ui/Toolkit.h) with a parent that owns it; Destroy()
// removes a widget and its children. The classes here hold the state themselves and are the headless
// widgets; a desktop backend derives from them and keeps the state in its native controls instead. Events
// are plain callbacks that the program sets. Changes a program makes through these calls raise the same
// events a user's action would where the platform does so (selecting a tree item reports the selection).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/Window.h"

namespace compat::ui {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// A font as the platform describes one: `height` in pixels, negative for the height of the characters
// without internal leading (0: the toolkit's default size).
struct FontSpec {
    std::u16string face;
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool fixedPitch = false;
    bool operator==(const FontSpec&) const = default;
};

enum class CursorShape {
    Arrow,
    No,
    Wait,
    Cross,
    Pencil,
    PaintBrush,
    IBeam,
    Magnifier,
    Bullseye,
    Hand,
    Spray
};

class Toolkit;

class Widget {
public:
    Widget(Toolkit& toolkit, Widget* parent, int id);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    Toolkit& Kit() const { return toolkit_; }
    Widget* Parent() const { return parent_; }
    int Id() const { return id_; }
    std::vector<Widget*> Children() const;
    // The first descendant with the id, depth first; null when none.
    Widget* FindChild(int id) const;
    bool IsDescendantOf(const Widget* ancestor) const;

    virtual void Show(bool show);
    virtual bool IsShown() const { return shown_; }
    virtual void Enable(bool enable);
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetFocus();
    virtual bool HasFocus() const;
    // In the parent's client coordinates (screen coordinates for top-level windows).
    virtual Rect GetRect() const { return rect_; }
    virtual void SetRect(const Rect& rect);
    virtual Size ClientSize() const;
    virtual Point ClientToScreen(Point p) const;
    virtual void SetText(const std::u16string& text) { text_ = text; }
    virtual std::u16string GetText() const { return text_; }
    virtual void Refresh() {}
    virtual void CaptureMouse();
    virtual void ReleaseMouse();
    virtual bool IsMinimized() const { return false; }

    // Removes the widget and its children; the pointer is dangling afterwards.
    void Destroy();

    // Events. onSize follows a change of size; onContextMenu gets the screen point of a right click.
    std::function<void()> onSetFocus, onKillFocus, onSize;
    std::function<void(Point screen)> onContextMenu;
    // While the widget holds the mouse capture: the cursor's screen position.
    std::function<void(Point screen)> onMouseMove, onLeftUp;
    std::function<void()> onCaptureLost;

    // For backends: the flag that handlers of native events check before they reach a destroyed widget.
    const std::shared_ptr<bool>& Alive() const { return alive_; }
    // Called once, first, when Destroy() removes this widget as the top of a subtree.
    virtual void DestroyNative() {}
    // Focus bookkeeping of the headless toolkit: the widget gains the focus and raises its events.
    void TakeFocusHeadless();

private:
    friend class Toolkit;
    Toolkit& toolkit_;
    Widget* parent_;
    int id_;
    std::vector<std::unique_ptr<Widget>> children_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Rect rect_;
    std::u16string text_;
    bool shown_ = true;
    bool enabled_ = true;
};

// ---- Controls ----

class Panel : public Widget {
public:
    using Widget::Widget;
};

class Label : public Widget {
public:
    using Widget::Widget;
};

// A static that shows an image by name.
class ImageView : public Widget {
public:
    using Widget::Widget;
    virtual void SetImage(const std::string& name, int size) {
        image_ = name;
        imageSize_ = size;
    }
    const std::string& Image() const { return image_; }

private:
    std::string image_;
    int imageSize_ = 0;
};

class Button : public Widget {
public:
    Button(Toolkit& toolkit, Widget* parent, int id, bool isDefault)
        : Widget(toolkit, parent, id), isDefault_(isDefault) {}
    bool IsDefault() const { return isDefault_; }
    // Presses the button: raises onClick.
    void Click() {
        if (onClick) onClick();
    }
    std::function<void()> onClick;

private:
    bool isDefault_;
};

class CheckBox : public Widget {
public:
    using Widget::Widget;
    virtual void SetChecked(bool checked) { checked_ = checked; }
    virtual bool IsChecked() const { return checked_; }

private:
    bool checked_ = false;
};

struct TextEditStyle {
    bool multiline = false;
    bool readOnly = false;
    bool password = false;
    bool processTabs = false; // Tab and Enter go into the text
};

class TextEdit : public Widget {
public:
    TextEdit(Toolkit& toolkit, Widget* parent, int id, TextEditStyle style)
        : Widget(toolkit, parent, id), style_(style) {}
    const TextEditStyle& Style() const { return style_; }

    void SetText(const std::u16string& text) override;
    int TextLength() const { return static_cast<int>(GetText().size()); }
    // The selection [start, end); with nothing selected both are the caret.
    virtual void GetSel(int& start, int& end) const;
    virtual void SetSel(int start, int end);
    virtual void ReplaceSel(const std::u16string& text);
    virtual void ScrollCaret() {}
    virtual int LineCount() const;
    // The line holding the position (-1: the caret, or the start of the selection).
    virtual int LineFromChar(int position) const;
    // The position of a line's first character (-1: the caret's line); -1 past the last line.
    virtual int LineIndex(int line) const;
    virtual std::u16string Line(int line) const;
    virtual bool Modified() const { return modified_; }
    virtual void SetModified(bool modified) { modified_ = modified; }
    virtual bool CanUndo() const { return undo_.has_value(); }
    virtual void Undo();
    virtual void EmptyUndoBuffer() { undo_.reset(); }
    virtual void Cut();
    virtual void Copy();
    virtual void Paste();
    virtual void Clear();
    virtual void SetFont(const FontSpec& font) { font_ = font; }
    virtual FontSpec Font() const { return font_; }
    // Colours of the text and of the background, 0x00BBGGRR.
    virtual void SetColours(std::uint32_t text, std::uint32_t background) {
        textColour_ = text;
        backColour_ = background;
    }
    std::uint32_t TextColour() const { return textColour_; }
    virtual void SetLimit(int characters) { limit_ = characters; }

    // A user's typing: replaces the selection, sets the modified flag and keeps one undo step.
    void Type(const std::u16string& text);

    std::function<void()> onChange;

private:
    struct UndoState {
        std::u16string text;
        int start, end;
    };
    TextEditStyle style_;
    int selStart_ = 0, selEnd_ = 0;
    bool modified_ = false;
    std::optional<UndoState> undo_;
    FontSpec font_;
    int limit_ = 0;
    std::uint32_t textColour_ = 0, backColour_ = 0xFFFFFF;
};

class ComboBox : public Widget {
public:
    using Widget::Widget;
    virtual int InsertItem(int index, const std::u16string& text, int indent);
    virtual void DeleteItem(int index);
    virtual int Count() const { return static_cast<int>(items_.size()); }
    virtual std::u16string ItemText(int index) const;
    virtual int Selection() const { return selection_; }
    // Selects an item (-1: none); raises onSelChanged only for a user's choice (Choose).
    virtual void SetSelection(int index);
    void Choose(int index) {
        SetSelection(index);
        if (onSelChanged) onSelChanged();
    }
    std::function<void()> onSelChanged;

protected:
    struct Item {
        std::u16string text;
        int indent;
    };
    std::vector<Item> items_;
    int selection_ = -1;
};

// Tree items are handles; 0 is no item, and the parent of top-level items.
using TreeItem = std::uintptr_t;
constexpr TreeItem kNoItem = 0;

class TreeView : public Widget {
public:
    using Widget::Widget;
    // The images items name by index.
    virtual void SetImages(const std::vector<std::string>& names, int size);
    // Appends an item as the last child of `parent` (kNoItem: at the top level).
    virtual TreeItem InsertItem(TreeItem parent, const std::u16string& text, int image, int selectedImage);
    virtual void DeleteItem(TreeItem item);
    virtual void DeleteAllItems();
    virtual bool Exists(TreeItem item) const;
    virtual std::u16string ItemText(TreeItem item) const;
    virtual void SetItemText(TreeItem item, const std::u16string& text);
    virtual int ItemImage(TreeItem item) const;
    virtual std::uintptr_t ItemData(TreeItem item) const;
    virtual void SetItemData(TreeItem item, std::uintptr_t data);
    virtual TreeItem ParentItem(TreeItem item) const;
    virtual TreeItem FirstChild(TreeItem item) const;
    virtual TreeItem RootItem() const { return FirstChild(kNoItem); }
    virtual bool IsExpanded(TreeItem item) const;
    // Expanding and collapsing raise onItemExpanding first.
    virtual void Expand(TreeItem item);
    virtual void Collapse(TreeItem item);
    virtual TreeItem Selection() const { return selection_; }
    // Selects (kNoItem: clears) and raises onSelChanged when the selection changes.
    virtual void SelectItem(TreeItem item);
    virtual void EnsureVisible(TreeItem item);
    // Opens an item's label for editing when onBeginLabelEdit allows it.
    virtual void EditLabel(TreeItem item);
    virtual TreeItem EditingItem() const { return editing_; }
    // Ends the label editing: the text (nullopt: cancelled) goes to onEndLabelEdit, which accepts it or
    // keeps the old label.
    virtual void EndLabelEdit(std::optional<std::u16string> text);
    virtual TreeItem HitTest(Point client) const;
    virtual void SetRedraw(bool on) { redraw_ = on; }
    bool Redraw() const { return redraw_; }
    // The items under `item` (kNoItem: the top level), in order.
    virtual std::vector<TreeItem> ChildItems(TreeItem item) const;

    std::function<void(TreeItem)> onSelChanged;
    std::function<bool(TreeItem)> onBeginLabelEdit;
    std::function<bool(TreeItem, const std::optional<std::u16string>&)> onEndLabelEdit;
    std::function<void(TreeItem, bool expanding)> onItemExpanding;
    std::function<void(TreeItem)> onBeginDrag;
    std::function<void()> onDoubleClick;

    // Headless: the item a point "hits" in HitTest (tests set it to stand for the mouse).
    TreeItem hitItem = kNoItem;

protected:
    // For a backend that shows the items kept here: state changes that raise no event.
    void SetExpandedState(TreeItem item, bool expanded);
    bool HasChildItems(TreeItem item) const;

private:
    // The children of an item (or of the top level) are linked from first to last.
    struct Links {
        TreeItem first = kNoItem, last = kNoItem;
    };
    struct Item {
        TreeItem parent = kNoItem, prev = kNoItem, next = kNoItem;
        Links children;
        std::u16string text;
        int image = 0, selectedImage = 0;
        std::uintptr_t data = 0;
        bool expanded = false;
        bool live = false; // false once deleted
    };
    // Items are kept in blocks of this many, which never move: a tree of a million items is made
    // without an allocation of its own, or a child list, for each item.
    static constexpr std::size_t kBlock = 4096;
    Item* Find(TreeItem item);
    const Item* Find(TreeItem item) const;
    Links& ChildLinks(TreeItem parent);
    void Unlink(TreeItem item);
    void Forget(TreeItem item);
    std::vector<std::unique_ptr<Item[]>> blocks_; // by (handle - 1) / kBlock
    std::size_t handed_ = 0;                      // handles given out, the last one's number
    Links top_;
    std::vector<std::string> images_;
    TreeItem selection_ = kNoItem;
    TreeItem editing_ = kNoItem;
    bool redraw_ = true;
};

enum class ListMode { Icon, SmallIcon, List, Report };

class ListView : public Widget {
public:
    using Widget::Widget;
    virtual void SetImages(const std::vector<std::string>& small, const std::vector<std::string>& large);
    // Alignment: 0 left, 1 right.
    virtual void InsertColumn(int index, const std::u16string& text, int width, int alignment);
    virtual int InsertItem(int index, const std::u16string& text, int image);
    virtual void DeleteItem(int index);
    virtual void DeleteAllItems();
    virtual int ItemCount() const { return static_cast<int>(items_.size()); }
    virtual std::u16string ItemText(int index, int column) const;
    virtual void SetItemText(int index, int column, const std::u16string& text);
    virtual int ItemImage(int index) const;
    virtual std::uintptr_t ItemData(int index) const;
    virtual void SetItemData(int index, std::uintptr_t data);
    virtual bool IsSelected(int index) const;
    virtual void SetSelected(int index, bool selected);
    // The next selected item after `after` (-1: from the start); -1 when none.
    virtual int NextSelected(int after) const;
    // The first item shown at the top of the list.
    virtual int TopIndex() const { return topIndex_; }
    virtual void EnsureVisible(int index);
    virtual void EditLabel(int index);
    virtual int EditingItem() const { return editing_; }
    virtual void EndLabelEdit(std::optional<std::u16string> text);
    // The item whose whole label equals the text, ignoring letter case, from `start` + 1; -1 when none.
    virtual int FindItem(const std::u16string& text, int start) const;
    virtual void SetMode(ListMode mode) { mode_ = mode; }
    virtual ListMode Mode() const { return mode_; }
    virtual void Arrange() {}
    virtual int HitTest(Point client) const;

    std::function<bool(int)> onBeginLabelEdit;
    std::function<bool(int, const std::optional<std::u16string>&)> onEndLabelEdit;
    std::function<void()> onClick, onDoubleClick;
    std::function<void(int)> onBeginDrag;

    // Headless: the item HitTest answers, and the first item shown (tests scroll with it).
    int hitItem = -1;
    int topIndex_ = 0;

private:
    struct Item {
        std::vector<std::u16string> texts;
        int image = 0;
        std::uintptr_t data = 0;
        bool selected = false;
    };
    std::vector<Item> items_;
    int columns_ = 1;
    ListMode mode_ = ListMode::Report;
    int editing_ = -1;
};

class WebView : public Widget {
public:
    using Widget::Widget;
    virtual void SetSilent(bool silent) { silent_ = silent; }
    bool Silent() const { return silent_; }
    virtual void Navigate(const std::u16string& path) {
        location_ = path;
        ++navigations_;
    }
    std::u16string Location() const { return location_; }
    int Navigations() const { return navigations_; }

private:
    bool silent_ = false;
    std::u16string location_;
    int navigations_ = 0;
};

// Pages are panels made with the notebook as their parent and then added.
class Notebook : public Widget {
public:
    using Widget::Widget;
    virtual void AddPage(Widget* page, const std::u16string& title);
    virtual int PageCount() const { return static_cast<int>(pages_.size()); }
    virtual Widget* Page(int index) const;
    virtual int ActivePage() const { return active_; }
    // Shows a page; raises onPageChanged when it changes.
    virtual void SetActivePage(int index);
    // The pages fill the notebook but for the row of tabs.
    void SetRect(const Rect& rect) override;
    static constexpr int kTabRowHeight = 24;
    std::u16string PageTitle(int index) const;
    std::function<void(int)> onPageChanged;

private:
    std::vector<Widget*> pages_;
    std::vector<std::u16string> titles_;
    int active_ = -1;
};

// Two panes side by side, made with the splitter as their parent.
class Splitter : public Widget {
public:
    using Widget::Widget;
    virtual void SetPanes(Widget* left, Widget* right, int sashPosition);
    Widget* Pane(int column) const { return column == 0 ? left_ : right_; }
    // The column of the pane that holds the keyboard focus, or that held it last; -1 before any did.
    virtual int ActiveColumn() const;

private:
    Widget* left_ = nullptr;
    Widget* right_ = nullptr;
};

// Mouse flags of raw mouse input: the buttons and keys held.
constexpr unsigned kMouseLeft = 0x1;
constexpr unsigned kMouseRight = 0x2;
constexpr unsigned kMouseShift = 0x4;
constexpr unsigned kMouseControl = 0x8;
constexpr unsigned kMouseMiddle = 0x10;

struct MouseInput {
    enum class Kind { LeftDown, LeftUp, LeftDouble, RightDown, RightUp, Move, Wheel };
    Kind kind = Kind::Move;
    Point client;
    unsigned flags = 0; // the buttons and keys held during the event
    int wheelDelta = 0; // a wheel's turn: 120 a notch, positive away from the user
};

// A surface that shows a picture the program paints and hands it the raw mouse and key input.
class DrawingArea : public Widget {
public:
    using Widget::Widget;
    // Shows `width` x `height` pixels (0xAARRGGBB in the machine's byte order, rows top first), copied.
    virtual void SetPicture(int width, int height, const std::uint32_t* pixels);
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }
    const std::vector<std::uint32_t>& Picture() const { return picture_; }
    virtual void SetCursorShape(CursorShape shape) {
        cursor_ = shape;
        moduleCursor_ = 0;
    }
    CursorShape Cursor() const { return cursor_; }
    // A cursor of the module's resources by its id (LoadCursorPicture); 0 goes back to the shape.
    virtual void SetModuleCursor(int id) { moduleCursor_ = id; }
    int ModuleCursor() const { return moduleCursor_; }
    virtual void SetToolTip(const std::u16string& text) { toolTip_ = text; }
    const std::u16string& ToolTip() const { return toolTip_; }
    // Puts the mouse pointer at a point of the area.
    virtual void WarpPointer(Point client) { warpedTo = client; }
    Point warpedTo;

    std::function<void(const MouseInput&)> onMouse;
    // A key pressed while the area has the keyboard: its code as accelerators name it; true takes it.
    std::function<bool(int key, bool ctrl, bool shift, bool alt)> onKey;

    // Input as the user's would come (tests and scripts).
    void Mouse(MouseInput::Kind kind, Point client, unsigned flags, int wheelDelta = 0) {
        if (onMouse) onMouse({kind, client, flags, wheelDelta});
    }

private:
    int pictureWidth_ = 0, pictureHeight_ = 0;
    std::vector<std::uint32_t> picture_;
    CursorShape cursor_ = CursorShape::Arrow;
    int moduleCursor_ = 0;
    std::u16string toolTip_;
};

// A horizontal slider over a range of positions.
class Slider : public Widget {
public:
    using Widget::Widget;
    virtual void SetRange(int minimum, int maximum) {
        min_ = minimum;
        max_ = maximum;
    }
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    virtual void SetPosition(int position) { pos_ = position; }
    virtual int Position() const { return pos_; }
    // The user moved it: the new position.
    std::function<void(int)> onScroll;
    void Drag(int position) {
        SetPosition(position);
        if (onScroll) onScroll(Position());
    }

private:
    int min_ = 0, max_ = 0, pos_ = 0;
};

// A drop-down box with an edit field whose items the program paints.
class PaintedComboBox : public ComboBox {
public:
    using ComboBox::ComboBox;
    virtual void SetItemHeight(int height) { itemHeight_ = height; }
    int ItemHeight() const { return itemHeight_; }
    virtual void SetDropWidth(int width) { dropWidth_ = width; }
    int DropWidth() const { return dropWidth_; }
    virtual std::u16string EditText() const { return editText; }
    // Paints item `index` into `pixels` (width x height, 0xAARRGGBB, top row first).
    std::function<void(int index, int width, int height, bool selected, std::vector<std::uint32_t>& pixels)>
        onDrawItem;
    // The list is about to drop down.
    std::function<void()> onDropDown;
    std::u16string editText; // the headless box's edit field

private:
    int itemHeight_ = 16, dropWidth_ = 0;
};

enum class ToolKind { Normal, Check, DropDown, Separator };

struct ToolSpec {
    int id = 0;
    std::string image;
    std::u16string tooltip;
    ToolKind kind = ToolKind::Normal;
};

class ToolBar : public Widget {
public:
    using Widget::Widget;
    virtual void AddTool(const ToolSpec& tool) { tools_.push_back({tool, true, false}); }
    virtual void Realize() {}
    virtual void SetToolEnabled(int id, bool enabled);
    virtual void SetToolChecked(int id, bool checked);
    bool ToolEnabled(int id) const;
    bool ToolChecked(int id) const;
    std::vector<ToolSpec> Tools() const;
    // The button's rectangle in screen coordinates.
    virtual Rect ToolRect(int id) const;
    // A click of a button; a drop-down button's arrow raises onDropDown instead.
    std::function<void(int id)> onTool;
    std::function<void(int id)> onDropDown;

private:
    struct Tool {
        ToolSpec spec;
        bool enabled, checked;
    };
    std::vector<Tool> tools_;
};

class StatusBar : public Widget {
public:
    using Widget::Widget;
    virtual void SetPaneText(int pane, const std::u16string& text);
    std::u16string PaneText(int pane) const;

private:
    std::vector<std::u16string> panes_;
};

} // namespace compat::ui
