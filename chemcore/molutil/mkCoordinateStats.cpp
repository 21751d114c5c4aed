/*
 * Gathers coordinates into one value series per axis and derives from their statistics a compact
 * integer scaling. The series compute their figures on demand and reuse them until a value is
 * added or the series is reset. The scaling first picks an offset per axis, then a digit count
 * that fits the width, optionally refines that count by looking at each value, and finally turns
 * offsets and digits into multipliers. This order matters, because the digit counts are taken from
 * shifted values and the last step rescales the offsets in place.
 */
#include "chemcore/molutil/mkCoordinateStats.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkMoleculeDump.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/TextUtil.h"

namespace {

constexpr std::int32_t kNoDigits = -100;
constexpr double kFlat = 1e-15;

double Power(std::int32_t base, std::int32_t exponent) {
    return std::pow(static_cast<double>(base), static_cast<double>(exponent));
}

// The base-2 digits of the fraction of x written with 21 significant decimal digits.
std::int32_t BinaryFractionDigits(double x) {
    const std::string text = hv::DoubleToString(x, "%.20e");
    const std::size_t point = text.find('.');
    const std::size_t e = text.find_first_of("eE");
    if (point == std::string::npos || e == std::string::npos) return 0;
    std::size_t last = e;
    // Trailing zeros do not count as digits. For 0.25, written as 2.5e-01 once they are dropped, f
    // = 1 + 1 = 2, and 2 * 3.32 rounds to 7.
    while (last > point + 1 && text[last - 1] == '0')
        --last;
    int exponent = 0;
    hv::ScanNumber(std::string_view(text).substr(e + 1), exponent);
    const double f = static_cast<double>(last - point - 1) - exponent;
    return static_cast<std::int32_t>(std::round(f * std::log(10.0) / std::log(2.0)));
}

} // namespace

// ---- one series

void mkValueStats::Add(double value) {
    m_values.push_back(value);
    m_computed = false;
}

void mkValueStats::Reset() {
    m_values.clear();
    m_computed = false;
    m_minimum = m_maximum = m_spread = m_sum = m_sumOfSquares = 0;
}

void mkValueStats::Compute() {
    if (m_computed) return;
    m_minimum = m_maximum = m_spread = m_sum = m_sumOfSquares = 0;
    m_computed = true;
    bool first = true;
    for (double v : m_values) {
        m_sum += v;
        m_sumOfSquares += v * v;
        if (first) {
            m_minimum = m_maximum = v;
            first = false;
        } else {
            if (v < m_minimum) m_minimum = v;
            if (v > m_maximum) m_maximum = v;
        }
    }
    const double n = static_cast<double>(m_values.size());
    if (m_values.size() >= 1) m_mean = m_sum / n;
    // The absolute value keeps rounding errors from putting a negative number under the root. The
    // values 1 and 3 give n = 2, sums 4 and 10, and sqrt((20 - 16) / 3), about 1.155.
    if (m_values.size() >= 2)
        m_spread = std::sqrt(std::abs(n * m_sumOfSquares - m_sum * m_sum) / (n * n - 1));
}

double mkValueStats::Mean() {
    Compute();
    return m_mean;
}

double mkValueStats::Minimum() {
    Compute();
    return m_minimum;
}

double mkValueStats::Maximum() {
    Compute();
    return m_maximum;
}

double mkValueStats::Spread() {
    Compute();
    return m_spread;
}

// ---- three axes

void mkCoordinateStats::Collect(const mkMolecule& molecule, const mkSet* atoms) {
    m_prepared = true;
    const int slots = molecule.GetNA();
    for (mkValueStats& axis : m_axes)
        axis.Reset();
    // One atom adds a value to each of the three axes or to none, so the series stay equally long
    // and entry k belongs to the same atom in all of them.
    auto take = [&](int a) {
        if (a < 0 || a >= slots) return;
        const mkAtom* atom = molecule.GetAtom(a);
        if (!atom) return;
        const Point3D& p = atom->GetXYZ();
        m_axes[0].Add(p.x);
        m_axes[1].Add(p.y);
        m_axes[2].Add(p.z);
    };
    if (atoms)
        for (int a = atoms->Next(-1); a >= 0; a = atoms->Next(a))
            take(a);
    else
        for (int a = 0; a < slots; ++a)
            take(a);
}

bool mkCoordinateStats::HasNonZeroMaximum(int axis) {
    mkValueStats& s = Axis(axis);
    return s.Count() > 0 && std::abs(s.Maximum()) > kFlat;
}

bool mkCoordinateStats::IsAxisConstant(int axis) {
    mkValueStats& s = Axis(axis);
    if (s.Count() < 2) return true;
    const double range = s.Maximum() - s.Minimum();
    if (range <= kFlat) return true;
    // The ratio is small when nearly all values coincide: a single differing value among n equal
    // ones gives 1 / sqrt(n + 1).
    return s.Spread() / range < 0.001;
}

bool mkCoordinateStats::AreAllAxesConstant() {
    // Testing one axis is enough, since Collect fills all three with the same number of values.
    if (Axis(0).Count() < 2) return true;
    return IsAxisConstant(0) && IsAxisConstant(1) && IsAxisConstant(2);
}

// ---- the dump's scaling

void mkCoordinateScaling::Compute(const mkMolecule& molecule, int width, bool refine, bool keepNegatives,
                                  bool signColumn, bool equalDigits, int base) {
    m_width = width;
    m_keepNegatives = keepNegatives;
    m_signColumn = signColumn;
    m_equalDigits = equalDigits;
    m_base = base >= 2 ? base : 10;
    m_computed = false;
    Collect(molecule, nullptr);
    // All offsets must be known before digits are counted, because IntegerDigits measures the
    // shifted range.
    for (int a = 0; a < 3; ++a)
        ChooseOffset(a);
    for (int a = 0; a < 3; ++a)
        m_digits[static_cast<std::size_t>(a)] = FractionDigits(a);
    if (refine) {
        std::array<std::int32_t, 3> needed{kNoDigits, kNoDigits, kNoDigits};
        for (int a = 0; a < 3; ++a)
            RefineDigits(a, needed[static_cast<std::size_t>(a)]);
        std::int32_t delta = 0;
        bool allLowered = true;
        for (std::size_t a = 0; a < 3; ++a) {
            // An axis whose shifted values are all about 0 needs no digits; it keeps its count and
            // has no say in whether the width shrinks.
            if (needed[a] == kNoDigits) continue;
            if (needed[a] < m_digits[a]) {
                delta = std::min(delta, needed[a] - m_digits[a]);
                m_digits[a] = needed[a];
            } else {
                allLowered = false;
            }
        }
        // If x holds 0 and 120 while y and z are all 0, width 3 gives x 0 digits, refinement
        // lowers that to -1, 120 is printed as 12 and the width drops to 2.
        if (allLowered) m_width += delta;
    }
    ApplyDigits();
    m_computed = true;
}

double mkCoordinateScaling::Apply(int axis, double coordinate) const {
    const auto a = static_cast<std::size_t>(axis);
    // Valid only after Compute; the offset is already multiplied by the scale, so it is added
    // after the product.
    return std::round(coordinate * m_scale[a] + m_scaledOffset[a]);
}

void mkCoordinateScaling::ChooseOffset(int axis) {
    const auto a = static_cast<std::size_t>(axis);
    mkValueStats& s = Axis(axis);
    m_offset[a] = 0;
    if (!m_keepNegatives && s.Count() > 0 && s.Minimum() < 0) {
        m_offset[a] = -s.Minimum();
    } else if (s.Count() >= 2) {
        const double range = s.Maximum() - s.Minimum();
        // This shift applies even when negatives are kept. It moves the minimum to 0 when most
        // values cluster tightly within a wide range, as with one outlier among 100 or more
        // otherwise equal values.
        if (range > kFlat && s.Spread() / range < 0.1) m_offset[a] = -s.Minimum();
    }
}

std::int32_t mkCoordinateScaling::IntegerDigits(int axis) {
    const auto a = static_cast<std::size_t>(axis);
    mkValueStats& s = Axis(axis);
    const double low = s.Minimum() + m_offset[a];
    const double m = std::max(std::abs(low), std::abs(s.Maximum() + m_offset[a]));
    const double logarithm =
        m_base == 10 ? std::log10(m) : std::log(m) / std::log(static_cast<double>(m_base));
    // A magnitude of 0 has no digits of its own; one column is kept for it.
    std::int32_t digits = std::isfinite(logarithm) ? static_cast<std::int32_t>(std::floor(logarithm)) + 1 : 1;
    // A column reserved for the minus sign leaves one fewer for the fraction.
    if (m_signColumn && low < -1e-50) ++digits;
    return digits;
}

std::int32_t mkCoordinateScaling::FractionDigits(int axis) {
    // The result can exceed the width or be negative. At width 3 a largest magnitude of 0.05 has
    // -1 integer digits, so it gets 4 fraction digits and prints as 500.
    return IsAxisConstant(axis) ? 0 : m_width - IntegerDigits(axis);
}

void mkCoordinateScaling::RefineDigits(int axis, std::int32_t& count) {
    const double offset = m_offset[static_cast<std::size_t>(axis)];
    // The running count is passed as the lower limit, so a later value can only raise it and the
    // axis ends with the count of its most demanding value.
    for (double v : Axis(axis).Values())
        count = std::max(count, DigitsNeeded(v + offset, count, m_base));
}

void mkCoordinateScaling::ApplyDigits() {
    if (m_equalDigits) {
        m_digits[0] = std::max(m_digits[0], m_digits[1]);
        // A constant z axis carries 0 digits from FractionDigits, which must not override negative
        // counts of x and y.
        if (m_digits[0] < m_digits[2] && !IsAxisConstant(2)) m_digits[0] = m_digits[2];
        m_digits[1] = m_digits[2] = m_digits[0];
    }
    for (std::size_t a = 0; a < 3; ++a) {
        m_scale[a] = Power(m_base, m_digits[a]);
        // From here on m_offset is in scaled units, so this step may run only once per Compute.
        m_offset[a] *= m_scale[a];
        m_scaledOffset[a] = m_offset[a];
    }
}

// ---- free functions

bool IsNearInteger(double x) {
    return std::abs(x - std::round(x)) < 1e-6;
}

std::int32_t DigitsNeeded(double x, std::int32_t lower, std::int32_t base) {
    if (std::abs(x) <= 1e-10) return kNoDigits;
    if (base < 2) base = 10;
    double v = x;
    std::int32_t i = 0;
    if (lower > 0) {
        v = x * Power(base, lower);
        i = lower;
    }
    if (IsNearInteger(v)) {
        // At the lower limit the search ends at once, since the caller has no use for a smaller
        // count.
        if (i <= lower) return i;
        // Fewer digits may do: step down while the value stays an integer.
        for (;;) {
            const double q = v / base;
            if (!IsNearInteger(q)) return i;
            v = q;
            if (--i == lower) return i;
        }
    }
    // Multiplies until the value is near an integer: 0.125 in base 10 takes 3 steps. The limit
    // ends cases such as 0.1 in base 2, which never gets there and goes to the text-based count.
    while (!IsNearInteger(v) && i < 25) {
        v *= base;
        ++i;
    }
    if (i < 25) return i;
    return BinaryFractionDigits(x);
}

std::uint32_t hv::HashBytes(const void* bytes, std::int32_t count, std::uint32_t modulus) {
    // A negative count becomes 0 instead of turning into a huge unsigned size.
    return mkByteHash(bytes, count > 0 ? static_cast<std::size_t>(count) : 0, modulus);
}
