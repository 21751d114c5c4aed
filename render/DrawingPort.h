// Drawing ports: the 2D drawing state of one output target (a window, an off-screen bitmap or a printer
// page) in the manner of a Macintosh-style graphics port, over the device contexts of compat/gdi. Exactly one
// port is current in the process; the 2D primitives act on it. A port owns the OpenGL context of its target,
// made on first demand. The port stack saves up to 15 ports; PortSwitcher makes a port current for a scope.
//
// The model names the port it draws captions into VrtPort (model/VrtPort.h); DrawingPort is that port here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "compat/gdi/Gdi.h"
#include "model/display/PortRect.h"
#include "model/display/VrtPort.h"
#include "platform/ErrorCodes.h"
#include "render/PortFonts.h"

class HVWCTab;
class HVWPalette;
class OGLContext;

// A window a port draws in: its client image (what the screen shows), its screen position, its device
// context and the region that waits for repainting.
struct PortWindow {
    PortWindow() : dc(&image) {}
    explicit PortWindow(int width, int height) : image(width, height), dc(&image) {}
    PortWindow(const PortWindow&) = delete;
    PortWindow& operator=(const PortWindow&) = delete;
    void Resize(int width, int height) { image.Resize(width, height); }

    compat::gdi::Bitmap image;
    compat::gdi::DeviceContext dc;
    int screenX = 0, screenY = 0;
    compat::gdi::Region updateRegion;
    bool visible = true;
};

enum PortKind : std::int32_t { kWindowPort = 0, kBitmapPort = 1, kPrintPort = 2 };

struct PenRecord {
    std::int32_t style = 0;
    std::int32_t width = 1;
    std::int32_t brushStyle = 0;
    compat::gdi::Color color = 0;
    std::int32_t hatch = 0;
    std::int32_t dashCount = 0;
    std::int32_t dash = 0;
};

struct PenState {
    std::int32_t x = 0, y = 0;
    std::int32_t width = 1;
    std::int16_t penMode = 0;
    std::uint32_t patternOperation = 0xF00021;
    std::int32_t rasterOperation = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
};

// The print target: a device context and its rectangle in device units.
class DrawTarget {
public:
    DrawTarget() = default;
    void SetDC(compat::gdi::DeviceContext* dc) { dc_ = dc; }
    void SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        rect_ = {left, top, right, bottom};
    }
    compat::gdi::DeviceContext* GetDC() const { return dc_; }
    PortRect GetRect() const { return {rect_.top, rect_.left, rect_.bottom, rect_.right}; }
    static std::int32_t UnitsPerInch() { return 72; }

private:
    compat::gdi::DeviceContext* dc_ = nullptr;
    compat::gdi::Rect rect_;
};

class DrawingPort : public VrtPort {
public:
    DrawingPort();
    ~DrawingPort() override;
    DrawingPort(const DrawingPort&) = delete;
    DrawingPort& operator=(const DrawingPort&) = delete;

    // Resets every field for the window (or none), creates the clip region, takes the default font when a
    // window is given, and drops the drawing context.
    virtual void Attach(PortWindow* window);
    virtual void SetUpContext();
    virtual void ReleaseContext();
    virtual void DeleteDrawingContext();
    virtual PortWindow* GetWindow() const { return window_; }
    virtual compat::gdi::DeviceContext* GetContext();
    virtual OGLContext* GetDrawingContext();
    // Whether a drawing context can be made here (the device context takes a pixel format for it), without
    // making one: the GL library is opened when a picture is first drawn, not when a view is set up.
    bool CanMakeDrawingContext();
    virtual PortRect GetPortRect();
    virtual DrawingPort* GetPort() { return this; }
    virtual HVWCTab* GetColorTable();
    virtual std::uint8_t GetTextStyle() const;
    virtual std::int16_t GetFontId() const;
    virtual std::int16_t GetPenMode() const { return penMode_; }
    virtual void SetClip(const compat::gdi::Region* region);
    virtual void SetClipOffset(const compat::gdi::Region* region);
    virtual compat::gdi::Region CopyClip() const { return clip_; }
    virtual void GetClip(compat::gdi::Region& out) const { out = clip_; }
    virtual void EraseAll();
    virtual void SelectPalette(HVWPalette* palette, bool background);
    virtual void InvalidateAll();
    virtual void InvalidateRect(const PortRect& rect);
    virtual void InvalidateRgn(const compat::gdi::Region* region);
    virtual void ValidateAll();
    virtual void ValidateRect(const PortRect& rect);
    virtual void ValidateRgn(const compat::gdi::Region& region);
    virtual void RefreshColorTable();

    // VrtPort (what the model draws captions with).
    HVWRect GetFrameRect() const override;
    std::int16_t GetTextFont() const override { return GetFontId(); }
    void SetTextFont(std::int16_t fontNumber) override;
    std::int16_t GetTextSize() const override { return font_ ? font_->size : 0; }
    void SetTextSize(std::int16_t size) override;
    std::int32_t GetLineHeight() const override { return font_ ? font_->metrics.height : 0; }
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void DrawText(std::u16string_view text) override;

    // Setup of the three kinds.
    void SetKind(PortKind kind) { kind_ = kind; }
    PortKind GetKind() const { return kind_; }
    // A bitmap port draws into its own bitmap of this size.
    void SetBitmapSize(int width, int height);
    compat::gdi::Bitmap* GetBitmap() { return bitmap_.get(); }
    void SetKeepsContext(bool keeps) { keepsContext_ = keeps; }
    bool KeepsContext() const { return keepsContext_; }
    void SetExternalContext(compat::gdi::DeviceContext* dc);
    void SetMeasuringContext(compat::gdi::DeviceContext* dc, compat::gdi::Point storedOrigin);
    void SetWindowOrigin(compat::gdi::Point origin) { origin_ = origin; }
    compat::gdi::Point GetWindowOrigin() const { return origin_; }
    void SetRecordingRegion(compat::gdi::Region* region) { recordingRegion_ = region; }
    compat::gdi::Region* GetRecordingRegion() const { return recordingRegion_; }
    const FontRecord* GetFont() const { return font_.get(); }
    void SetFont(std::unique_ptr<FontRecord> font);
    bool HasContext() const { return dc_ != nullptr; }
    bool HasExternalContext() const { return externalContext_; }
    bool HasLiveDrawingContext() const { return drawingContext_ != nullptr; }
    compat::gdi::DeviceContext* MeasuringContext() { return measuringDC_ ? measuringDC_ : GetContext(); }

    // Pen and colour state (the 2D primitives read and write them).
    compat::gdi::Point penPosition;
    PenRecord pen;
    compat::gdi::Brush fillBrush;
    compat::gdi::Color foreground = 0;
    compat::gdi::Color background = 0xFFFFFF;
    std::uint32_t patternOperation = 0xF00021;
    std::int16_t penMode_ = 0;

protected:
    friend class HVWPrintPort;
    PortKind kind_ = kWindowPort;
    PortWindow* window_ = nullptr;
    PortWindow* attachWindow_ = nullptr;
    compat::gdi::DeviceContext* dc_ = nullptr;
    std::unique_ptr<compat::gdi::Bitmap> bitmap_;
    std::unique_ptr<compat::gdi::DeviceContext> bitmapDC_;
    compat::gdi::DeviceContext* measuringDC_ = nullptr;
    compat::gdi::Point storedOrigin_;
    bool externalContext_ = false;
    bool contextObtained_ = false;
    bool contextPrepared_ = false;
    std::unique_ptr<HVWCTab> colorTable_;
    HVWPalette* palette_ = nullptr;
    compat::gdi::Point origin_;
    std::unique_ptr<FontRecord> font_;
    compat::gdi::Region* recordingRegion_ = nullptr;
    compat::gdi::Region clip_;
    bool keepsContext_ = false;
    std::unique_ptr<OGLContext> drawingContext_;
};

// Creates a port of the kind (kind 2 a print port); 0, or 8 when out of memory.
ErrCode CreatePort(std::unique_ptr<DrawingPort>& out, PortKind kind);

class HVWPrintPort : public DrawingPort {
public:
    ~HVWPrintPort() override;
    static ErrCode Create(std::unique_ptr<DrawingPort>& out, const DrawTarget& target);
    void BeginPrinting();
    ErrCode BeginPage();
    void EndPage();
    static ErrCode ReadPrintRecord(HVWStorageRecord& storage, bool oldForm);
    static ErrCode WritePrintRecord(HVWStorageRecord& storage);
    DrawTarget& GetTarget() { return target_; }

private:
    DrawingPort* savedPort_ = nullptr;
    DrawTarget target_;
};

// The current-port stack.
DrawingPort* GetCurrentDrawingPort();
// Makes the port current: the previous one releases its context, the new one gets its context. Null or the
// current port does nothing.
void SetCurrentDrawingPort(DrawingPort* port);
// Saves the current port and makes the given one current; false (and nothing done) with 15 ports saved.
bool PushPort(DrawingPort* port);
void PopPort();
// Removes every saved occurrence; when it was current, the topmost saved port becomes current.
void RemovePort(DrawingPort* port);
std::int16_t GetPortStackDepth();
void ResetPortStack(); // for tests

// Makes a port current for its scope and restores the previous one; with a full stack it changes nothing
// and restores nothing.
class PortSwitcher {
public:
    explicit PortSwitcher(DrawingPort* port) : pushed_(PushPort(port)) {}
    ~PortSwitcher() {
        if (pushed_) PopPort();
    }
    PortSwitcher(const PortSwitcher&) = delete;
    PortSwitcher& operator=(const PortSwitcher&) = delete;
    bool Pushed() const { return pushed_; }

private:
    bool pushed_;
};

// 2D primitives on the current port.
void PortMoveTo(std::int32_t x, std::int32_t y);
void PortLineTo(std::int32_t x, std::int32_t y);
void PortDrawChar(char16_t ch);
void PortDrawString(std::u16string_view text, const compat::gdi::Point* point, unsigned align);
std::int32_t PortTextWidth(std::u16string_view text, std::size_t index, std::size_t count);
void PortGetBackColor(std::uint8_t rgb[3]);
void PortSetBackColor(const std::uint8_t rgb[3]);
void PortGetPenState(PenState& state);
void PortSetPenState(const PenState& state);
void PortEraseRect(const PortRect& rect);
void PortFrameRect(const PortRect& rect);
void PortClipRect(const PortRect& rect);
void PortSetClip(const compat::gdi::Region* region);
void PortClipToPortRect();
void PortGetClip(compat::gdi::Region& out);
compat::gdi::Point PortGlobalToLocal(compat::gdi::Point screen);
void PortValidateRect(const PortRect& rect);
std::int16_t PortFontDescent();
std::int16_t PortFontId();
std::int16_t PortFontSize();
void PortSetFont(std::unique_ptr<FontRecord> font);
void PortSetFontId(std::int16_t id);
void PortSetFontSize(std::int16_t size);
compat::gdi::Pen PenForColor(compat::gdi::Color colour);
compat::gdi::Brush BrushForColor(compat::gdi::Color colour);
compat::gdi::Pen CreatePenFromRecord(const PenRecord& pen);

// Screen geometry. The control's window layer reports the desktop size and the main window's rectangle
// and client rectangle (screen coordinates); a minimised main window keeps its last rectangles.
void SetDesktopSize(std::int32_t width, std::int32_t height);
void SetMainWindowBounds(const PortRect* window, const PortRect* client, bool minimised);
// The rectangle from (10, 10) to (width - 10, height - 10) of the main window, or of the desktop when asked
// or without a main window.
PortRect GetScreenBounds(bool desktop);
// The main window's client rectangle with its top moved down by 29 and its bottom up by 21.
PortRect GetMainClientBounds();
// All four corners inside GetMainClientBounds (left and top inclusive, right and bottom exclusive).
bool RectInMainClient(const PortRect& rect);
// The rectangle converted from the current port window's client coordinates to screen coordinates.
void RectToScreenRgn(const PortRect& rect, compat::gdi::Region& region);
// A copy of src moved by the screen position of its bounding box's top-left corner.
void RegionToScreen(const compat::gdi::Region& src, compat::gdi::Region& dest);

// The platform code of start-up (0 the 16-bit-compatible platform, 1 NT, 2 9x); this build is 1.
std::int32_t GetPlatformCode();

// Region functions.
compat::gdi::Region CopyRegion(const compat::gdi::Region* source); // null gives an empty region
compat::gdi::Region RegionFromRect(const PortRect& rect);
void SetRectRgn(compat::gdi::Region& region, const PortRect& rect);
void CopyRgn(compat::gdi::Region& dest, const compat::gdi::Region& source);
enum class RegionMode { And, Or, Diff, Copy };
void CombineRgn(compat::gdi::Region& dest, const compat::gdi::Region* a, const compat::gdi::Region* b,
                RegionMode mode);
void DiffRgn(compat::gdi::Region& dest, const compat::gdi::Region& source);
void SectRgn(compat::gdi::Region& dest, const compat::gdi::Region& source);
void UnionRgnChecked(compat::gdi::Region& dest, const compat::gdi::Region& source);
bool IsEmptyAtOrigin(const compat::gdi::Region& region);
PortRect GetRgnBox(const compat::gdi::Region& region);
bool PtInRgn(const compat::gdi::Region& region, std::int32_t x, std::int32_t y);
void OffsetRgn(compat::gdi::Region& region, std::int32_t dx, std::int32_t dy);

// Fill patterns: 8 bytes, one per row, most significant bit leftmost.
struct HVWPattern {
    std::uint8_t bytes[8] = {};
    compat::gdi::Bitmap bitmap; // 8 x 8, black where a bit is set
    static ErrCode Create(std::unique_ptr<HVWPattern>& out, const std::uint8_t bytes[8]);
};
ErrCode GetPattern(const HVWPattern*& out, std::int16_t id);
// Loads the patterns 1, 2, 3, ... until one fails; answers how many loaded.
std::int32_t LoadAllPatterns();
