// The core's record of drawing defaults: switches, colours (0x00BBGGRR), sizes and per-element colours.
// The core globals hold one for the life of the process; the start-up code builds a second one.
#pragma once

#include <cstdint>
#include <map>

class mkDrawingDefaults {
public:
    mkDrawingDefaults();

    // Empties the element colours and fills them with the defaults.
    void SetElementColors();

    // The first switch of the first and of the third group are carried into exchange documents.
    bool m_switches1[4] = {false, false, false, false};
    std::int32_t m_value1 = 0;
    bool m_switches2[3] = {false, false, false};
    std::int32_t m_value2 = 0;
    bool m_switches3[4] = {false, false, false, false};
    std::uint32_t m_colors[7] = {0xC0C0C0, 0x00FF00, 0x7F007F, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
    std::int32_t m_size1 = 12;
    bool m_switches4[2] = {false, false};
    std::int32_t m_size2 = 36;
    bool m_switch5 = false;
    double m_factor = 1.5;
    std::map<std::int32_t, std::uint32_t> m_elementColors;
};
