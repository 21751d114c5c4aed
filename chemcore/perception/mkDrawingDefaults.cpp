/*
 * Construction leaves the element colours filled; because the map is cleared first, calling again
 * drops added entries and restores exactly these defaults.
 */
#include "chemcore/perception/mkDrawingDefaults.h"

mkDrawingDefaults::mkDrawingDefaults() {
    SetElementColors();
}

void mkDrawingDefaults::SetElementColors() {
    m_elementColors.clear();
    for (std::int32_t z : {3, 11, 19, 37, 55, 87})
        m_elementColors[z] = 0x808000;
    for (std::int32_t z : {9, 17, 35, 53, 85})
        m_elementColors[z] = 0x008000;
    m_elementColors[7] = 0xFF0000;
    m_elementColors[8] = 0x0000C8;
    m_elementColors[15] = 0xFF00FF;
}
