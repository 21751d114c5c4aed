// Statistics of a series of numbers (mean, range, spread), the same per coordinate axis over the atoms of a
// molecule, and the scaling that turns every coordinate into a short integer for the molecule dump.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class mkMolecule;
class mkSet;

class mkValueStats {
public:
    void Add(double value);
    // Empties the series; the mean keeps its value.
    void Reset();
    // Brings mean, minimum, maximum and spread up to date (nothing to do while they are).
    void Compute();

    int Count() const { return static_cast<int>(m_values.size()); }
    double Mean();
    double Minimum();
    double Maximum();
    // sqrt(|n S2 - S1^2| / (n^2 - 1)); 0 for fewer than two values.
    double Spread();
    const std::vector<double>& Values() const { return m_values; }

private:
    double m_mean = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    double m_spread = 0;
    std::vector<double> m_values;
    bool m_computed = false;
    double m_sum = 0;
    double m_sumOfSquares = 0;
};

class mkCoordinateStats {
public:
    virtual ~mkCoordinateStats() = default;

    // The x, y and z of the atoms of the set (every atom slot when null), empty slots skipped.
    void Collect(const mkMolecule& molecule, const mkSet* atoms);
    // Axis 0 x, 1 y, 2 z.
    mkValueStats& Axis(int axis) { return m_axes[static_cast<std::size_t>(axis)]; }
    // The axis has values and its largest value is not 0 (more than 1e-15 away from it).
    bool HasNonZeroMaximum(int axis);
    // Fewer than two values, a range of at most 1e-15, or a spread below a thousandth of the range.
    bool IsAxisConstant(int axis);
    bool AreAllAxesConstant();

    bool m_prepared = false;

protected:
    std::array<mkValueStats, 3> m_axes;
};

// Per axis a translation and a power of the base such that (coordinate + offset) * base^digits rounds to
// a short integer.
class mkCoordinateScaling : public mkCoordinateStats {
public:
    // The dump calls it with width 3, refine, keepNegatives, no sign column, no equal digits, base 10.
    void Compute(const mkMolecule& molecule, int width, bool refine, bool keepNegatives, bool signColumn,
                 bool equalDigits, int base);
    // The printed value of a coordinate of the axis.
    double Apply(int axis, double coordinate) const;

    bool m_computed = false;
    std::array<std::int32_t, 3> m_digits{};
    std::array<double, 3> m_scale{};
    std::array<double, 3> m_scaledOffset{};
    std::array<double, 3> m_offset{};
    bool m_equalDigits = false;
    bool m_signColumn = false;
    std::int32_t m_base = 10;
    std::int32_t m_width = 3;
    bool m_keepNegatives = true;

private:
    void ChooseOffset(int axis);
    std::int32_t IntegerDigits(int axis);
    std::int32_t FractionDigits(int axis);
    void RefineDigits(int axis, std::int32_t& count);
    void ApplyDigits();
};

// Within 1e-6 of the nearest integer (halves rounded away from zero).
bool IsNearInteger(double x);
// The smallest exponent i (not below `lower` when it is above 0) for which x * base^i is near an integer;
// -100 for x of about 0.
std::int32_t DigitsNeeded(double x, std::int32_t lower, std::int32_t base);

namespace hv {
// A 32-bit checksum of bytes: whole little-endian words rotated in by 5, remaining bytes by 13; taken
// modulo `modulus` unless it is 0.
std::uint32_t HashBytes(const void* bytes, std::int32_t count, std::uint32_t modulus);
} // namespace hv
