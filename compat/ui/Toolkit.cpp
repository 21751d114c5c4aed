/*
 * Makes the widgets programs build their windows from and gives plain defaults for the services
 * around them, which a backend's toolkit overrides. A factory method passes the new widget to
 * Adopt, which stores it with its parent or, without one, in the toolkit's top-level list, and the
 * caller gets a pointer that owns nothing. Focus and capture are bare pointers too, so a widget
 * that goes away must be reported through Forget. Code reaches the installed toolkit through Tk(),
 * which falls back to the headless one.
 */
#include "compat/ui/Toolkit.h"

#include <algorithm>

#include "compat/ui/Dialog.h"
#include "compat/ui/HeadlessToolkit.h"

namespace compat::ui {
namespace {

// Not owned: whoever installs a toolkit must replace it here before destroying it, or Tk() would
// answer a dead object.
Toolkit* gToolkit = nullptr;

int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow. Halves round away from zero, for
    // a positive `c`: 5 * 6 / 4 = 7.5 is computed as (30 + 2) / 4 = 8, and -5 in place of 5 gives
    // -8.
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

// A timer that never ticks: the base toolkit has no clock.
class IdleTimer : public Timer {
public:
    // The interval is dropped; only the flag is kept, so Running() still follows Start and Stop.
    void Start(int) override { running_ = true; }
    void Stop() override { running_ = false; }
    bool Running() const override { return running_; }

private:
    bool running_ = false;
};

} // namespace

Toolkit::~Toolkit() {
    // Emptied here, while the focus and capture members still exist for a Forget call from a
    // widget going away. The derived toolkit is already gone by now, so virtual calls made
    // meanwhile reach the versions of this class.
    topLevels_.clear();
}

void Toolkit::Attach(std::unique_ptr<Widget> widget, Widget* parent) {
    if (parent)
        parent->children_.push_back(std::move(widget));
    else
        topLevels_.push_back(std::move(widget));
}

void Toolkit::Remove(Widget* widget) {
    // The list is chosen by the widget's own parent_, and a widget not found in it is left alone.
    auto& list = widget->parent_ ? widget->parent_->children_ : topLevels_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == widget; });
    if (it == list.end()) return;
    // Moved out and erased from the list first, so that whatever its destructor runs sees a list
    // without it.
    std::unique_ptr<Widget> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
}

std::vector<Widget*> Toolkit::TopLevels() const {
    std::vector<Widget*> r;
    for (const auto& w : topLevels_)
        r.push_back(w.get());
    return r;
}

void Toolkit::FocusChanged(Widget* widget) {
    if (widget == focus_) return;
    Widget* old = focus_;
    // Set before either handler runs, so both see the new widget as the focused one.
    focus_ = widget;
    if (old && old->onKillFocus) old->onKillFocus();
    // The kill-focus handler may have moved the focus on, and then this widget no longer holds it
    // and is not told.
    if (widget && focus_ == widget && widget->onSetFocus) widget->onSetFocus();
}

// Clears the pointers without calling onKillFocus, so no handler runs for a widget on its way out.
void Toolkit::Forget(Widget* widget) {
    if (focus_ == widget) focus_ = nullptr;
    if (capture_ == widget) capture_ = nullptr;
}

MdiParentFrame* Toolkit::CreateMdiParentFrame(const std::u16string& title, Size size) {
    auto* f = Adopt(std::make_unique<MdiParentFrame>(*this, nullptr, 0), nullptr);
    f->SetText(title);
    f->SetRect({0, 0, size.width, size.height});
    return f;
}

MdiChildFrame* Toolkit::CreateMdiChildFrame(MdiParentFrame* parent, const std::u16string& title) {
    auto* f = Adopt(std::make_unique<MdiChildFrame>(*this, parent, 0), parent);
    f->SetText(title);
    // The child fills its parent's client area; without a parent it becomes a top-level window and
    // gets no rectangle here.
    if (parent) f->SetRect({0, 0, parent->ClientSize().width, parent->ClientSize().height});
    f->Activate();
    return f;
}

DialogWindow* Toolkit::CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize,
                                    bool resizable) {
    // The dialog knows its owner, but Adopt gets null: the toolkit owns it, not the owner's list
    // of children.
    auto* d = Adopt(std::make_unique<DialogWindow>(*this, owner, resizable), nullptr);
    d->SetText(caption);
    d->SetRect({0, 0, clientSize.width, clientSize.height});
    return d;
}

// This version ignores the owner and places the panel at the origin.
Panel* Toolkit::CreatePopupWindow(Widget*, Size size) {
    auto* p = Adopt(std::make_unique<Panel>(*this, nullptr, 0), nullptr);
    p->SetRect({0, 0, size.width, size.height});
    return p;
}

FindReplaceDialog* Toolkit::CreateFindReplaceDialog(Widget* owner, bool replace) {
    return Adopt(std::make_unique<FindReplaceDialog>(*this, owner, replace), nullptr);
}

namespace {

// Sets the rectangle before the widget is adopted, so it is not yet among its parent's children at
// that moment. The pointer returned carries ownership, and each caller must wrap it in a
// unique_ptr at once, as those below do. Extra arguments, such as a button's default flag or an
// edit's style, go to the constructor.
template <class T, class... Args>
T* Make(Toolkit& kit, Widget* parent, int id, const Rect& rect, Args&&... args) {
    auto w = std::make_unique<T>(kit, parent, id, std::forward<Args>(args)...);
    w->SetRect(rect);
    return w.release();
}

} // namespace

Panel* Toolkit::CreatePanel(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<Panel>(Make<Panel>(*this, parent, id, rect)), parent);
}

Label* Toolkit::CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto* l = Adopt(std::unique_ptr<Label>(Make<Label>(*this, parent, id, rect)), parent);
    l->SetText(text);
    return l;
}

ImageView* Toolkit::CreateImageView(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<ImageView>(Make<ImageView>(*this, parent, id, rect)), parent);
}

Button* Toolkit::CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect,
                              bool isDefault) {
    auto* b = Adopt(std::unique_ptr<Button>(Make<Button>(*this, parent, id, rect, isDefault)), parent);
    b->SetText(text);
    return b;
}

CheckBox* Toolkit::CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto* c = Adopt(std::unique_ptr<CheckBox>(Make<CheckBox>(*this, parent, id, rect)), parent);
    c->SetText(text);
    return c;
}

TextEdit* Toolkit::CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style) {
    return Adopt(std::unique_ptr<TextEdit>(Make<TextEdit>(*this, parent, id, rect, style)), parent);
}

ComboBox* Toolkit::CreateComboBox(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<ComboBox>(Make<ComboBox>(*this, parent, id, rect)), parent);
}

// The flag is ignored here, as are those of CreateListView and CreateNotebook; they matter only to
// a toolkit that overrides these methods.
TreeView* Toolkit::CreateTreeView(Widget* parent, int id, const Rect& rect, bool) {
    return Adopt(std::unique_ptr<TreeView>(Make<TreeView>(*this, parent, id, rect)), parent);
}

ListView* Toolkit::CreateListView(Widget* parent, int id, const Rect& rect, bool, bool) {
    return Adopt(std::unique_ptr<ListView>(Make<ListView>(*this, parent, id, rect)), parent);
}

WebView* Toolkit::CreateWebView(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<WebView>(Make<WebView>(*this, parent, id, rect)), parent);
}

Notebook* Toolkit::CreateNotebook(Widget* parent, int id, const Rect& rect, bool) {
    return Adopt(std::unique_ptr<Notebook>(Make<Notebook>(*this, parent, id, rect)), parent);
}

Splitter* Toolkit::CreateSplitter(Widget* parent, int id) {
    // Covers the parent's client area as it is now; this method does not follow later changes of
    // size.
    const Rect r = parent ? Rect{0, 0, parent->ClientSize().width, parent->ClientSize().height} : Rect{};
    return Adopt(std::unique_ptr<Splitter>(Make<Splitter>(*this, parent, id, r)), parent);
}

ToolBar* Toolkit::CreateToolBar(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<ToolBar>(Make<ToolBar>(*this, parent, id, rect)), parent);
}

Frame* Toolkit::CreateFrame(Widget*, const std::u16string& title, const Rect& rect, FrameStyle style) {
    auto* f = Adopt(std::make_unique<Frame>(*this, nullptr, 0), nullptr);
    f->SetText(title);
    const Size screen = ScreenSize();
    // ScreenSize is virtual, so an overriding toolkit's real screen counts here.
    f->SetRect(style == FrameStyle::Screen ? Rect{0, 0, screen.width, screen.height} : rect);
    return f;
}

DrawingArea* Toolkit::CreateDrawingArea(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<DrawingArea>(Make<DrawingArea>(*this, parent, id, rect)), parent);
}

Slider* Toolkit::CreateSlider(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<Slider>(Make<Slider>(*this, parent, id, rect)), parent);
}

PaintedComboBox* Toolkit::CreatePaintedComboBox(Widget* parent, int id, const Rect& rect) {
    return Adopt(std::unique_ptr<PaintedComboBox>(Make<PaintedComboBox>(*this, parent, id, rect)), parent);
}

ToolBar* Toolkit::CreateFrameToolBar(Frame* frame) {
    // A strip 26 pixels high along the top of the frame, which must not be null. It goes through
    // the virtual CreateToolBar, so a toolkit that overrides that one changes this bar as well.
    return CreateToolBar(frame, 0xE800, {0, 0, frame->ClientSize().width, 26});
}

StatusBar* Toolkit::CreateFrameStatusBar(Frame* frame, int) {
    // The bar takes the bottom 20 pixels: a client height of 600 puts it from 580 to 600. The pane
    // count is not used here.
    const Size s = frame->ClientSize();
    return Adopt(std::unique_ptr<StatusBar>(
                     Make<StatusBar>(*this, frame, 0xE801, Rect{0, s.height - 20, s.width, s.height})),
                 frame);
}

DockPane* Toolkit::CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size) {
    auto* p =
        Adopt(std::unique_ptr<DockPane>(Make<DockPane>(*this, frame, 0, Rect{0, 0, size.width, size.height})),
              frame);
    p->SetText(title);
    return p;
}

std::unique_ptr<Timer> Toolkit::CreateTimer() {
    return std::make_unique<IdleTimer>();
}

Size Toolkit::DialogBaseUnits() const {
    return {kDialogBaseUnitX, kDialogBaseUnitY};
}

Rect Toolkit::DialogUnitsToPixels(const Rect& u) const {
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height: with a base width of 6, 50 units make 75 pixels. Each edge is rounded by itself, so
    // a width may differ by a pixel from one converted alone.
    const Size b = DialogBaseUnits();
    return {MulDiv(u.left, b.width, 4), MulDiv(u.top, b.height, 8), MulDiv(u.right, b.width, 4),
            MulDiv(u.bottom, b.height, 8)};
}

int Toolkit::Run() {
    // There is no loop to wait in, so this returns at once.
    return 0;
}
void Toolkit::Quit(int) {}
void Toolkit::PumpEvents() {}
void Toolkit::Post(std::function<void()> action) {
    // Without a loop the action runs right here, before Post returns, so a caller must not hold
    // state the action needs to change. An empty function is skipped, since calling it would
    // throw.
    if (action) action();
}
Point Toolkit::CursorPosition() const {
    return {};
}
void Toolkit::SetCursor(CursorShape) {}
Widget* Toolkit::WidgetAt(Point) const {
    return nullptr;
}

Clipboard& Toolkit::SystemClipboard() {
    // A toolkit that does not override this works on the headless toolkit's clipboard.
    return HeadlessWidgets().clipboard;
}

std::optional<std::u16string> Toolkit::ChooseFile(Widget*, const FileChooserSpec&) {
    // This and the font and colour choosers answer as if the user had cancelled, leaving the
    // caller's values and lastFileFilterIndex untouched.
    return std::nullopt;
}
bool Toolkit::ChooseFont(Widget*, FontSpec&) {
    return false;
}
bool Toolkit::ChooseColour(Widget*, std::uint32_t&) {
    return false;
}
Size Toolkit::ScreenSize() const {
    return {1024, 768};
}
int Toolkit::PopupMenu(Widget*, const MenuItem&, Point, const UpdateHandler&) {
    return 0;
}
bool Toolkit::Print(Widget*, PrintJob&, PrintMode, const std::u16string&) {
    // None of the job's steps are called, so its Begin and End do not run.
    return false;
}
void Toolkit::PrintSetup(Widget*) {}

Toolkit& Tk() {
    // Decided at each call, so a newly installed toolkit serves the next caller, while widgets
    // already made stay with the toolkit that made them.
    return gToolkit ? *gToolkit : HeadlessWidgets();
}

void SetToolkit(Toolkit* toolkit) {
    gToolkit = toolkit;
}

} // namespace compat::ui
