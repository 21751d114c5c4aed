/*
 * Fills a fixed table with colours interpolated between stops and picks an entry by scaling a
 * value into the table's range. Stops must be added before FillBetweenStops uses them, and
 * SetRange prepares the factor Lookup multiplies by.
 */
#include "platform/ColorGradientTable.h"

#include <cmath>

// The vectors are sized from stopCapacity, which works because that member is declared, and so
// initialised, first. A negative n gives an empty table.
ColorGradientTable::ColorGradientTable(std::int32_t n)
    : stopCapacity(n < 0 ? 0 : n), stops(static_cast<std::size_t>(stopCapacity)),
      entries(static_cast<std::size_t>(stopCapacity)), entryCount(stopCapacity) {}

ColorGradientTable::ColorGradientTable() : ColorGradientTable(256) {
    SetRange(-1.0, 1.0);
    AddStop({0.0f, 0.0f, 1.0f, 0.0f});
    AddStop({0.95f, 0.95f, 0.99f, 0.0f});
    AddStop({1.0f, 0.0f, 0.0f, 0.0f});
    // The middle stop closes the first run and opens the second, so entries 126 and 127 are both
    // near-white.
    FillBetweenStops(0, 1, 0, 126);
    FillBetweenStops(1, 2, 127, 255);
}

// A full table ignores the colour and returns the index of the last stop; with no capacity that is
// -1.
std::int32_t ColorGradientTable::AddStop(const GradientColor& color) {
    if (stopCount < stopCapacity) stops[static_cast<std::size_t>(stopCount++)] = color;
    return stopCount - 1;
}

void ColorGradientTable::FillBetweenStops(std::int32_t fromStop, std::int32_t toStop, std::int32_t firstEntry,
                                          std::int32_t lastEntry) {
    // A bad stop or entry index leaves the table unchanged.
    if (fromStop < 0 || toStop < 0 || fromStop >= stopCount || toStop >= stopCount || firstEntry < 0 ||
        lastEntry >= entryCount || firstEntry > lastEntry)
        return;
    const GradientColor& from = stops[static_cast<std::size_t>(fromStop)];
    const GradientColor& to = stops[static_cast<std::size_t>(toStop)];
    const double k = static_cast<double>(lastEntry - firstEntry);
    // With one entry there is no step to take; the entry gets the from-stop colour.
    const double dr = k > 0 ? (static_cast<double>(to.r) - from.r) / k : 0.0;
    const double dg = k > 0 ? (static_cast<double>(to.g) - from.g) / k : 0.0;
    const double db = k > 0 ? (static_cast<double>(to.b) - from.b) / k : 0.0;
    double r = from.r, g = from.g, b = from.b;
    for (std::int32_t j = firstEntry; j <= lastEntry; ++j) {
        GradientColor& e = entries[static_cast<std::size_t>(j)];
        e.r = static_cast<float>(r);
        e.g = static_cast<float>(g);
        e.b = static_cast<float>(b);
        r += dr;
        g += dg;
        b += db;
    }
}

void ColorGradientTable::SetRange(double min, double max) {
    minValue = min;
    maxValue = max;
    invRange = max != min ? 1.0 / (max - min) : 0.0;
}

const GradientColor& ColorGradientTable::Lookup(double value) const {
    static const GradientColor kNone{};
    if (entryCount <= 0) return kNone;
    // Over -1 to 1 with 256 entries, 0 gives 1 * 0.5 * 256 = 128, and 1 gives 256, which is
    // clamped to 255.
    const double t = (value - minValue) * invRange * entryCount;
    // A NaN (value or range) or an empty range selects the first entry; the clamp happens in double so the
    // conversion to an integer is always defined.
    std::int32_t i = 0;
    if (!std::isnan(t) && minValue != maxValue) {
        if (t >= static_cast<double>(entryCount))
            i = entryCount - 1;
        else if (t > 0.0)
            i = static_cast<std::int32_t>(t);
    }
    return entries[static_cast<std::size_t>(i)];
}

void ColorGradientTable::Release() {
    // Valid only for a table made with new; it must not be touched after the last release.
    if (--refCount == 0) delete this;
}
