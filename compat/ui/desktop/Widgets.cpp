/*
 * Wraps wxWidgets controls as the widgets of a toolkit and holds the factory methods that make
 * them. A typical Create method builds a wrapper, makes the native control under the parent's
 * native window, joins the two with Attach, binds native events to the wrapper's callbacks, and
 * hands ownership to Own, which returns a plain pointer. Many setters call the portable base class
 * first and then push the result into the native control, so Attach has to come before they are
 * used. Most handlers go through WhileAlive because a native control can still send events after
 * its wrapper has gone. The drawing area's mouse handlers also share one global that names the
 * window whose event is being delivered.
 */
#include <wx/odcombo.h>
#include <wx/statline.h>

#include <dlfcn.h>
#include <map>
#include <optional>

#include "compat/ui/Display.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/desktop/Controls.h"
#include "compat/ui/desktop/Frames.h"

namespace compat::ui::desktop {

// ---- Plain controls ----

// An area given a drop handler takes files dropped on its native window (DropFiles.cpp).
void AcceptDroppedFiles(const DrawingArea* area);
std::uint32_t RunDesktopDrag(const DataSource& data, std::uint32_t allowedEffects, WindowHandle startWindow);

namespace {

class WxPanel : public Wx<Panel> {
public:
    using Wx<Panel>::Wx;
};
class WxLabel : public Wx<Label> {
public:
    using Wx<Label>::Wx;
};

class WxImageView : public Wx<ImageView> {
public:
    using Wx<ImageView>::Wx;
    // The picture is asked for at the largest size that fits the control, but at no less than 8. A
    // request for 32 in a 24 by 20 control gives 20, and a control that has no height yet gives 8.
    void SetImage(const std::string& name, int size) override {
        ImageView::SetImage(name, size);
        // The cast yields null when nothing is attached, so such a call only records the name and
        // size in the base.
        if (auto* s = dynamic_cast<wxStaticBitmap*>(native_)) {
            const wxSize area = s->GetSize();
            s->SetBitmap(ImageByName(name, std::max(8, std::min({size, area.x, area.y}))));
        }
    }
};

class WxButton : public Wx<Button> {
public:
    using Wx<Button>::Wx;
};

class WxCheckBox : public Wx<CheckBox> {
public:
    using Wx<CheckBox>::Wx;
    // The checked state lives in the native control alone. The base is not called, so both methods
    // need an attached control.
    void SetChecked(bool checked) override { static_cast<wxCheckBox*>(native_)->SetValue(checked); }
    bool IsChecked() const override { return static_cast<wxCheckBox*>(native_)->GetValue(); }
};

// A box whose items the widget keeps and its native box shows as well.
template <class Base> class WxItemBox : public Wx<Base> {
public:
    using Wx<Base>::Wx;
    // The item interface is a side base of the native boxes, which is why this needs a
    // dynamic_cast. The callers use the result unchecked, so a box must be attached first.
    wxItemContainer* Items() const { return dynamic_cast<wxItemContainer*>(this->native_); }
    int InsertItem(int index, const std::u16string& text, int indent) override {
        // The base settles the real position, and the native list uses that same index, so the two
        // lists stay in step. Indentation exists only in the native text, at three spaces a level:
        // an indent of 2 puts six spaces in front, and a negative indent puts none.
        const int at = ComboBox::InsertItem(index, text, indent);
        Items()->Insert(W(std::u16string(static_cast<std::size_t>(std::max(0, indent)) * 3, u' ') + text),
                        at);
        return at;
    }
    void DeleteItem(int index) override {
        ComboBox::DeleteItem(index);
        // The native count is checked here because wx asserts on an index outside its list.
        if (index >= 0 && index < static_cast<int>(Items()->GetCount())) Items()->Delete(index);
    }
    void SetSelection(int index) override {
        ComboBox::SetSelection(index);
        // The selection is read back from the base instead of reusing the index, so the native box
        // shows what the base settled on. A negative value clears the native selection.
        Items()->SetSelection(this->Selection() < 0 ? wxNOT_FOUND : this->Selection());
    }
};

class WxComboBox : public WxItemBox<ComboBox> {
public:
    using WxItemBox<ComboBox>::WxItemBox;
    // The text comes from the widget's own items and not from the native box, whose strings carry
    // the indentation spaces.
    std::u16string GetText() const override { return ItemText(Selection()); }
};

class WxNotebook : public Wx<Notebook> {
public:
    using Wx<Notebook>::Wx;
    wxNotebook* Book() const { return static_cast<wxNotebook*>(native_); }
    // The page goes into pages_ before the native call, so a page-change handler that ran inside
    // that call would already find it. Native order and pages_ order must match, since both are
    // addressed by the same index. Only the first page is selected as it is added.
    void AddPage(Widget* page, const std::u16string& title) override {
        pages_.push_back(page);
        titles_.push_back(title);
        Book()->AddPage(desktop::Kit().NativeOf(page), W(title), pages_.size() == 1);
    }
    int PageCount() const override { return static_cast<int>(pages_.size()); }
    Widget* Page(int index) const override {
        return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
    }
    // The native book is the only record of the active page; it answers -1 while there are no
    // pages.
    int ActivePage() const override { return Book()->GetSelection(); }
    void SetActivePage(int index) override {
        // SetSelection sends a page-changed event, so onPageChanged also runs for switches made by
        // the program. Asking for the page already shown, or for one out of range, does nothing.
        if (index >= 0 && index < PageCount() && index != ActivePage()) Book()->SetSelection(index);
    }
    std::vector<Widget*> pages_;
    std::vector<std::u16string> titles_;
};

class WxSplitter : public Wx<Splitter> {
public:
    using Wx<Splitter>::Wx;
    // The panes take the sizes the splitter gives them: the minimum size a pane's window got from the
    // rectangle it was made with (the splitter's whole area, say) would hold the sash there, leaving the
    // other pane no width.
    void SetPanes(Widget* left, Widget* right, int sash) override {
        Splitter::SetPanes(left, right, sash);
        wxWindow* one = desktop::Kit().NativeOf(left);
        wxWindow* two = desktop::Kit().NativeOf(right);
        one->SetMinSize(wxDefaultSize);
        two->SetMinSize(wxDefaultSize);
        // Both windows must be children of the splitter window. A positive sash is the width of
        // the left pane, a negative one the width of the right pane, and 0 splits the area in
        // half.
        static_cast<wxSplitterWindow*>(native_)->SplitVertically(one, two, sash);
    }
};

class WxToolBar : public Wx<ToolBar> {
public:
    using Wx<ToolBar>::Wx;
    wxToolBar* Bar() const { return static_cast<wxToolBar*>(native_); }
    void AddTool(const ToolSpec& t) override {
        ToolBar::AddTool(t);
        // A separator has no command, so it is added without an id, a picture or a tooltip.
        if (t.kind == ToolKind::Separator) {
            Bar()->AddSeparator();
            return;
        }
        const wxItemKind kind = t.kind == ToolKind::Check      ? wxITEM_CHECK
                                : t.kind == ToolKind::DropDown ? wxITEM_DROPDOWN
                                                               : wxITEM_NORMAL;
        // The tooltip text serves as both the label and the short help. The native id is
        // WxId(t.id), and later calls for this tool must convert the id the same way to find it.
        Bar()->AddTool(WxId(t.id), W(t.tooltip), ImageByName(t.image, 16), W(t.tooltip), kind);
    }
    // wx wants this call after tools have been added, so that the bar lays them out.
    void Realize() override { Bar()->Realize(); }
    void SetToolEnabled(int id, bool enabled) override {
        ToolBar::SetToolEnabled(id, enabled);
        Bar()->EnableTool(WxId(id), enabled);
    }
    void SetToolChecked(int id, bool checked) override {
        ToolBar::SetToolChecked(id, checked);
        Bar()->ToggleTool(WxId(id), checked);
    }
    // Where the toolkit's drawing library has laid the button out: its buttons are wider than their
    // pictures (padding, a drop-down's arrow), so sums of picture sizes put later buttons far to the left.
    Rect ToolRect(int id) const override {
        // The position counts separators too, as the native lookup below does. An unknown id gives
        // an empty rectangle.
        const int position = Bar()->GetToolPos(WxId(id));
        if (position == wxNOT_FOUND) return {};
        using NthItem = void* (*)(void*, int);
        using Allocation = void (*)(void*, int*);
        using Children = void* (*)(void*);
        using Free = void (*)(void*);
        // The GTK functions are looked up by name at run time, so this code needs neither GTK
        // headers nor a direct link to it. Being static, the lookups run once, and if one of them
        // fails the method falls back to the rectangle of the whole bar.
        static const auto nth = reinterpret_cast<NthItem>(::dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
        static const auto allocation =
            reinterpret_cast<Allocation>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
        static const auto children =
            reinterpret_cast<Children>(::dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
        static const auto freeList = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "g_list_free"));
        if (nth && allocation && children && freeList) {
            // The bar's native window holds the tool bar itself.
            struct List {
                // The fields repeat the layout of GLib's GList and must keep this order, since the
                // list returned by GTK is read through them.
                void* data;
                List* next;
                List* prev;
            };
            void* toolbar = Bar()->GetHandle();
            // GTK returns a new list that the caller has to free, while the widgets in it stay the
            // container's. The first child is therefore read before the list is released. With no
            // children the list is null and the handle itself is used.
            if (auto* first = static_cast<List*>(children(toolbar))) {
                toolbar = first->data;
                freeList(first);
            }
            if (void* item = nth(toolbar, position)) {
                // Four ints have the same layout as the GtkAllocation structure that the call
                // fills.
                int a[4] = {}; // x, y, width, height in the bar
                allocation(item, a);
                const wxPoint o = Bar()->GetScreenPosition();
                // The bar's screen origin is added to give screen coordinates. A bar at (100, 50)
                // with a button at 30, 2 sized 24 by 22 gives left 130, top 52, right 154, bottom
                // 74.
                return {o.x + a[0], o.y + a[1], o.x + a[0] + a[2], o.y + a[1] + a[3]};
            }
        }
        // Without the GTK functions or the item, the whole bar's screen rectangle stands in for
        // the button's.
        const wxPoint o = Bar()->GetScreenPosition();
        const wxSize s = Bar()->GetSize();
        return {o.x, o.y, o.x + s.x, o.y + s.y};
    }
    // Has to run after Attach, because it binds on the native bar. With no callback set, the event
    // is skipped and travels on to the parent windows. The callbacks are looked up when an event
    // arrives, so they can be set after this call.
    void Bind() {
        Bar()->wxEvtHandler::Bind(wxEVT_TOOL, WhileAlive<wxCommandEvent>(this, [this](wxCommandEvent& e) {
                                      if (onTool)
                                          onTool(CommandOf(e.GetId()));
                                      else
                                          e.Skip();
                                  }));
        Bar()->wxEvtHandler::Bind(wxEVT_TOOL_DROPDOWN,
                                  WhileAlive<wxCommandEvent>(this, [this](wxCommandEvent& e) {
                                      if (onDropDown)
                                          onDropDown(CommandOf(e.GetId()));
                                      else
                                          e.Skip();
                                  }));
    }
};

class WxStatusBar : public Wx<StatusBar> {
public:
    using Wx<StatusBar>::Wx;
    void SetPaneText(int pane, const std::u16string& text) override {
        StatusBar::SetPaneText(pane, text);
        auto* bar = static_cast<wxStatusBar*>(native_);
        // The base is given the text for whichever pane was named, but the native bar only for a
        // field it has, since wx asserts on a field number past the end.
        if (pane < bar->GetFieldsCount()) bar->SetStatusText(W(text), pane);
    }
};

// ---- Drawing areas, sliders and painted boxes ----

wxImage ImageOf(int width, int height, const std::uint32_t* pixels) {
    // The false leaves the image memory uncleared, because the loop below overwrites every pixel.
    wxImage image(std::max(width, 1), std::max(height, 1), false);
    unsigned char* rgb = image.GetData();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) {
        rgb[3 * i] = (pixels[i] >> 16) & 0xFF;
        rgb[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
        rgb[3 * i + 2] = pixels[i] & 0xFF;
    }
    return image;
}

// A shape without a case of its own gets the arrow.
wxStockCursor StockCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::No:
        return wxCURSOR_NO_ENTRY;
    case CursorShape::Wait:
        return wxCURSOR_WAIT;
    case CursorShape::Cross:
        return wxCURSOR_CROSS;
    case CursorShape::Pencil:
        return wxCURSOR_PENCIL;
    case CursorShape::PaintBrush:
        return wxCURSOR_PAINT_BRUSH;
    case CursorShape::IBeam:
        return wxCURSOR_IBEAM;
    case CursorShape::Magnifier:
        return wxCURSOR_MAGNIFIER;
    case CursorShape::Bullseye:
        return wxCURSOR_BULLSEYE;
    case CursorShape::Hand:
        return wxCURSOR_HAND;
    case CursorShape::Spray:
        return wxCURSOR_SPRAYCAN;
    default:
        return wxCURSOR_ARROW;
    }
}

class WxDrawingArea : public Wx<DrawingArea> {
public:
    using Wx<DrawingArea>::Wx;
    void SetPicture(int width, int height, const std::uint32_t* pixels) override {
        DrawingArea::SetPicture(width, height, pixels);
        // An empty picture is passed to the base but leaves the old bitmap on screen.
        if (width <= 0 || height <= 0 || !pixels) return;
        // The pixels are copied into the bitmap, so painting does not depend on the caller's
        // buffer staying alive.
        bitmap = wxBitmap(ImageOf(width, height, pixels));
        if (native_) native_->Refresh(false);
    }
    void SetCursorShape(CursorShape shape) override {
        // Skipping needs all three conditions. The first call must get through even if the shape
        // equals the base's starting value, and while a module cursor is set the window may be
        // showing that instead of the stock shape.
        if (shape == Cursor() && cursorSet_ && ModuleCursor() == 0) return;
        DrawingArea::SetCursorShape(shape);
        cursorSet_ = true;
        if (native_) native_->SetCursor(wxCursor(StockCursor(shape)));
    }
    void SetModuleCursor(int id) override {
        if (id == ModuleCursor()) return;
        DrawingArea::SetModuleCursor(id);
        if (!native_) return;
        // Id 0 means no module cursor, so the window returns to the stock shape held by the base.
        if (id == 0) {
            native_->SetCursor(wxCursor(StockCursor(Cursor())));
            return;
        }
        // Each id is built once and then reused. An id without a picture has its arrow stored as
        // well, so the failed load is not repeated.
        auto made = cursors_.find(id);
        if (made == cursors_.end()) made = cursors_.emplace(id, CursorOf(id)).first;
        native_->SetCursor(made->second);
    }
    void SetToolTip(const std::u16string& text) override {
        if (text == ToolTip()) return;
        DrawingArea::SetToolTip(text);
        if (native_) native_->SetToolTip(W(text));
    }
    void WarpPointer(Point client) override {
        DrawingArea::WarpPointer(client);
        if (native_) native_->WarpPointer(client.x, client.y);
    }
    wxBitmap bitmap;

private:
    // The picture of a module cursor, its clear pixels masked; the arrow when the module has none.
    static wxCursor CursorOf(int id) {
        const std::optional<CursorPicture> picture = LoadCursorPicture(id);
        if (!picture) return wxCursor(wxCURSOR_ARROW);
        wxImage image(picture->width, picture->height);
        // Magenta marks the clear pixels; the cursor pictures use black and white only.
        image.SetMaskColour(255, 0, 255);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                // The picture is stored row by row. Code 0 is clear, 2 is white, and any other
                // value is drawn black.
                const std::uint8_t code = picture->pixels[static_cast<std::size_t>(y) * picture->width + x];
                const unsigned char v = code == 2 ? 255 : 0;
                if (code == 0)
                    image.SetRGB(x, y, 255, 0, 255);
                else
                    image.SetRGB(x, y, v, v, v);
            }
        // The hotspot must be set on the image before the cursor is made, as the cursor's
        // constructor reads it from these options.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, picture->hotX);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, picture->hotY);
        return wxCursor(image);
    }
    // False until the first SetCursorShape, so that call reaches the native window whatever the
    // shape.
    bool cursorSet_ = false;
    std::map<int, wxCursor> cursors_;
};

// These bits tell which buttons and keys are held, not which one caused the event, so a move
// during a drag still carries its button.
unsigned MouseFlags(const wxMouseEvent& e) {
    return (e.LeftIsDown() ? kMouseLeft : 0) | (e.RightIsDown() ? kMouseRight : 0) |
           (e.MiddleIsDown() ? kMouseMiddle : 0) | (e.ShiftDown() ? kMouseShift : 0) |
           (e.ControlDown() ? kMouseControl : 0);
}

class WxSlider : public Wx<Slider> {
public:
    using Wx<Slider>::Wx;
    wxSlider* Native() const { return static_cast<wxSlider*>(native_); }
    void SetRange(int minimum, int maximum) override {
        Slider::SetRange(minimum, maximum);
        // The native slider is given at least one step: a range of 5 to 5 becomes 5 to 6 there,
        // while the base receives the values as passed.
        Native()->SetRange(minimum, std::max(minimum + 1, maximum));
    }
    void SetPosition(int position) override {
        Slider::SetPosition(position);
        Native()->SetValue(position);
    }
    // Read from the native slider, so it includes movement by the user that the base was never
    // told about.
    int Position() const override { return Native()->GetValue(); }
};

class WxPaintedComboBox;

// The owner-drawn box asks its widget to paint each item into a picture.
class PaintedBox : public wxOwnerDrawnComboBox {
public:
    PaintedBox(WxPaintedComboBox* widget, wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
        : wxOwnerDrawnComboBox(parent, id, "", pos, size, 0, nullptr, 0), widget_(widget) {}
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    // Cuts the link back to the widget. Afterwards items are left unpainted and measure 16 high.
    void Forget() { widget_ = nullptr; }

private:
    // Not owned, and null once the widget has been destroyed.
    WxPaintedComboBox* widget_;
};

class WxPaintedComboBox : public WxItemBox<PaintedComboBox> {
public:
    using WxItemBox<PaintedComboBox>::WxItemBox;
    ~WxPaintedComboBox() override {
        // The native box may outlive this widget and would otherwise call back through a dangling
        // pointer when it next paints or measures.
        if (Box()) Box()->Forget();
    }
    PaintedBox* Box() const { return static_cast<PaintedBox*>(native_); }
    void SetDropWidth(int width) override {
        PaintedComboBox::SetDropWidth(width);
        Box()->SetPopupMinWidth(width);
    }
    void SetItemHeight(int height) override {
        PaintedComboBox::SetItemHeight(height);
        Box()->Refresh();
    }
    // Unlike the plain combo box, this one is not read-only, so the text is taken from the native
    // field and can be something typed that matches no item.
    std::u16string EditText() const override { return U(Box()->GetValue()); }
    std::u16string GetText() const override { return EditText(); }
};

void PaintedBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    // wx passes wxNOT_FOUND when it paints the box with nothing selected, and there is no item to
    // ask the widget about then.
    if (!widget_ || item == wxNOT_FOUND || !widget_->onDrawItem || rect.width <= 0 || rect.height <= 0)
        return;
    // The picture starts as opaque white, so whatever the callback leaves untouched shows white.
    // The callback draws from (0, 0), and the offset within the control is added only when the
    // bitmap is drawn. A 120 by 18 item gets 2160 pixels.
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height), 0xFFFFFFFFu);
    widget_->onDrawItem(item, rect.width, rect.height, (flags & wxODCB_PAINTING_SELECTED) != 0, pixels);
    dc.DrawBitmap(wxBitmap(ImageOf(rect.width, rect.height, pixels.data())), rect.x, rect.y);
}

// The item number is ignored: all items share the widget's one height.
wxCoord PaintedBox::OnMeasureItem(size_t) const {
    return widget_ ? widget_->ItemHeight() : 16;
}

} // namespace

// ---- Making them ----

Panel* WxToolkit::CreatePopupWindow(Widget* owner, Size size) {
    // The owner only becomes the native parent. The widget itself is made and owned without a
    // parent, unlike those from the other Create methods.
    auto w = std::make_unique<WxPanel>(*this, nullptr, 0);
    wxWindow* parent = owner ? NativeOf(owner) : nullptr;
    auto* native = new wxFrame(parent, wxID_ANY, "", wxDefaultPosition, wxSize(size.width, size.height),
                               wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE);
    native->CentreOnScreen();
    w->Attach(native);
    native->Show();
    return Own(std::move(w), nullptr);
}

Panel* WxToolkit::CreatePanel(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxPanel>(*this, parent, id);
    wxWindow* np = NativeOf(parent);
    auto* native = new wxPanel(np, WinId(id), Pos(rect), Sz(rect));
    w->Attach(native);
    // An MDI child frame has to be handed its content explicitly; under other parents the panel
    // just sits at the given rectangle.
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(parent)) child->AddContent(native, false);
    return Own(std::move(w), parent);
}

Label* WxToolkit::CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto w = std::make_unique<WxLabel>(*this, parent, id);
    wxWindow* native;
    // The native control is chosen by text and height. Empty text at height 2 makes a separator
    // line, empty text at height 40 makes a group box, and anything with text makes a static text.
    // The id is kept by the widget only, as the native control gets wxID_ANY.
    if (text.empty() && rect.Height() <= 2)
        native = new wxStaticLine(NativeOf(parent), wxID_ANY, Pos(rect), Sz(rect));
    else if (text.empty())
        native = new wxStaticBox(NativeOf(parent), wxID_ANY, "", Pos(rect), Sz(rect));
    else
        native = new wxStaticText(NativeOf(parent), wxID_ANY, W(text), Pos(rect), Sz(rect));
    w->Attach(native);
    // The qualified call reaches Label's own SetText and skips any override, because the native
    // control already received its text when it was built.
    w->Label::SetText(text);
    return Own(std::move(w), parent);
}

ImageView* WxToolkit::CreateImageView(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxImageView>(*this, parent, id);
    // Starts without a picture. The size given here is what later limits the picture in SetImage.
    auto* native = new wxStaticBitmap(NativeOf(parent), wxID_ANY, wxBitmap(), Pos(rect), Sz(rect));
    w->Attach(native);
    return Own(std::move(w), parent);
}

Button* WxToolkit::CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect,
                                bool isDefault) {
    auto w = std::make_unique<WxButton>(*this, parent, id, isDefault);
    auto* native = new wxButton(NativeOf(parent), WinId(id), W(text), Pos(rect), Sz(rect));
    if (isDefault) native->SetDefault();
    w->Attach(native);
    // The click of a button directly in a dialog is left unbound, so the command event travels up
    // to the dialog. Elsewhere the handler calls Click and does not skip, which ends the event at
    // the button.
    if (!dynamic_cast<DialogWindow*>(parent)) {
        auto* b = w.get();
        native->Bind(wxEVT_BUTTON, WhileAlive<wxCommandEvent>(b, [b](wxCommandEvent&) { b->Click(); }));
    }
    return Own(std::move(w), parent);
}

CheckBox* WxToolkit::CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto w = std::make_unique<WxCheckBox>(*this, parent, id);
    // No handler is bound, so a toggle's command event travels up to the parent windows.
    w->Attach(new wxCheckBox(NativeOf(parent), WinId(id), W(text), Pos(rect), Sz(rect)));
    return Own(std::move(w), parent);
}

TextEdit* WxToolkit::CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style) {
    // The wrapper builds its own native control, which is why it takes the native parent and
    // rectangle and there is no Attach here. The tree and list views below work the same way.
    return Own(std::make_unique<WxTextEdit>(*this, parent, id, style, NativeOf(parent), rect), parent);
}

ComboBox* WxToolkit::CreateComboBox(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxComboBox>(*this, parent, id);
    auto* native =
        new wxComboBox(NativeOf(parent), WinId(id), "", Pos(rect), Sz(rect), 0, nullptr, wxCB_READONLY);
    w->Attach(native);
    auto* box = w.get();
    // The native index can go straight to Choose because both item lists are kept in the same
    // order. wx sends this event for the user's choices, not for SetSelection.
    native->Bind(wxEVT_COMBOBOX, WhileAlive<wxCommandEvent>(
                                     box, [box](wxCommandEvent& e) { box->Choose(e.GetSelection()); }));
    return Own(std::move(w), parent);
}

TreeView* WxToolkit::CreateTreeView(Widget* parent, int id, const Rect& rect, bool editLabels) {
    return Own(std::make_unique<WxTreeView>(*this, parent, id, editLabels, NativeOf(parent), rect), parent);
}

ListView* WxToolkit::CreateListView(Widget* parent, int id, const Rect& rect, bool editLabels, bool single) {
    return Own(std::make_unique<WxListView>(*this, parent, id, editLabels, single, NativeOf(parent), rect),
               parent);
}

Notebook* WxToolkit::CreateNotebook(Widget* parent, int id, const Rect& rect, bool tabsAtBottom) {
    auto w = std::make_unique<WxNotebook>(*this, parent, id);
    auto* native =
        new wxNotebook(NativeOf(parent), WinId(id), Pos(rect), Sz(rect), tabsAtBottom ? wxNB_BOTTOM : 0);
    w->Attach(native);
    auto* book = w.get();
    native->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
                 [book, alive = std::weak_ptr<bool>(w->Alive())](wxBookCtrlEvent& e) {
                     e.Skip();
                     auto a = alive.lock();
                     if (a && *a && book->onPageChanged && e.GetSelection() >= 0)
                         book->onPageChanged(e.GetSelection());
                 });
    return Own(std::move(w), parent);
}

Splitter* WxToolkit::CreateSplitter(Widget* parent, int id) {
    auto w = std::make_unique<WxSplitter>(*this, parent, id);
    auto* native = new wxSplitterWindow(NativeOf(parent), WinId(id), wxDefaultPosition, wxDefaultSize,
                                        wxSP_LIVE_UPDATE | wxSP_3D);
    // A minimum above zero keeps the user from dragging the sash to the edge, which would make wx
    // close that pane.
    native->SetMinimumPaneSize(20);
    w->Attach(native);
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(parent)) child->AddContent(native, false);
    return Own(std::move(w), parent);
}

ToolBar* WxToolkit::CreateToolBar(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxToolBar>(*this, parent, id);
    auto* native = new wxToolBar(NativeOf(parent), WinId(id), Pos(rect), Sz(rect),
                                 wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER);
    w->Attach(native);
    // Comes after Attach because it binds on the native bar.
    w->Bind();
    return Own(std::move(w), parent);
}

ToolBar* WxToolkit::CreateFrameToolBar(Frame* frame) {
    auto* f = dynamic_cast<wxFrame*>(NativeOf(frame));
    // A native window that is not a wxFrame cannot hold a frame tool bar, so the base toolkit's
    // version takes over.
    if (!f) return Toolkit::CreateFrameToolBar(frame);
    auto w = std::make_unique<WxToolBar>(*this, frame, 0xE800);
    // The frame creates the bar itself, so it also places it and shrinks its client area to suit.
    w->Attach(f->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL));
    w->Bind();
    // The new bar changes the space left in the frame, so the docked panes have to be laid out
    // again.
    if (auto* parent = dynamic_cast<WxMdiParentFrame*>(frame)) parent->aui.Update();
    return Own(std::move(w), frame);
}

StatusBar* WxToolkit::CreateFrameStatusBar(Frame* frame, int panes) {
    auto w = std::make_unique<WxStatusBar>(*this, frame, 0xE801);
    wxWindow* native = NativeOf(frame);
    wxStatusBar* bar;
    // In an MDI child the bar is made by hand without a size grip and added as content. Any other
    // frame's native window must be a wxFrame, as the cast below is unchecked. Either way there is
    // at least one field, so a request for 0 panes gives 1.
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(frame)) {
        bar = new wxStatusBar(native, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
        bar->SetFieldsCount(std::max(1, panes));
        child->AddContent(bar, true);
    } else {
        bar = static_cast<wxFrame*>(native)->CreateStatusBar(std::max(1, panes));
    }
    w->Attach(bar);
    return Own(std::move(w), frame);
}

namespace {
// The drawing area window whose button or move event is being delivered, and null outside such a
// delivery. Wheel and key events do not set it.
wxWindow* gMouseEventWindow = nullptr;
} // namespace

wxWindow* MouseEventWindow() {
    return gMouseEventWindow;
}

DrawingArea* WxToolkit::CreateDrawingArea(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxDrawingArea>(*this, parent, id);
    // wxWANTS_CHARS makes keys such as Tab, Enter and the arrows arrive as key events instead of
    // being used for dialog navigation.
    auto* native =
        new wxWindow(NativeOf(parent), WinId(id), Pos(rect), Sz(rect), wxWANTS_CHARS | wxBORDER_NONE);
    // Stops wx from erasing the background before painting, which would flicker. The paint handler
    // is then solely responsible for what appears.
    native->SetBackgroundStyle(wxBG_STYLE_PAINT);
    w->Attach(native);
    auto* area = w.get();
    native->Bind(wxEVT_PAINT, WhileAlive<wxPaintEvent>(area, [area, native](wxPaintEvent&) {
                     // The paint DC is created even with no bitmap to draw, because a paint
                     // handler must make one for the damaged area to count as repainted.
                     wxPaintDC dc(native);
                     if (area->bitmap.IsOk()) dc.DrawBitmap(area->bitmap, 0, 0);
                 }));
    using K = MouseInput::Kind;
    // Mouse events not listed here, such as middle button presses, are not reported as events,
    // though MouseFlags still shows the middle button as held.
    const std::pair<wxEventTypeTag<wxMouseEvent>, K> kinds[] = {
        {wxEVT_LEFT_DOWN, K::LeftDown},   {wxEVT_LEFT_UP, K::LeftUp},   {wxEVT_LEFT_DCLICK, K::LeftDouble},
        {wxEVT_RIGHT_DOWN, K::RightDown}, {wxEVT_RIGHT_UP, K::RightUp}, {wxEVT_MOTION, K::Move},
    };
    for (const auto& [type, kind] : kinds)
        native->Bind(type, WhileAlive<wxMouseEvent>(area, [area, kind = kind, native](wxMouseEvent& e) {
                         e.Skip();
                         // The key handler below works only while this window has the focus, so a
                         // press claims it before the callback runs.
                         if (kind == K::LeftDown || kind == K::RightDown) native->SetFocus();
                         // The previous value is saved and put back instead of being cleared, so
                         // if a callback leads to another area's mouse event, the outer delivery
                         // still finds its own window afterwards.
                         wxWindow* const outer = gMouseEventWindow;
                         gMouseEventWindow = native;
                         area->Mouse(kind, {e.GetX(), e.GetY()}, MouseFlags(e));
                         gMouseEventWindow = outer;
                     }));
    native->Bind(wxEVT_MOUSEWHEEL, WhileAlive<wxMouseEvent>(area, [area](wxMouseEvent& e) {
                     // Horizontal scrolling is passed on. The delta test also guards the division
                     // below against zero.
                     if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() <= 0)
                         return e.Skip();
                     // Rotation is rescaled so that one full notch counts 120: with a delta of 40,
                     // a rotation of 40 gives 120 and -80 gives -240. Multiplying before dividing
                     // keeps partial notches from rounding to zero.
                     area->Mouse(K::Wheel, {e.GetX(), e.GetY()}, MouseFlags(e),
                                 e.GetWheelRotation() * 120 / e.GetWheelDelta());
                 }));
    native->Bind(wxEVT_KEY_DOWN, WhileAlive<wxKeyEvent>(area, [area](wxKeyEvent& e) {
                     // Only a callback that returns true consumes the key. Otherwise the event is
                     // skipped, so wx can go on to produce character events from it.
                     if (!area->onKey || !area->onKey(KeyOf(e), e.ControlDown(), e.ShiftDown(), e.AltDown()))
                         e.Skip();
                 }));
    // Both hooks are set again for each new area, with the same two functions every time.
    SetFileDropAcceptor(&AcceptDroppedFiles);
    SetSystemDragRunner(&RunDesktopDrag);
    return Own(std::move(w), parent);
}

Slider* WxToolkit::CreateSlider(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxSlider>(*this, parent, id);
    // Starts at value 0 in a range of 0 to 1, the smallest range that SetRange would also allow.
    auto* native = new wxSlider(NativeOf(parent), WinId(id), 0, 0, 1, Pos(rect), Sz(rect), wxSL_HORIZONTAL);
    w->Attach(native);
    auto* slider = w.get();
    // The callback gets the position read from the native slider. Setting the position from the
    // program does not raise this event.
    native->Bind(wxEVT_SLIDER, WhileAlive<wxCommandEvent>(slider, [slider](wxCommandEvent&) {
                     if (slider->onScroll) slider->onScroll(slider->Position());
                 }));
    return Own(std::move(w), parent);
}

PaintedComboBox* WxToolkit::CreatePaintedComboBox(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxPaintedComboBox>(*this, parent, id);
    // The box gets a plain pointer to its widget, which stays valid when ownership moves into Own
    // because the object itself does not move. The widget's destructor clears it.
    auto* native = new PaintedBox(w.get(), NativeOf(parent), WinId(id), Pos(rect), Sz(rect));
    w->Attach(native);
    auto* box = w.get();
    native->Bind(wxEVT_COMBOBOX, WhileAlive<wxCommandEvent>(
                                     box, [box](wxCommandEvent& e) { box->Choose(e.GetSelection()); }));
    native->Bind(wxEVT_COMBOBOX_DROPDOWN, WhileAlive<wxCommandEvent>(box, [box](wxCommandEvent& e) {
                     e.Skip();
                     if (box->onDropDown) box->onDropDown();
                 }));
    return Own(std::move(w), parent);
}

} // namespace compat::ui::desktop
