// The code tables between automation values and the values the model stores, shared by the automation
// objects.
#pragma once

#include <cstdint>

namespace automation_values {

// `Visibility` and the tri-state flags: 0 and 1 as they are, anything else 2, both ways.
inline std::int32_t TriState(std::int32_t value) {
    return value == 0 || value == 1 ? value : 2;
}

// `DefaultMode`: inherit, on a record that has a parent.
constexpr std::int32_t kDefaultMode = 0;
// `ModelDisplayModes` (DefaultMode 0, WireFrame 1, Sticks 2, BallStick 3, CylindricalBonds 4,
// SpaceFilling 5, Ribbons 6, Cartoons 7) to the stored mode (-2 inherit, wire frame 0, ball and stick 1,
// cylindrical bonds 2, space filling 3, sticks 4, ribbons 5, cartoons 6); outside 0 to 7 stores 1.
inline std::int32_t DisplayModeToStored(std::int32_t value) {
    static constexpr std::int32_t kStored[] = {-2, 0, 4, 1, 2, 3, 5, 6};
    return value >= 0 && value <= 7 ? kStored[value] : 1;
}
// The inverse; any other stored value reads 3.
inline std::int32_t DisplayModeFromStored(std::int32_t stored) {
    for (std::int32_t v = 0; v <= 7; ++v)
        if (DisplayModeToStored(v) == stored) return v;
    return 3;
}

// `SurfaceDisplayModes` (Solid 0, WireMesh 1, Dots 2, Translucent 3) to the stored 2 to 5; others store 2.
inline std::int32_t SurfaceModeToStored(std::int32_t value) {
    return value >= 1 && value <= 3 ? value + 2 : 2;
}
inline std::int32_t SurfaceModeFromStored(std::int32_t stored) {
    return stored >= 3 && stored <= 5 ? stored - 2 : 0;
}

// `SurfaceMappingColor` 0 to 8 to the stored 0, 1, 2, 3, 5, 6, 7, 8, 9; others store 0, and stored values
// outside the table read 0.
inline std::int32_t MappingToStored(std::int32_t value) {
    static constexpr std::int32_t kStored[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    return value >= 0 && value <= 8 ? kStored[value] : 0;
}
inline std::int32_t MappingFromStored(std::int32_t stored) {
    for (std::int32_t v = 0; v <= 8; ++v)
        if (MappingToStored(v) == stored) return v;
    return 0;
}

// `OrbitalTypes`: stored 1 and 2 read as they are, anything else 0.
inline std::int32_t OrbitalTypeFromStored(std::int32_t stored) {
    return stored == 1 || stored == 2 ? stored : 0;
}

// `ColorByOptions` (Monochrome 0, ByElement 1, ByGroup 2, ByDepth 3, ByChain 4, ByPartialCharge 5) to the
// stored 0, 1, 2, 5, 4, 3; -1 for a value outside 0 to 5 (which changes nothing). Stored values outside 0 to
// 5 read 1.
inline std::int32_t ColorByToStored(std::int32_t value) {
    static constexpr std::int32_t kStored[] = {0, 1, 2, 5, 4, 3};
    return value >= 0 && value <= 5 ? kStored[value] : -1;
}
inline std::int32_t ColorByFromStored(std::int32_t stored) {
    return stored >= 0 && stored <= 5 ? ColorByToStored(stored) : 1; // the table is its own inverse
}

// `ShowHydrogenOptions` (Hide 0, ShowAll 1, ShowPolar 2) to the stored 0, 2, 1; -1 outside 0 to 2. Stored
// 0 reads 0, stored 1 reads 2, anything else 1.
inline std::int32_t HydrogenToStored(std::int32_t value) {
    static constexpr std::int32_t kStored[] = {0, 2, 1};
    return value >= 0 && value <= 2 ? kStored[value] : -1;
}
inline std::int32_t HydrogenFromStored(std::int32_t stored) {
    return stored == 0 ? 0 : stored == 1 ? 2 : 1;
}

// `HydrogenBondOptions` 0 to 2 as they are; -1 outside. Stored 0 and 1 read as they are, anything else 2.
inline std::int32_t HydrogenBondToStored(std::int32_t value) {
    return value >= 0 && value <= 2 ? value : -1;
}
inline std::int32_t HydrogenBondFromStored(std::int32_t stored) {
    return stored == 0 || stored == 1 ? stored : 2;
}

} // namespace automation_values
