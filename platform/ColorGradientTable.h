// A colour table filled once by linear interpolation between colour stops, then looked up by value.
#pragma once

#include <cstdint>
#include <vector>

struct GradientColor {
    float r = 0, g = 0, b = 0, a = 0;
};

class ColorGradientTable {
public:
    explicit ColorGradientTable(std::int32_t n);
    // The diverging table: 256 entries from blue through near-white to red over -1 to 1.
    ColorGradientTable();

    std::int32_t AddStop(const GradientColor& color);
    void FillBetweenStops(std::int32_t fromStop, std::int32_t toStop, std::int32_t firstEntry,
                          std::int32_t lastEntry);
    void SetRange(double min, double max);
    // The entry the value selects; a range with equal bounds or a NaN value selects the first entry.
    const GradientColor& Lookup(double value) const;
    // Drops one reference of a heap table; the last one deletes it.
    void Release();

    std::int32_t StopCount() const { return stopCount; }
    std::int32_t EntryCount() const { return entryCount; }
    const GradientColor& Stop(std::int32_t i) const { return stops[static_cast<std::size_t>(i)]; }
    const GradientColor& Entry(std::int32_t i) const { return entries[static_cast<std::size_t>(i)]; }
    std::int32_t RefCount() const { return refCount; }

private:
    std::int32_t stopCapacity;
    std::int32_t stopCount = 0;
    std::vector<GradientColor> stops;
    std::vector<GradientColor> entries;
    std::int32_t refCount = 1;
    std::int32_t entryCount;
    double minValue = 0.0;
    double maxValue = 1.0;
    double invRange = 1.0;
};
