// A colour lookup table over a value range: the range is cut into equal bins, each with one precomputed
// colour, so that colouring a surface point is one lookup. The default table runs from blue over near-white
// to red across -1 to 1; the surfaces set their own range.
#pragma once

#include <cstdint>
#include <vector>

#include "grids/ColorRamp.h"

class ColorLookupTable {
public:
    // 256 bins, blue (0, 0, 1) to near-white (0.95, 0.95, 0.99) over entries 0-126 and on to red (1, 0, 0)
    // over 127-255, range -1 to 1.
    ColorLookupTable();
    // `entries` bins and as many stop places, all components 0; one holder; the range is the caller's.
    explicit ColorLookupTable(std::int32_t entries);

    // Stores the stop and returns its index; when the list is full, stores nothing and returns the last
    // index.
    std::int32_t AddStop(const ColorRGBAf& stop);
    // Entries first to last (both included) from stop a to stop b: per component a 64-bit step, the running
    // value rounded to 32 bits per entry. The fourth component is left alone.
    void Interpolate(std::int32_t a, std::int32_t b, std::int32_t first, std::int32_t last);
    void SetRange(double low, double high);
    // The entry of bin (value - low) x scale x entries, cut toward zero and clamped to the table; a value
    // that is not a number gives the first entry.
    const ColorRGBAf& ColorForValue(double value) const;
    // Drops one holder of a table made with new; the last release deletes it.
    void Release();

    std::int32_t StopCount() const { return m_stopCount; }
    std::int32_t EntryCount() const { return m_entryCount; }
    const ColorRGBAf& Entry(std::int32_t i) const { return m_table[static_cast<std::size_t>(i)]; }
    double RangeLow() const { return m_low; }
    double RangeHigh() const { return m_high; }
    double Scale() const { return m_scale; }

private:
    std::int32_t m_stopCapacity = 0;
    std::int32_t m_stopCount = 0;
    std::vector<ColorRGBAf> m_stops;
    std::vector<ColorRGBAf> m_table;
    std::int32_t m_refCount = 1;
    std::int32_t m_entryCount = 0;
    double m_low = 0, m_high = 0, m_scale = 0;
};
