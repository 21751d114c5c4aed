/*
 * Fills a table of colours once by stepping between stored stops, then answers each value with a
 * single index computation. Stops are added first, since Interpolate refers to them by the index
 * AddStop returned, and the range must be set before ColorForValue can place a value. Changing the
 * range moves the bins but leaves the colours as they are.
 */
#include "grids/ColorLookupTable.h"

#include <cmath>

ColorLookupTable::ColorLookupTable(std::int32_t entries)
    : m_stopCapacity(entries), m_stops(static_cast<std::size_t>(entries > 0 ? entries : 0)),
      m_table(static_cast<std::size_t>(entries > 0 ? entries : 0)), m_entryCount(entries) {}

ColorLookupTable::ColorLookupTable() : ColorLookupTable(256) {
    SetRange(-1.0, 1.0);
    const std::int32_t blue = AddStop({0.0f, 0.0f, 1.0f, 0.0f});
    const std::int32_t white = AddStop({0.95f, 0.95f, 0.99f, 0.0f});
    const std::int32_t red = AddStop({1.0f, 0.0f, 0.0f, 0.0f});
    // The two runs meet in near-white, held by both entry 126 and entry 127. With the range -1 to
    // 1, the value 0 gives bin 128, one step toward red.
    Interpolate(blue, white, 0, 126);
    Interpolate(white, red, 127, 255);
}

std::int32_t ColorLookupTable::AddStop(const ColorRGBAf& stop) {
    if (m_stopCount >= m_stopCapacity) return m_stopCapacity - 1;
    m_stops[static_cast<std::size_t>(m_stopCount)] = stop;
    return m_stopCount++;
}

void ColorLookupTable::Interpolate(std::int32_t a, std::int32_t b, std::int32_t first, std::int32_t last) {
    if (first > last) return;
    const ColorRGBAf& from = m_stops[static_cast<std::size_t>(a)];
    const ColorRGBAf& to = m_stops[static_cast<std::size_t>(b)];
    const double span = static_cast<double>(last - first);
    // One entry alone takes the first stop's colour (its step is never added).
    const double steps[3] = {span > 0 ? (double(to.r) - double(from.r)) / span : 0.0,
                             span > 0 ? (double(to.g) - double(from.g)) / span : 0.0,
                             span > 0 ? (double(to.b) - double(from.b)) / span : 0.0};
    // The sum is kept in double and only the stored entry is narrowed, so the rounding to float
    // does not build up along the run.
    double running[3] = {from.r, from.g, from.b};
    for (std::int32_t k = first; k <= last; ++k) {
        ColorRGBAf& entry = m_table[static_cast<std::size_t>(k)];
        entry.r = static_cast<float>(running[0]);
        entry.g = static_cast<float>(running[1]);
        entry.b = static_cast<float>(running[2]);
        for (int c = 0; c < 3; ++c)
            running[c] += steps[c];
    }
}

void ColorLookupTable::SetRange(double low, double high) {
    m_low = low;
    m_high = high;
    m_scale = 1.0 / (high - low);
}

const ColorRGBAf& ColorLookupTable::ColorForValue(double value) const {
    const double bin = (value - m_low) * m_scale * static_cast<double>(m_entryCount);
    std::int32_t index = 0;
    // The upper limit is tested before the conversion, because a bin too large for 32 bits must
    // not be cast. At the top of the default range, value 1 gives bin 256 and so entry 255.
    if (bin >= static_cast<double>(m_entryCount - 1)) {
        index = m_entryCount - 1;
    } else if (bin > 0) { // NaN and values below the range stay at the first entry
        index = static_cast<std::int32_t>(bin);
    }
    return m_table[static_cast<std::size_t>(index)];
}

void ColorLookupTable::Release() {
    if (--m_refCount <= 0) delete this;
}
