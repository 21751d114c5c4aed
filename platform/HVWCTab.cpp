/*
 * Keeps one shared table of palette colours that follows either the screen's system palette or,
 * when the table's owner has a palette, that palette's size and, by setting, its colours.
 * GetGlobalColorTable creates the table on first use and refreshes it on each call, so pointers
 * into entries do not outlast the next call. CreateFrameworkPalette is separate from that table
 * and builds a new palette from a given source.
 */
#include "platform/HVWCTab.h"

#include "platform/ErrorCodes.h"

#include <algorithm>

#include "compat/resources/LastError.h"
#include "compat/ui/Backend.h"

namespace ui = compat::ui;

namespace {

std::unique_ptr<HVWCTab> gTable;
bool gUseOwnerPalette = false;

// A device context of the framework's main window (the desktop's when there is none) for one use.
class ScreenDC {
public:
    // window_ is declared before dc_ because dc_ is initialised from it; the release then names
    // the same window.
    ScreenDC() : window_(FrameworkMainWindow()), dc_(ui::Screen().GetDC(window_)) {}
    ~ScreenDC() {
        if (dc_ != ui::kNoDeviceContext) ui::Screen().ReleaseDC(window_, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    ui::DeviceContext get() const { return dc_; }

private:
    ui::WindowHandle window_;
    ui::DeviceContext dc_;
};

} // namespace

HVWCTab::HVWCTab() {
    LoadSystemPalette();
}

void HVWCTab::LoadSystemPalette() {
    ScreenDC dc;
    if (dc.get() == ui::kNoDeviceContext) {
        entries.clear();
        return;
    }
    const int size = std::max(0, ui::Screen().GetDeviceCaps(dc.get(), ui::SIZEPALETTE));
    entries.assign(static_cast<std::size_t>(size), {});
    ui::Screen().GetSystemPaletteEntries(dc.get(), 0, entries.size(), entries.data());
}

HVWCTab& GetGlobalColorTable() {
    if (!gTable) gTable = std::make_unique<HVWCTab>();
    RefreshGlobalColorTable(*gTable);
    return *gTable;
}

void RefreshGlobalColorTable(HVWCTab& table) {
    HVWPalette* palette = table.owner ? table.owner->GetPalette() : nullptr;
    if (!palette) {
        table.LoadSystemPalette();
        return;
    }
    // Sized to the owner's palette and zeroed first, so slots past the copied count stay zero: 300
    // entries against a screen palette of 256 leave 44 of them.
    table.entries.assign(palette->Size(), {});
    {
        ScreenDC dc;
        const ui::Display& screen = ui::Screen();
        // Never more entries than the table has room for.
        if (UseOwnerPalette()) {
            const int wanted = screen.GetDeviceCaps(dc.get(), ui::BITSPIXEL) > 8
                                   ? 256
                                   : screen.GetDeviceCaps(dc.get(), ui::SIZEPALETTE);
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(0, wanted)), table.entries.size());
            palette->GetEntries(0, n, table.entries.data());
        } else {
            const int wanted = screen.GetDeviceCaps(dc.get(), ui::SIZEPALETTE);
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(0, wanted)), table.entries.size());
            screen.GetSystemPaletteEntries(dc.get(), 0, n, table.entries.data());
        }
    }
    // Runs after the block above has released the device context. The owner is told only on this
    // path, not after a load of the system palette.
    table.owner->ColorTableChanged(table);
}

// References from GetGlobalColorTable dangle after this.
void ResetGlobalColorTable() {
    gTable.reset();
    gUseOwnerPalette = false;
}

bool UseOwnerPalette() {
    return gUseOwnerPalette;
}
void SetUseOwnerPalette(bool on) {
    gUseOwnerPalette = on;
}

ErrCode CreateFrameworkPalette(std::unique_ptr<HVWPalette>& palette, std::uint32_t count,
                               const HVWCTab* source) {
    palette.reset();
    auto p = std::make_unique<HVWPalette>();
    // A missing or empty source still gives one zeroed entry, so Create is not asked for an empty
    // palette.
    std::vector<ui::PaletteEntry> initial(source && !source->entries.empty() ? source->entries.size() : 1);
    if (!p->Create(initial)) return compat::LastError();
    if (count != 0 && !p->Resize(count)) return compat::LastError();
    if (source) p->SetEntries(0, source->entries.size(), source->entries.data());
    palette = std::move(p);
    return 0;
}
