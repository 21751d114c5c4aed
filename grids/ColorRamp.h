// Colours of the surfaces: the float colour of meshes (ColorRGBAf), the value-to-colour ramp of colouring by
// an atom property (ColorRamp), and the small colour conversions of the stored forms.
#pragma once

#include <cstdint>
#include <string>

class HVWStorageRecord;
class ViewableModel;
template <typename T> class IAtomProperty;
class Atom;
namespace compat::gdi {
class DeviceContext;
}
struct HVWRect;

// Four floats in [0, 1].
struct ColorRGBAf {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ColorRGBAf&) const = default;
    // Red, green and blue of a colour value (0x00BBGGRR) divided by 255; alpha 1.
    static ColorRGBAf FromColorRef(std::uint32_t colorRef);
};

// Colour values as the platform gives them: red in the low byte.
constexpr std::uint32_t RGBColorRef(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr std::uint32_t ColorRefRed(std::uint32_t c) {
    return c & 0xFF;
}
constexpr std::uint32_t ColorRefGreen(std::uint32_t c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint32_t ColorRefBlue(std::uint32_t c) {
    return (c >> 16) & 0xFF;
}

// x clamped to [lo, hi] and mapped linearly from c1 to c2, each component truncated toward zero; c1 when lo
// equals hi or an end is no finite number.
std::uint32_t InterpolateColor(double x, double lo, double hi, std::uint32_t c1, std::uint32_t c2);

class ColorRamp {
public:
    static constexpr std::int32_t kBlueWhiteRed = 1;
    static constexpr std::int32_t kSixColour = 2;

    // Spectrum 1 (blue-white-red), 2 (violet-blue-cyan-green-yellow-red) or any other value (grey).
    std::uint32_t GetColor(double value) const;
    // The spectrum drawn left to right over the rectangle (nothing for other spectra). Built with the
    // surfaces library, which draws through the device contexts.
    void DrawLegend(compat::gdi::DeviceContext& dc, const HVWRect& rect) const;
    // The model's first property column whose name and qualifier equal the ramp's exactly, or null. Built
    // with the surfaces library.
    const IAtomProperty<Atom*>* FindProperty(ViewableModel& model) const;

    bool operator==(const ColorRamp&) const = default;

    std::string propertyName;
    std::string propertyQualifier;
    std::int32_t spectrum = kBlueWhiteRed;
    double minimum = -1.0;
    double maximum = 1.0;
};

// Three 16-bit components in the record's byte order, of which the high byte of each is kept.
std::int32_t ReadMacRGBColor(HVWStorageRecord& record, std::uint8_t& red, std::uint8_t& green,
                             std::uint8_t& blue);
// Three 16-bit components, each the byte times 256, in the record's byte order.
std::int32_t WriteMacRGBColor(HVWStorageRecord& record, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue);
