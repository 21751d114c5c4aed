/*
 * Draws 2D graphics through ports. A DrawingPort holds pen, colours, font, origin and clip, and
 * pushes them into the device context of a window, a bitmap or a print target. The Port functions
 * act on the one current port and obtain its context on demand. SetCurrentDrawingPort, PushPort
 * and PopPort change which port that is and make the port left behind give up a borrowed context.
 * Screen geometry, region operations and a pattern cache complete the set.
 */
#include "render/DrawingPort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "compat/resources/Resources.h"
#include "platform/HVWCTab.h"
#include "platform/StorageRecord.h"
#include "render/OGLContext.h"

namespace {

constexpr int kMaxSavedPorts = 15;

// The current port is kept apart from the saved ones, which are the ports to return to. A saved
// entry may be null when no port was current. The stack does not own the ports; a port takes
// itself out when it is destroyed.
struct PortStack {
    DrawingPort* current = nullptr;
    std::array<DrawingPort*, kMaxSavedPorts> saved{};
    std::int16_t depth = 0;
};

PortStack& Stack() {
    static PortStack stack;
    return stack;
}

// Updates this stack and the record behind SetCurrentPort together, since both must name the same
// port. No context is obtained or released here, which is left to the callers.
void MakeCurrent(DrawingPort* port) {
    Stack().current = port;
    SetCurrentPort(port);
}

// PortRect is ordered top, left, bottom, right and the gdi rectangle left, top, right, bottom.
// Both are filled by position, so the conversions must swap the members.
compat::gdi::Rect ToRect(const PortRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

PortRect FromRect(const compat::gdi::Rect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

bool AllZero(const PortRect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

} // namespace

std::int32_t GetPlatformCode() {
    return 1;
}

// ---- DrawingPort ----

DrawingPort::DrawingPort() {
    Attach(nullptr);
}

DrawingPort::~DrawingPort() {
    // The 3D context was attached to this port's device context, so it goes first. The port then
    // leaves the stack, whose plain pointers would otherwise outlive it.
    drawingContext_.reset();
    RemovePort(this);
    if (Stack().current == this) MakeCurrent(nullptr);
    if (GetCurrentPort() == this) SetCurrentPort(nullptr);
    dc_ = nullptr;
}

// Resets the drawing state to its defaults as well as changing the window. The kind, the bitmap
// and the colour table are left as they were. Only a port with a window gets the default font
// here.
void DrawingPort::Attach(PortWindow* window) {
    window_ = window;
    attachWindow_ = window;
    dc_ = nullptr;
    measuringDC_ = nullptr;
    storedOrigin_ = {};
    externalContext_ = contextObtained_ = contextPrepared_ = false;
    penPosition = {};
    penMode_ = 0;
    patternOperation = 0xF00021;
    pen = PenRecord{};
    fillBrush = compat::gdi::Brush{compat::gdi::BrushStyle::Solid, 0, 0};
    foreground = 0;
    background = 0xFFFFFF;
    origin_ = {};
    recordingRegion_ = nullptr;
    // The starting clip is wide enough to act as no clip for ordinary coordinates.
    clip_ = compat::gdi::Region(compat::gdi::Rect{-30000, -30000, 30000, 30000});
    keepsContext_ = false;
    font_.reset();
    if (window) font_ = GetDefaultFont();
    DeleteDrawingContext();
}

void DrawingPort::SetBitmapSize(int width, int height) {
    kind_ = kBitmapPort;
    // The 3D context belongs to the old bitmap's device context and must go before that is
    // replaced.
    drawingContext_.reset();
    bitmap_ = std::make_unique<compat::gdi::Bitmap>(width, height, 0xFFFFFF);
    bitmapDC_ = std::make_unique<compat::gdi::DeviceContext>(bitmap_.get());
    dc_ = bitmapDC_.get();
    // The port owns this context, so ReleaseContext must leave it alone and GetContext must not
    // look for a window.
    keepsContext_ = true;
    SetUpContext();
}

// ReleaseContext leaves an external context in place. Passing null ends that state, and the next
// GetContext borrows from the window again.
void DrawingPort::SetExternalContext(compat::gdi::DeviceContext* dc) {
    dc_ = dc;
    externalContext_ = dc != nullptr;
}

// While a measuring context is set, SetClipOffset takes its shift from storedOrigin and not from
// the drawing context.
void DrawingPort::SetMeasuringContext(compat::gdi::DeviceContext* dc, compat::gdi::Point storedOrigin) {
    measuringDC_ = dc;
    storedOrigin_ = storedOrigin;
}

void DrawingPort::SetFont(std::unique_ptr<FontRecord> font) {
    font_ = std::move(font);
    // Only a context already held is updated; one obtained later receives the font in
    // SetUpContext.
    if (dc_ && font_) dc_->SelectFont(font_->font);
}

// Copies the port's state into the context, which is needed whenever one is newly obtained because
// the port is where that state is kept.
void DrawingPort::SetUpContext() {
    if (!dc_) return;
    dc_->SetTextColor(foreground);
    dc_->SetBkColor(background);
    if (origin_.x != 0 || origin_.y != 0) dc_->SetWindowOrigin(origin_);
    dc_->SelectPen(CreatePenFromRecord(pen));
    // A solid fill brush gives way to the foreground colour; only the other brush styles are
    // selected as they are.
    dc_->SelectBrush(fillBrush.style != compat::gdi::BrushStyle::Solid ? fillBrush
                                                                       : BrushForColor(foreground));
    if (font_) dc_->SelectFont(font_->font);
    dc_->SetBkMode(compat::gdi::BackgroundMode::Transparent);
    dc_->SetTextAlign(compat::gdi::kAlignBaseline | compat::gdi::kAlignUpdateCP);
    // Null keeps the stored clip and merely selects it. This has to follow the origin, which
    // SetClipOffset reads back from the context.
    SetClipOffset(nullptr);
}

// The 3D context is dropped even if the port is still current, but the device context is given up
// only by a window port that no longer is. A caller switching ports must therefore make the new
// one current first.
void DrawingPort::ReleaseContext() {
    if (keepsContext_) return;
    DeleteDrawingContext();
    if (kind_ == kWindowPort && Stack().current != this && dc_) {
        if (externalContext_) return;
        if (contextPrepared_ || contextObtained_) {
            // The context lives in the window and not in the port, so the port's clip is taken off
            // before the pointer is forgotten.
            dc_->SelectClipRegion(nullptr);
            dc_ = nullptr;
            contextPrepared_ = contextObtained_ = false;
        }
    }
}

void DrawingPort::DeleteDrawingContext() {
    drawingContext_.reset();
}

// Borrows the window's context on first use and sets it up. A port with neither a context nor a
// window answers null, so callers have to test the result.
compat::gdi::DeviceContext* DrawingPort::GetContext() {
    if (!keepsContext_ && !dc_ && window_) {
        dc_ = &window_->dc;
        contextObtained_ = true;
        SetUpContext();
    }
    return dc_;
}

OGLContext* DrawingPort::GetDrawingContext() {
    if (drawingContext_) return drawingContext_.get();
    compat::gdi::DeviceContext* dc = GetContext();
    if (!dc) return nullptr;
    // The new context is held locally until each step has succeeded. After a failure
    // drawingContext_ is still null and the next call starts again.
    auto context = std::make_unique<OGLContext>();
    if (!context->Attach(dc, kind_ == kBitmapPort ? 1 : 0)) return nullptr;
    if (font_) {
        if (!context->CreateContext(font_.get())) return nullptr;
    } else {
        // Without a font of its own, the port creates the context bare and then calls
        // CreateContext again with the default font. A failure of either call gives up the
        // context.
        if (!context->CreateContext(nullptr)) return nullptr;
        std::unique_ptr<FontRecord> font = GetDefaultFont();
        if (!context->CreateContext(font.get())) return nullptr;
    }
    drawingContext_ = std::move(context);
    return drawingContext_.get();
}

bool DrawingPort::CanMakeDrawingContext() {
    if (drawingContext_) return true;
    compat::gdi::DeviceContext* dc = GetContext();
    // The attempt is made on a temporary OGLContext, so nothing is kept for later, though
    // GetContext may already have borrowed the window's context.
    return dc && OGLContext().Attach(dc, kind_ == kBitmapPort ? 1 : 0);
}

PortRect DrawingPort::GetPortRect() {
    switch (kind_) {
    case kWindowPort: {
        if (!window_) return {};
        const int w = window_->image.Width(), h = window_->image.Height();
        // The rectangle starts at the origin: a window 200 wide and 100 high with origin x 10, y
        // 20 gives top 20, left 10, bottom 120, right 210.
        return {origin_.y, origin_.x, origin_.y + h, origin_.x + w};
    }
    case kBitmapPort: {
        if (!bitmap_) return {};
        return {origin_.y, origin_.x, origin_.y + bitmap_->Height(), origin_.x + bitmap_->Width()};
    }
    case kPrintPort: {
        // The cast needs a port of kind kPrintPort to be an HVWPrintPort, which CreatePort ensures
        // for the ports it makes.
        auto* self = static_cast<HVWPrintPort*>(this);
        const PortRect target = self->GetTarget().GetRect();
        compat::gdi::DeviceContext* dc = self->GetTarget().GetDC();
        // Without a context 72 dots per inch are assumed, which makes dots and points the same.
        const int dpiX = dc ? dc->LogPixelsX() : 72, dpiY = dc ? dc->LogPixelsY() : 72;
        // Half an inch is taken off each side. At 300 dpi a target of 3300 by 2550 dots keeps rows
        // 150 to 3150 and columns 150 to 2400, which become 36 to 756 and 36 to 576 points.
        PortRect inset{target.top + dpiY / 2, target.left + dpiX / 2, target.bottom - dpiY / 2,
                       target.right - dpiX / 2};
        inset = PortRect::Intersect(inset, target);
        // One logical unit is one point.
        auto toPoints = [](std::int32_t v, int dpi) {
            return static_cast<std::int32_t>(std::lround(v * 72.0 / dpi));
        };
        return {toPoints(inset.top, dpiY), toPoints(inset.left, dpiX), toPoints(inset.bottom, dpiY),
                toPoints(inset.right, dpiX)};
    }
    }
    return {};
}

// Window ports share the global table; a port of another kind creates its own on the first request
// and keeps it.
HVWCTab* DrawingPort::GetColorTable() {
    if (kind_ == kWindowPort) return &GetGlobalColorTable();
    if (!colorTable_) colorTable_ = std::make_unique<HVWCTab>();
    return colorTable_.get();
}

std::uint8_t DrawingPort::GetTextStyle() const {
    return font_ ? font_->style : 0;
}

std::int16_t DrawingPort::GetFontId() const {
    return font_ ? font_->fontId : 0;
}

// Selects the region without any shift, unlike SetClipOffset, and null replaces the stored clip
// with a default region. A print port only stores it.
void DrawingPort::SetClip(const compat::gdi::Region* region) {
    clip_ = region ? *region : compat::gdi::Region();
    if (kind_ != kPrintPort && dc_) dc_->SelectClipRegion(&clip_);
}

void DrawingPort::SetClipOffset(const compat::gdi::Region* region) {
    if (region) clip_ = *region;
    // The stored clip is in the port's coordinates. With origin x 10, y 20 a left edge of 10 is
    // selected as 0, and the second Offset then restores the stored region.
    const compat::gdi::Point o =
        measuringDC_ ? storedOrigin_ : (dc_ ? dc_->GetWindowOrigin() : compat::gdi::Point{});
    clip_.Offset(-o.x, -o.y);
    if (kind_ != kPrintPort && dc_) dc_->SelectClipRegion(&clip_);
    clip_.Offset(o.x, o.y);
}

void DrawingPort::EraseAll() {
    // PortEraseRect works on the current port, so this one has to be current during the call.
    PortSwitcher switcher(this);
    PortEraseRect(GetPortRect());
}

void DrawingPort::SelectPalette(HVWPalette* palette, bool) {
    // The devices here are true colour: there is no palette to realise.
    palette_ = palette;
    RefreshColorTable();
}

void DrawingPort::InvalidateAll() {
    InvalidateRect(PortRect{});
}

void DrawingPort::InvalidateRect(const PortRect& rect) {
    if (kind_ != kWindowPort || !window_) return;
    // A rectangle of four zeros stands for the whole image, which is how InvalidateAll and
    // ValidateAll ask for it.
    const PortRect r = AllZero(rect) ? PortRect{0, 0, window_->image.Height(), window_->image.Width()} : rect;
    window_->updateRegion.Union(compat::gdi::Region(ToRect(r)));
}

void DrawingPort::InvalidateRgn(const compat::gdi::Region* region) {
    if (kind_ != kWindowPort || !window_) return;
    // A null region means the whole window.
    if (region)
        window_->updateRegion.Union(*region);
    else
        InvalidateAll();
}

void DrawingPort::ValidateAll() {
    ValidateRect(PortRect{});
}

void DrawingPort::ValidateRect(const PortRect& rect) {
    if (kind_ != kWindowPort || !window_) return;
    const PortRect r = AllZero(rect) ? PortRect{0, 0, window_->image.Height(), window_->image.Width()} : rect;
    window_->updateRegion.Subtract(compat::gdi::Region(ToRect(r)));
}

void DrawingPort::ValidateRgn(const compat::gdi::Region& region) {
    if (kind_ != kWindowPort || !window_) return;
    window_->updateRegion.Subtract(region);
}

void DrawingPort::RefreshColorTable() {
    if (HVWCTab* table = GetColorTable()) table->LoadSystemPalette();
}

HVWRect DrawingPort::GetFrameRect() const {
    const PortRect r = const_cast<DrawingPort*>(this)->GetPortRect();
    return {r.top, r.left, r.bottom, r.right};
}

void DrawingPort::SetTextFont(std::int16_t fontNumber) {
    std::unique_ptr<FontRecord> f;
    // The new record carries over the size and style of the old font; without one, size 10 and
    // style 0 are used.
    CreateFontRecord(f, fontNumber, font_ ? font_->size : 10, font_ ? font_->style : 0);
    SetFont(std::move(f));
}

void DrawingPort::SetTextSize(std::int16_t size) {
    std::unique_ptr<FontRecord> f;
    CreateFontRecord(f, font_ ? font_->fontId : 0, size, font_ ? font_->style : 0);
    SetFont(std::move(f));
}

void DrawingPort::MoveTo(std::int32_t x, std::int32_t y) {
    PortSwitcher switcher(this);
    PortMoveTo(x, y);
}

void DrawingPort::DrawText(std::u16string_view text) {
    PortSwitcher switcher(this);
    PortDrawString(text, nullptr, compat::gdi::kAlignBaseline);
}

// The kind and the class are chosen together, because GetPortRect relies on the kind when it casts
// to HVWPrintPort.
ErrCode CreatePort(std::unique_ptr<DrawingPort>& out, PortKind kind) {
    if (kind == kPrintPort)
        out.reset(new HVWPrintPort);
    else
        out = std::make_unique<DrawingPort>();
    out->SetKind(kind);
    return 0;
}

// ---- HVWPrintPort ----

HVWPrintPort::~HVWPrintPort() {
    dc_ = nullptr;
    target_.SetDC(nullptr);
}

ErrCode HVWPrintPort::Create(std::unique_ptr<DrawingPort>& out, const DrawTarget& target) {
    if (const ErrCode err = CreatePort(out, kPrintPort)) return err;
    // Attach resets the drawing state but not the kind, so this is still a print port afterwards.
    out->Attach(nullptr);
    auto* port = static_cast<HVWPrintPort*>(out.get());
    port->target_ = target;
    port->savedPort_ = nullptr;
    return 0;
}

// Must run before BeginPage: SetUpContext does nothing until dc_ is set here.
void HVWPrintPort::BeginPrinting() {
    dc_ = target_.GetDC();
    contextPrepared_ = true;
    kind_ = kPrintPort;
}

ErrCode HVWPrintPort::BeginPage() {
    SetUpContext();
    // The port that was current is remembered for EndPage. Switching away from it can make it
    // release its context.
    savedPort_ = GetCurrentDrawingPort();
    SetCurrentDrawingPort(this);
    return 0;
}

void HVWPrintPort::EndPage() {
    if (dc_) dc_->SelectClipRegion(nullptr);
    // SetCurrentDrawingPort ignores null, so when no port was current before the page the current
    // one is cleared directly.
    if (savedPort_)
        SetCurrentDrawingPort(savedPort_);
    else
        MakeCurrent(nullptr);
}

// Passes over a stored print record without keeping its contents. The old form is 120 bytes with
// no length; the newer one is a length followed by that many bytes.
ErrCode HVWPrintPort::ReadPrintRecord(HVWStorageRecord& storage, bool oldForm) {
    if (oldForm) return SkipBytes(storage, 120);
    std::int32_t length = 0;
    if (const ErrCode err = ReadLong(length, storage)) return err;
    // The length comes from the data, so it is checked for a negative value and against what
    // remains before it is used to skip.
    if (length < 0) return ErrInvalidData();
    std::int64_t remaining = 0;
    if (const ErrCode err = storage.GetRemaining(remaining)) return err;
    if (length > remaining) return ErrEndOfData();
    return SkipBytes(storage, static_cast<std::uint32_t>(length));
}

ErrCode HVWPrintPort::WritePrintRecord(HVWStorageRecord& storage) {
    // A zero length with no body, which ReadPrintRecord accepts in its newer form.
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    return WriteBytes(storage, zero, 4);
}

// ---- The port stack ----

DrawingPort* GetCurrentDrawingPort() {
    return Stack().current;
}

void SetCurrentDrawingPort(DrawingPort* port) {
    PortStack& s = Stack();
    // Null is ignored, so this function cannot leave the program without a current port.
    if (!port || port == s.current) return;
    DrawingPort* previous = s.current;
    // The order matters: ReleaseContext keeps the device context of a window port that is still
    // current, so the new port takes over before the old one lets go.
    MakeCurrent(port);
    if (previous) previous->ReleaseContext();
    port->GetContext();
}

// Saves the current port even when port is null, so a successful push is to be matched by one
// PopPort. When 15 ports are already saved it returns false and changes nothing, and no pop should
// follow.
bool PushPort(DrawingPort* port) {
    PortStack& s = Stack();
    if (s.depth >= kMaxSavedPorts) return false;
    s.saved[static_cast<std::size_t>(s.depth++)] = s.current;
    if (port) SetCurrentDrawingPort(port);
    return true;
}

void PopPort() {
    PortStack& s = Stack();
    if (s.depth == 0) return;
    DrawingPort* top = s.saved[static_cast<std::size_t>(--s.depth)];
    // A null entry means that no port was current at the push. SetCurrentDrawingPort would ignore
    // it, so the current port is cleared and released here, again in that order.
    if (top)
        SetCurrentDrawingPort(top);
    else if (s.current) {
        DrawingPort* previous = s.current;
        MakeCurrent(nullptr);
        previous->ReleaseContext();
    }
}

void RemovePort(DrawingPort* port) {
    PortStack& s = Stack();
    std::int16_t kept = 0;
    // Closes the gaps in place; kept does not pass i, so no entry is overwritten before it is
    // read. Removing A from A, B, A leaves B with depth 1.
    for (std::int16_t i = 0; i < s.depth; ++i)
        if (s.saved[static_cast<std::size_t>(i)] != port)
            s.saved[static_cast<std::size_t>(kept++)] = s.saved[static_cast<std::size_t>(i)];
    s.depth = kept;
    if (s.current == port) {
        MakeCurrent(nullptr);
        // The top saved port becomes current but also stays on the stack, so the pop that belongs
        // to it still finds it.
        if (s.depth > 0 && s.saved[static_cast<std::size_t>(s.depth - 1)])
            MakeCurrent(s.saved[static_cast<std::size_t>(s.depth - 1)]);
    }
}

std::int16_t GetPortStackDepth() {
    return Stack().depth;
}

void ResetPortStack() {
    // Forgets the ports without releasing their contexts.
    Stack() = PortStack{};
    SetCurrentPort(nullptr);
}

// ---- 2D primitives ----

namespace {

DrawingPort* Current() {
    return Stack().current;
}

compat::gdi::DeviceContext* CurrentDC() {
    DrawingPort* port = Current();
    // This can borrow and set up a context, so a null result means there is no port or that it has
    // nothing to draw on.
    return port ? port->GetContext() : nullptr;
}

} // namespace

void PortMoveTo(std::int32_t x, std::int32_t y) {
    DrawingPort* port = Current();
    if (!port) return;
    port->penPosition = {x, y};
    // The port keeps the position as given and the context gets it shifted by half the pen width:
    // with width 3, the point 10, 10 is sent as 11, 11.
    const auto half = static_cast<std::int32_t>(static_cast<std::uint32_t>(port->pen.width) / 2);
    if (compat::gdi::DeviceContext* dc = port->GetContext()) dc->MoveTo({x + half, y + half});
}

void PortLineTo(std::int32_t x, std::int32_t y) {
    DrawingPort* port = Current();
    if (!port) return;
    port->penPosition = {x, y};
    compat::gdi::DeviceContext* dc = port->GetContext();
    if (!dc) return;
    const auto half = static_cast<std::int32_t>(static_cast<std::uint32_t>(port->pen.width) / 2);
    // A pen of width 0 draws nothing, but the position still moves on.
    if (port->pen.width == 0)
        dc->MoveTo({x + half, y + half});
    else
        dc->LineTo({x + half, y + half});
}

void PortDrawChar(char16_t ch) {
    DrawingPort* port = Current();
    compat::gdi::DeviceContext* dc = CurrentDC();
    if (!port || !dc) return;
    const std::u16string text(1, ch);
    // SetUpContext selects kAlignUpdateCP, under which GDI text starts at the context's current
    // position and not at the point passed to TextOut, so that position is set first.
    dc->MoveTo(port->penPosition);
    dc->TextOut(port->penPosition, text);
    port->penPosition.x += TextWidth(text, 1, *port->MeasuringContext());
}

void PortDrawString(std::u16string_view text, const compat::gdi::Point* point, unsigned align) {
    DrawingPort* port = Current();
    compat::gdi::DeviceContext* dc = CurrentDC();
    if (!port || !dc) return;
    // Without kAlignUpdateCP the text starts at the point given to TextOut. The caller's alignment
    // is put back at the end.
    const unsigned saved = dc->SetTextAlign(align & ~compat::gdi::kAlignUpdateCP);
    compat::gdi::Size extent;
    GetTextExtent(*port->MeasuringContext(), text, text.size(), extent);
    if (point) {
        port->penPosition = *point;
        if ((align & 6u) == compat::gdi::kAlignCenter) {
            // The text is centred horizontally by the alignment itself; it is raised by half its height.
            port->penPosition.y -= extent.cy / 2;
        }
    }
    const compat::gdi::BackgroundMode mode = dc->SetBkMode(compat::gdi::BackgroundMode::Transparent);
    std::u16string expanded;
    for (char16_t c : text) {
        // Tabs fill up to the next multiple of 8 characters, not of a width: "ab" and a tab get 6
        // spaces, and a tab at column 8 gets 8.
        if (c == u'\t')
            expanded.append(static_cast<std::size_t>(8 - expanded.size() % 8), u' ');
        else
            expanded.push_back(c);
    }
    dc->TextOut(port->penPosition, expanded);
    dc->SetBkMode(mode);
    dc->SetTextAlign(saved);
    port->penPosition.x += extent.cx;
}

std::int32_t PortTextWidth(std::u16string_view text, std::size_t index, std::size_t count) {
    DrawingPort* port = Current();
    if (!port) return 0;
    compat::gdi::DeviceContext* dc = port->MeasuringContext();
    if (!dc) return 0;
    // substr throws for a start beyond the end, so a larger index is cut to the length and leaves
    // an empty text.
    index = std::min(index, text.size());
    return TextWidth(text.substr(index), count, *dc);
}

void PortGetBackColor(std::uint8_t rgb[3]) {
    DrawingPort* port = Current();
    // Without a current port the answer is white.
    const compat::gdi::Color c = port ? port->background : 0xFFFFFF;
    rgb[0] = compat::gdi::RedOf(c);
    rgb[1] = compat::gdi::GreenOf(c);
    rgb[2] = compat::gdi::BlueOf(c);
}

void PortSetBackColor(const std::uint8_t rgb[3]) {
    DrawingPort* port = Current();
    if (!port) return;
    const compat::gdi::Color c = compat::gdi::MakeColor(rgb[0], rgb[1], rgb[2]);
    // An unchanged colour returns before a context has to be obtained.
    if (c == port->background) return;
    if (compat::gdi::DeviceContext* dc = port->GetContext()) dc->SetBkColor(c);
    port->background = c;
}

void PortGetPenState(PenState& state) {
    DrawingPort* port = Current();
    if (!port) return;
    state.x = port->penPosition.x;
    state.y = port->penPosition.y;
    state.width = port->pen.width;
    state.penMode = port->penMode_;
    state.patternOperation = port->patternOperation;
    state.rasterOperation = 13; // copy pen: the only mix mode these contexts draw with
    state.red = compat::gdi::RedOf(port->foreground);
    state.green = compat::gdi::GreenOf(port->foreground);
    state.blue = compat::gdi::BlueOf(port->foreground);
}

// Puts back what PortGetPenState stored, except rasterOperation, which is not read.
void PortSetPenState(const PenState& state) {
    DrawingPort* port = Current();
    if (!port) return;
    port->penPosition = {state.x, state.y};
    port->penMode_ = state.penMode;
    port->patternOperation = state.patternOperation;
    // penMode serves as the pen's style too, and CreatePenFromRecord derives the dash pattern from
    // it.
    port->pen.style = state.penMode;
    port->pen.width = state.width;
    port->foreground = compat::gdi::MakeColor(state.red, state.green, state.blue);
    // One colour serves text, pen and brush, so all of them follow the state's red, green and
    // blue.
    port->pen.color = port->foreground;
    if (compat::gdi::DeviceContext* dc = port->GetContext()) {
        dc->SelectPen(CreatePenFromRecord(port->pen));
        dc->SelectBrush(BrushForColor(port->foreground));
        dc->MoveTo(port->penPosition);
    }
}

void PortEraseRect(const PortRect& rect) {
    DrawingPort* port = Current();
    compat::gdi::DeviceContext* dc = CurrentDC();
    if (!port || !dc) return;
    if (GetPlatformCode() == 0 && (rect.Width() <= 2 || rect.Height() <= 2)) return;
    dc->FillRect(ToRect(rect), port->background);
}

void PortFrameRect(const PortRect& rect) {
    DrawingPort* port = Current();
    if (!port) return;
    // While a region is being recorded nothing is drawn; the full area of the rectangle, not just
    // its outline, joins the region.
    if (compat::gdi::Region* recording = port->GetRecordingRegion()) {
        UnionRgnChecked(*recording, RegionFromRect(rect));
        return;
    }
    compat::gdi::DeviceContext* dc = port->GetContext();
    if (!dc) return;
    if (GetPlatformCode() == 0 && (rect.Width() <= 2 || rect.Height() <= 2)) return;
    // Rectangle also fills with the selected brush, so a null brush leaves just the outline.
    const compat::gdi::Brush saved = dc->SelectBrush({compat::gdi::BrushStyle::Null, 0, 0});
    dc->Rectangle(ToRect(rect));
    dc->SelectBrush(saved);
}

void PortClipRect(const PortRect& rect) {
    const compat::gdi::Region region = RegionFromRect(rect);
    PortSetClip(&region);
}

void PortSetClip(const compat::gdi::Region* region) {
    DrawingPort* port = Current();
    if (!port) return;
    // On an external context the port sets no clip of its own; it removes the one selected and
    // ignores the region passed in.
    if (port->HasExternalContext()) {
        if (compat::gdi::DeviceContext* dc = port->GetContext()) dc->SelectClipRegion(nullptr);
        return;
    }
    // A null region keeps the stored clip and selects it again.
    port->SetClipOffset(region);
}

void PortClipToPortRect() {
    DrawingPort* port = Current();
    if (!port) return;
    const compat::gdi::Region region = RegionFromRect(port->GetPortRect());
    port->SetClip(&region);
}

void PortGetClip(compat::gdi::Region& out) {
    if (DrawingPort* port = Current()) port->GetClip(out);
}

compat::gdi::Point PortGlobalToLocal(compat::gdi::Point screen) {
    DrawingPort* port = Current();
    if (!port || !port->GetWindow()) return screen;
    // With the window at 100, 200 on the screen, the point 110, 220 becomes 10, 20. Without a
    // window the point is returned unchanged.
    return {screen.x - port->GetWindow()->screenX, screen.y - port->GetWindow()->screenY};
}

void PortValidateRect(const PortRect& rect) {
    if (DrawingPort* port = Current()) port->ValidateRect(rect);
}

std::int16_t PortFontDescent() {
    DrawingPort* port = Current();
    return port && port->GetFont() ? port->GetFont()->GetDescent() : 0;
}

std::int16_t PortFontId() {
    DrawingPort* port = Current();
    return port ? port->GetFontId() : 0;
}

std::int16_t PortFontSize() {
    DrawingPort* port = Current();
    return port ? port->GetTextSize() : 0;
}

// Takes ownership of the font; null leaves the current one in place. The context is obtained
// first, so the font is selected at once even when the port held no context yet.
void PortSetFont(std::unique_ptr<FontRecord> font) {
    DrawingPort* port = Current();
    if (!port || !font) return;
    if (compat::gdi::DeviceContext* dc = port->GetContext()) {
        dc->SelectFont(font->font);
        dc->SetTextAlign(compat::gdi::kAlignBaseline | compat::gdi::kAlignUpdateCP);
    }
    port->SetFont(std::move(font));
}

void PortSetFontId(std::int16_t id) {
    DrawingPort* port = Current();
    if (!port) return;
    std::unique_ptr<FontRecord> f;
    // Just the id changes; size and style are taken from the port's present font. PortSetFontSize
    // works the same way with the size.
    CreateFontRecord(f, id, port->GetTextSize(), port->GetTextStyle());
    PortSetFont(std::move(f));
}

void PortSetFontSize(std::int16_t size) {
    DrawingPort* port = Current();
    if (!port) return;
    std::unique_ptr<FontRecord> f;
    CreateFontRecord(f, port->GetFontId(), size, port->GetTextStyle());
    PortSetFont(std::move(f));
}

compat::gdi::Pen PenForColor(compat::gdi::Color colour) {
    return {compat::gdi::PenStyle::Solid, 1, colour};
}

compat::gdi::Brush BrushForColor(compat::gdi::Color colour) {
    return {compat::gdi::BrushStyle::Solid, colour, 0};
}

compat::gdi::Pen CreatePenFromRecord(const PenRecord& pen) {
    // Style 0 with width 1 takes the short way through PenForColor. Otherwise the low four bits of
    // the style select dash, dot or null, and other values, such as style 0 with width 3, give a
    // solid pen of the given width.
    if (pen.style != 0 || pen.width != 1) {
        compat::gdi::PenStyle style = compat::gdi::PenStyle::Solid;
        switch (pen.style & 0xF) {
        case 1:
            style = compat::gdi::PenStyle::Dash;
            break;
        case 2:
            style = compat::gdi::PenStyle::Dot;
            break;
        case 5:
            style = compat::gdi::PenStyle::Null;
            break;
        default:
            break;
        }
        return {style, pen.width, pen.color};
    }
    return PenForColor(pen.color);
}

// ---- Screen geometry ----

namespace {

// Process-wide figures supplied through SetDesktopSize and SetMainWindowBounds; the defaults hold
// until then.
struct ScreenGeometry {
    std::int32_t desktopWidth = 1024, desktopHeight = 768;
    bool hasMain = false;
    PortRect window, client;
};

ScreenGeometry& Screen() {
    static ScreenGeometry geometry;
    return geometry;
}

compat::gdi::Point ClientToScreen(compat::gdi::Point p) {
    DrawingPort* port = Stack().current;
    if (!port || !port->GetWindow()) return p;
    return {p.x + port->GetWindow()->screenX, p.y + port->GetWindow()->screenY};
}

} // namespace

void SetDesktopSize(std::int32_t width, std::int32_t height) {
    Screen().desktopWidth = width;
    Screen().desktopHeight = height;
}

void SetMainWindowBounds(const PortRect* window, const PortRect* client, bool minimised) {
    ScreenGeometry& g = Screen();
    if (!window || !client) {
        // Only the flag is cleared, so GetMainClientBounds goes on using the last client
        // rectangle.
        g.hasMain = false;
        return;
    }
    g.hasMain = true;
    if (minimised) return; // the last known rectangles stay
    g.window = *window;
    g.client = *client;
}

PortRect GetScreenBounds(bool desktop) {
    const ScreenGeometry& g = Screen();
    if (desktop || !g.hasMain) return {10, 10, g.desktopHeight - 10, g.desktopWidth - 10};
    // The main window counts by its size and not its place: 800 wide and 600 high gives top 10,
    // left 10, bottom 590, right 790.
    return {10, 10, g.window.Height() - 10, g.window.Width() - 10};
}

PortRect GetMainClientBounds() {
    PortRect r = Screen().client;
    r.top += 29;
    r.bottom -= 21;
    return r;
}

bool RectInMainClient(const PortRect& rect) {
    const PortRect b = GetMainClientBounds();
    auto inside = [&](std::int32_t x, std::int32_t y) {
        // Right and bottom edges are exclusive, so a rectangle whose right side equals b.right is
        // not inside.
        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    };
    return inside(rect.left, rect.top) && inside(rect.right, rect.top) && inside(rect.left, rect.bottom) &&
           inside(rect.right, rect.bottom);
}

void RectToScreenRgn(const PortRect& rect, compat::gdi::Region& region) {
    const compat::gdi::Point a = ClientToScreen({rect.left, rect.top});
    const compat::gdi::Point b = ClientToScreen({rect.right, rect.bottom});
    region.SetRect({a.x, a.y, b.x, b.y});
}

void RegionToScreen(const compat::gdi::Region& src, compat::gdi::Region& dest) {
    dest = src;
    const compat::gdi::Rect box = src.Box();
    const compat::gdi::Point corner = ClientToScreen({box.left, box.top});
    dest.Offset(corner.x, corner.y);
}

// ---- Regions ----

compat::gdi::Region CopyRegion(const compat::gdi::Region* source) {
    return source ? *source : compat::gdi::Region();
}

compat::gdi::Region RegionFromRect(const PortRect& rect) {
    return compat::gdi::Region(ToRect(rect));
}

void SetRectRgn(compat::gdi::Region& region, const PortRect& rect) {
    region.SetRect(ToRect(rect));
}

void CopyRgn(compat::gdi::Region& dest, const compat::gdi::Region& source) {
    dest = source;
}

void CombineRgn(compat::gdi::Region& dest, const compat::gdi::Region* a, const compat::gdi::Region* b,
                RegionMode mode) {
    // The result is built in copies, so dest may be the same region as a or b. A null operand
    // counts as a default region. Diff is a without b, and Copy ignores b.
    compat::gdi::Region result = CopyRegion(a);
    const compat::gdi::Region other = CopyRegion(b);
    switch (mode) {
    case RegionMode::And:
        result.Intersect(other);
        break;
    case RegionMode::Or:
        result.Union(other);
        break;
    case RegionMode::Diff:
        result.Subtract(other);
        break;
    case RegionMode::Copy:
        break;
    }
    dest = result;
}

void DiffRgn(compat::gdi::Region& dest, const compat::gdi::Region& source) {
    dest.Subtract(source);
}

void SectRgn(compat::gdi::Region& dest, const compat::gdi::Region& source) {
    dest.Intersect(source);
}

bool IsEmptyAtOrigin(const compat::gdi::Region& region) {
    const compat::gdi::Rect box = region.Box();
    return box.IsEmpty() || (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0);
}

void UnionRgnChecked(compat::gdi::Region& dest, const compat::gdi::Region& source) {
    // An empty source leaves dest alone and an empty dest simply takes the source, so Union is
    // called only for two regions with content.
    if (source.IsEmpty()) return;
    if (dest.IsEmpty())
        dest = source;
    else
        dest.Union(source);
}

PortRect GetRgnBox(const compat::gdi::Region& region) {
    return FromRect(region.Box());
}

bool PtInRgn(const compat::gdi::Region& region, std::int32_t x, std::int32_t y) {
    return region.Contains(x, y);
}

void OffsetRgn(compat::gdi::Region& region, std::int32_t dx, std::int32_t dy) {
    region.Offset(dx, dy);
}

// ---- Patterns ----

namespace {

// Owns the loaded patterns. Entries are not erased or replaced, so the pointers that GetPattern
// hands out stay valid while the map exists.
std::map<std::int16_t, std::unique_ptr<HVWPattern>>& Patterns() {
    static std::map<std::int16_t, std::unique_ptr<HVWPattern>> patterns;
    return patterns;
}

} // namespace

ErrCode HVWPattern::Create(std::unique_ptr<HVWPattern>& out, const std::uint8_t bytes[8]) {
    out = std::make_unique<HVWPattern>();
    std::copy(bytes, bytes + 8, out->bytes);
    out->bitmap.Resize(8, 8, 0xFFFFFF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (bytes[y] & (0x80 >> x)) out->bitmap.SetPixel(x, y, 0);
    return 0;
}

// Looks in the cache first and loads the resource on a miss. A failure leaves out null and stores
// nothing, so a later call looks for the resource again.
ErrCode GetPattern(const HVWPattern*& out, std::int16_t id) {
    out = nullptr;
    auto& map = Patterns();
    if (auto it = map.find(id); it != map.end()) {
        out = it->second.get();
        return 0;
    }
    const compat::res::ResourceEntry* entry =
        compat::res::FindByTypeName("SPat", static_cast<std::uint16_t>(id));
    if (!entry || !entry->data || entry->size < 8) return ErrResourceNotFound();
    std::unique_ptr<HVWPattern> pattern;
    if (const ErrCode err = HVWPattern::Create(pattern, entry->data)) return err;
    // The pointer is taken before the move; the map then owns the same object at the same address.
    out = pattern.get();
    map.emplace(id, std::move(pattern));
    return 0;
}

// Counts upwards from 1 and stops at the first id that fails. With ids 1, 2 and 4 present it
// returns 2 and does not load 4.
std::int32_t LoadAllPatterns() {
    std::int32_t n = 0;
    for (std::int16_t id = 1; id < INT16_MAX; ++id) {
        const HVWPattern* pattern = nullptr;
        if (GetPattern(pattern, id) != 0) break;
        ++n;
    }
    return n;
}
