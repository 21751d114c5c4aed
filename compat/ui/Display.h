// The screen: device contexts with their capabilities and system palette, logical palettes, the cursor
// and the metrics of the dialog font. The backend holds it (`Screen()`); the headless screen's settings
// are plain members that tests change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/Window.h"

namespace compat::ui {

// GetDeviceCaps indexes.
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
// The invalid-parameter error number.
constexpr int kErrInvalidParameter = 87;
// The system's arrow cursor.
constexpr int kCursorArrow = 32512;

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// A logical palette of 1 to kMaxEntries entries.
class Palette {
public:
    static constexpr std::size_t kMaxEntries = 65535;
    virtual ~Palette() = default;

    // Makes the palette from `entries`; false with the last error set when the count is 0 or too large.
    bool Create(const std::vector<PaletteEntry>& entries);
    // Changes the entry count (new entries are black); false with the last error set when out of range.
    bool Resize(std::size_t count);
    std::size_t Size() const { return entries_.size(); }
    // Copy up to `count` entries from `start`, as many as the palette has; answer the number copied.
    std::size_t GetEntries(std::size_t start, std::size_t count, PaletteEntry* out) const;
    std::size_t SetEntries(std::size_t start, std::size_t count, const PaletteEntry* in);

private:
    std::vector<PaletteEntry> entries_;
};

using DeviceContext = std::uint32_t;
constexpr DeviceContext kNoDeviceContext = 0;
using CursorHandle = std::uint32_t;
constexpr CursorHandle kNoCursor = 0;

class Display {
public:
    // Settings of the headless screen.
    int bitsPerPixel = 24;
    int pixelsPerInch = 96;                  // in both directions
    std::vector<PaletteEntry> systemPalette; // the device's palette; its size is SIZEPALETTE
    bool deviceContextsAvailable = true;
    int fontLineHeight = 13; // the dialog font: line height and width of every character
    int fontCharWidth = 6;
    // System metrics: a window caption's height, a sizing frame's height, and the longest time between the
    // clicks of a double click.
    int captionHeight = 19;
    int sizingFrameHeight = 4;
    std::uint32_t doubleClickMs = 500;

    // Device contexts of a window's client area (kNoWindow: the desktop's). Null when none can be had.
    DeviceContext GetDC(WindowHandle window);
    void ReleaseDC(WindowHandle window, DeviceContext dc);
    int OpenDeviceContexts() const { return static_cast<int>(open_.size()); }
    int GetDeviceCaps(DeviceContext dc, int index) const;
    // Copies up to `count` entries of the system palette from `start`; answers the number copied.
    std::size_t GetSystemPaletteEntries(DeviceContext dc, std::size_t start, std::size_t count,
                                        PaletteEntry* out) const;

    // The cursor: its display count (ShowCursor answers the new count), loading and the current one.
    int ShowCursor(bool show) { return cursorCount_ += show ? 1 : -1; }
    int CursorCount() const { return cursorCount_; }
    // A cursor of the module's resources (cursor groups, type 12) or of the system's cursors (32512 to
    // 32651); kNoCursor with the last error set when there is none.
    CursorHandle LoadCursor(bool fromModule, int id) const;
    CursorHandle SetCursor(CursorHandle cursor);
    CursorHandle Cursor() const { return cursor_; }

    int TextWidth(const std::u16string& text) const;

    void Reset();

private:
    std::vector<DeviceContext> open_;
    DeviceContext nextDC_ = 1;
    int cursorCount_ = 0;
    CursorHandle cursor_ = kNoCursor;
};

// The resource type of cursor groups.
constexpr std::uint32_t kTypeGroupCursor = 12;
// Cursor handles tell where they came from: module cursors carry this bit, system ones the id alone.
constexpr CursorHandle kModuleCursorBit = 0x10000;

// A cursor of the module's resources as a picture: its size, its hot spot and one code per pixel, rows top
// first (0 clear, 1 black, 2 white).
struct CursorPicture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<std::uint8_t> pixels;
};
// The picture of module cursor `id`; nothing when there is no such resource or it is malformed.
std::optional<CursorPicture> LoadCursorPicture(int id);

// The current backend's screen.
Display& Screen();

} // namespace compat::ui
