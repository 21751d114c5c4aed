/*
 * Models the screen in memory: palettes with bounded copying, numbered device contexts, and
 * cursors told apart by a bit in their handle. A context has to come from GetDC and not yet be
 * released for the capability and system palette queries to answer anything but 0. Cursor pictures
 * are decoded separately, straight from the module's resource bytes.
 */
#include "compat/ui/Display.h"

#include <algorithm>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/ui/Backend.h"

namespace compat::ui {

bool Palette::Create(const std::vector<PaletteEntry>& entries) {
    if (entries.empty() || entries.size() > kMaxEntries) {
        SetLastError(kErrInvalidParameter);
        return false;
    }
    entries_ = entries;
    return true;
}

bool Palette::Resize(std::size_t count) {
    if (count == 0 || count > kMaxEntries) {
        SetLastError(kErrInvalidParameter);
        return false;
    }
    entries_.resize(count);
    return true;
}

std::size_t Palette::GetEntries(std::size_t start, std::size_t count, PaletteEntry* out) const {
    if (start >= entries_.size()) return 0;
    // Since start is below the size, the subtraction cannot wrap. With 256 entries, start 250 and
    // count 10, 6 are copied.
    const std::size_t n = std::min(count, entries_.size() - start);
    std::copy_n(entries_.begin() + static_cast<std::ptrdiff_t>(start), n, out);
    return n;
}

std::size_t Palette::SetEntries(std::size_t start, std::size_t count, const PaletteEntry* in) {
    if (start >= entries_.size()) return 0;
    const std::size_t n = std::min(count, entries_.size() - start);
    std::copy_n(in, n, entries_.begin() + static_cast<std::ptrdiff_t>(start));
    return n;
}

DeviceContext Display::GetDC(WindowHandle) {
    if (!deviceContextsAvailable) return kNoDeviceContext;
    // Numbering starts at 1, which keeps 0 free for kNoDeviceContext.
    open_.push_back(nextDC_);
    return nextDC_++;
}

void Display::ReleaseDC(WindowHandle, DeviceContext dc) {
    auto it = std::find(open_.begin(), open_.end(), dc);
    // A handle that is unknown or already released is ignored.
    if (it != open_.end()) open_.erase(it);
}

int Display::GetDeviceCaps(DeviceContext dc, int index) const {
    if (std::find(open_.begin(), open_.end(), dc) == open_.end()) return 0;
    switch (index) {
    case BITSPIXEL:
        return bitsPerPixel;
    case SIZEPALETTE:
        return static_cast<int>(systemPalette.size());
    case LOGPIXELSX:
    case LOGPIXELSY:
        return pixelsPerInch;
    default:
        return 0;
    }
}

std::size_t Display::GetSystemPaletteEntries(DeviceContext dc, std::size_t start, std::size_t count,
                                             PaletteEntry* out) const {
    if (std::find(open_.begin(), open_.end(), dc) == open_.end() || start >= systemPalette.size()) return 0;
    const std::size_t n = std::min(count, systemPalette.size() - start);
    std::copy_n(systemPalette.begin() + static_cast<std::ptrdiff_t>(start), n, out);
    return n;
}

CursorHandle Display::LoadCursor(bool fromModule, int id) const {
    if (id < 1 || id > 0xFFFF) {
        SetLastError(res::kErrResourceNameNotFound);
        return kNoCursor;
    }
    if (fromModule) {
        if (!res::Find(kTypeGroupCursor, static_cast<std::uint16_t>(id))) return kNoCursor;
        // The id fits in 16 bits, so the bit never overlaps it: module cursor 5 becomes 0x10005.
        return kModuleCursorBit | static_cast<CursorHandle>(id);
    }
    if (id < kCursorArrow || id > 32651) {
        SetLastError(res::kErrResourceNameNotFound);
        return kNoCursor;
    }
    return static_cast<CursorHandle>(id);
}

std::optional<CursorPicture> LoadCursorPicture(int id) {
    if (id < 1 || id > 0xFFFF) return std::nullopt;
    const res::ResourceEntry* entry = res::Find(kTypeGroupCursor, static_cast<std::uint16_t>(id));
    // The four header words take 8 bytes, so a shorter entry is refused before any of them is
    // read.
    if (!entry || !entry->data || entry->size < 8) return std::nullopt;
    // Words are stored low byte first: bytes 0x20, 0x00 read as 32.
    auto word = [&](int k) { return entry->data[2 * k] | entry->data[2 * k + 1] << 8; };
    CursorPicture picture{word(0), word(1), word(2), word(3), {}};
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // The pixel bytes must match width times height exactly, so a 32 x 32 cursor needs 8 + 1024 =
    // 1032 bytes. The hot spot must lie inside the picture, and a zero width or height is refused.
    if (count == 0 || entry->size - 8 != count || picture.hotX >= picture.width ||
        picture.hotY >= picture.height)
        return std::nullopt;
    picture.pixels.assign(entry->data + 8, entry->data + entry->size);
    return picture;
}

CursorHandle Display::SetCursor(CursorHandle cursor) {
    // The old handle is returned so that a caller can put it back later.
    const CursorHandle previous = cursor_;
    cursor_ = cursor;
    return previous;
}

int Display::TextWidth(const std::u16string& text) const {
    // Counts UTF-16 units, so a surrogate pair is two characters wide.
    return static_cast<int>(text.size()) * fontCharWidth;
}

// Settings, open contexts, cursor and display count all return to their defaults. Context
// numbering restarts at 1, so a handle kept from before a reset may equal a new one.
void Display::Reset() {
    *this = Display();
}

Display& Screen() {
    return CurrentBackend().Screen();
}

} // namespace compat::ui
