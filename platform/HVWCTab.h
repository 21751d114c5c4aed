// The process-wide colour table of the display palette, and the framework's palettes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/ui/Display.h"
#include "platform/ErrorCodes.h"

class HVWCTab;

// The framework's palette class.
class HVWPalette : public compat::ui::Palette {};

// A window that owns a palette which the shared colour table mirrors.
class HVWPaletteOwner {
public:
    virtual ~HVWPaletteOwner() = default;
    virtual HVWPalette* GetPalette() = 0; // null when it has none
    virtual void ColorTableChanged(HVWCTab& table) = 0;
};

class HVWCTab {
public:
    // Filled from the screen's system palette (empty when no device context can be had).
    HVWCTab();
    virtual ~HVWCTab() = default;

    // From the system palette of the screen.
    void LoadSystemPalette();

    std::vector<compat::ui::PaletteEntry> entries;
    HVWPaletteOwner* owner = nullptr; // not owned
};

// The shared table: made on first use, refreshed and returned.
HVWCTab& GetGlobalColorTable();
void RefreshGlobalColorTable(HVWCTab& table);
void ResetGlobalColorTable(); // for tests

// The framework's setting to mirror the palette owner's own palette rather than the system palette.
bool UseOwnerPalette();
void SetUseOwnerPalette(bool on);

// Makes a palette; with `count` not 0 of that many entries; the source table's entries copied in when one is
// given. On failure `palette` is null and the answer is the system's error.
ErrCode CreateFrameworkPalette(std::unique_ptr<HVWPalette>& palette, std::uint32_t count,
                               const HVWCTab* source);
