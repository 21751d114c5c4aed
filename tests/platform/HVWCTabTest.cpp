/*
 * Checks how a color table gets its entries, from the headless screen's system palette or from its
 * owner's palette, and how framework palettes are built from a table. The screen and the shared
 * table outlive a single test, so the fixture resets both before and after each one. The tests of
 * filling and refreshing set up the screen first, because a table reads it on construction. Ramp
 * supplies recognisable entries to compare, and Owner records what a refresh reports.
 */
#include "platform/HVWCTab.h"

#include <gtest/gtest.h>

#include "compat/ui/HeadlessBackend.h"

namespace ui = compat::ui;

namespace {

// The first component is base + i cut to 8 bits, so Ramp(256, 10) wraps: entry 250 gets 260 - 256
// = 4. The second component is the index itself, which keeps up to 256 entries distinct.
std::vector<ui::PaletteEntry> Ramp(std::size_t n, std::uint8_t base) {
    std::vector<ui::PaletteEntry> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = {static_cast<std::uint8_t>(base + i), static_cast<std::uint8_t>(i), 7, 0};
    return r;
}

class Owner : public HVWPaletteOwner {
public:
    // Returns null until the palette has been created, which lets one class stand for owners with
    // and without a palette.
    HVWPalette* GetPalette() override { return palette.Size() ? &palette : nullptr; }
    void ColorTableChanged(HVWCTab& table) override {
        ++changes;
        // Keeps the entries as they are during the notice, so a test can tell that the table was
        // already filled when the owner was called.
        seen = table.entries;
    }
    HVWPalette palette;
    int changes = 0;
    std::vector<ui::PaletteEntry> seen;
};

class ColorTable : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Headless().Reset();
        ResetGlobalColorTable();
    }
    void TearDown() override {
        ResetGlobalColorTable();
        ui::Headless().Reset();
    }
    // Bound when the fixture is constructed, before SetUp runs, so the tests rely on Reset keeping
    // the same display object.
    ui::Display& screen = ui::Headless().display;
};

TEST_F(ColorTable, FilledFromTheSystemPaletteAndEveryScreenContextReleased) {
    struct Case {
        const char* what;
        int bits;
        std::size_t size;
        bool dcs;
        std::size_t want;
    };
    const Case cases[] = {{"8-bit screen", 8, 20, true, 20},
                          {"8-bit screen, full palette", 8, 256, true, 256},
                          {"true-colour screen without a palette", 24, 0, true, 0},
                          {"no device context", 8, 20, false, 0}};
    for (const Case& c : cases) {
        screen.bitsPerPixel = c.bits;
        screen.systemPalette = Ramp(c.size, 10);
        screen.deviceContextsAvailable = c.dcs;
        HVWCTab table;
        EXPECT_EQ(table.entries.size(), c.want) << c.what;
        // The case without a device context wants no entries although the screen has 20, so the
        // contents are compared only where some are expected.
        if (c.want) {
            EXPECT_EQ(table.entries, screen.systemPalette) << c.what;
        }
        // The table is still alive here, so the context has to be released during construction,
        // not by the destructor.
        EXPECT_EQ(screen.OpenDeviceContexts(), 0) << c.what;
    }
}

TEST_F(ColorTable, RefreshMirrorsTheOwnersPaletteOrTheSystemPaletteWithinTheTable) {
    Owner owner;
    ASSERT_TRUE(owner.palette.Create(Ramp(16, 100)));
    struct Case {
        const char* what;
        bool useOwner;
        int bits;
        std::size_t systemSize;
        std::vector<ui::PaletteEntry> want;
    };
    const Case cases[] = {
        // 256 entries asked of a 16-entry palette: the palette's 16.
        {"owner palette, deep screen", true, 24, 0, Ramp(16, 100)},
        {"owner palette, 8-bit screen", true, 8, 256, Ramp(16, 100)},
        // The system palette has 256 entries; the table has room for the palette's 16.
        {"system palette", false, 8, 256, Ramp(16, 1)},
    };
    for (const Case& c : cases) {
        SetUseOwnerPalette(c.useOwner);
        screen.bitsPerPixel = c.bits;
        screen.systemPalette = Ramp(c.systemSize, 1);
        HVWCTab table;
        table.owner = &owner;
        // Cleared for each case so that the count covers this one refresh. One notice is expected
        // even when the entries come from the system palette.
        owner.changes = 0;
        RefreshGlobalColorTable(table);
        EXPECT_EQ(table.entries, c.want) << c.what;
        EXPECT_EQ(owner.changes, 1) << c.what;
        EXPECT_EQ(owner.seen, c.want) << c.what;
        EXPECT_EQ(screen.OpenDeviceContexts(), 0) << c.what;
    }
    // An owner without a palette: the system palette, and no notice.
    Owner empty;
    // The owner-palette switch is still false and the screen still 8 bits deep from the last case.
    screen.systemPalette = Ramp(20, 3);
    HVWCTab table;
    table.owner = &empty;
    RefreshGlobalColorTable(table);
    EXPECT_EQ(table.entries, Ramp(20, 3));
    EXPECT_EQ(empty.changes, 0);
}

TEST_F(ColorTable, SharedTableIsMadeOnceAndRefreshedOnEveryUse) {
    screen.bitsPerPixel = 8;
    screen.systemPalette = Ramp(20, 0);
    HVWCTab& first = GetGlobalColorTable();
    EXPECT_EQ(first.entries.size(), 20u);
    // The table was made with 20 entries; the next call has to return the same object holding the
    // new 30.
    screen.systemPalette = Ramp(30, 5);
    HVWCTab& second = GetGlobalColorTable();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.entries, Ramp(30, 5));
}

TEST_F(ColorTable, FrameworkPalettes) {
    HVWCTab source;
    source.entries = Ramp(3, 50);
    struct Case {
        const char* what;
        std::uint32_t count;
        const HVWCTab* source;
        ErrCode err;
        std::size_t size;
    };
    const Case cases[] = {
        {"from a table", 0, &source, 0, 3},
        {"resized beyond the table", 8, &source, 0, 8},
        {"cut to fewer entries than the table", 2, &source, 0, 2},
        {"without a table", 0, nullptr, 0, 1},
        {"more entries than a palette can hold", 70000, &source, ui::kErrInvalidParameter, 0}};
    for (const Case& c : cases) {
        // Starts out non-null, so a null pointer after a failed call shows that the function
        // dropped the old palette.
        auto palette = std::make_unique<HVWPalette>();
        EXPECT_EQ(CreateFrameworkPalette(palette, c.count, c.source), c.err) << c.what;
        if (c.err) {
            EXPECT_EQ(palette, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(palette, nullptr) << c.what;
        ASSERT_EQ(palette->Size(), c.size) << c.what;
        std::vector<ui::PaletteEntry> got(c.size);
        palette->GetEntries(0, c.size, got.data());
        // Entries past the three of the source must be zero: with a count of 8, entries 0 to 2
        // match the table and 3 to 7 are blank. Testing i < 3 first also keeps the read of
        // source.entries in range.
        for (std::size_t i = 0; i < c.size; ++i)
            EXPECT_EQ(got[i], c.source && i < 3 ? source.entries[i] : ui::PaletteEntry{}) << c.what << i;
    }
}

} // namespace
