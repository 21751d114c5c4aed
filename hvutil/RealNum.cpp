#include "hvutil/RealNum.h"

#include <cmath>

#include "hvutil/DoubleToInt.h"
#include "hvutil/TextUtil.h"

namespace {

constexpr char kPoint = '.'; // hv::DoubleToString always writes "."

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the mantissa of a number text ends (before "e" or "E", or at the end).
std::size_t MantissaEnd(const std::string& s) {
    std::size_t e = s.find_first_of("eE");
    return e == std::string::npos ? s.size() : e;
}

// Significant digits in the mantissa [0, end): leading "0", "+", "-" and "." are skipped; without a
// decimal point trailing zeros do not count; the point itself never counts; at least 1.
int CountSignificant(const std::string& s, std::size_t end, bool hasPoint) {
    std::size_t begin = 0;
    while (begin < end && (s[begin] == '0' || s[begin] == '+' || s[begin] == '-' || s[begin] == kPoint))
        ++begin;
    std::size_t last = end;
    if (!hasPoint)
        while (last > begin && s[last - 1] == '0')
            --last;
    int count = 0;
    for (std::size_t i = begin; i < last; ++i)
        if (s[i] != kPoint) ++count;
    return count == 0 ? 1 : count;
}

} // namespace

void hvRealNum::Add(const hvRealNum& other) {
    m_text.clear();
    if (!IsDefined() || !other.IsDefined()) {
        m_value = kUndefined;
        m_uncertainty = 0.0;
        return;
    }
    m_value += other.m_value;
    m_uncertainty += other.m_uncertainty;
}

void hvRealNum::Subtract(const hvRealNum& other) {
    m_text.clear();
    if (!IsDefined() || !other.IsDefined()) {
        m_value = kUndefined;
        m_uncertainty = 0.0;
        return;
    }
    m_value -= other.m_value;
    m_uncertainty += other.m_uncertainty;
}

void hvRealNum::Multiply(const hvRealNum& other) {
    m_text.clear();
    if (!IsDefined() || !other.IsDefined()) {
        m_value = kUndefined;
        m_uncertainty = 0.0;
        return;
    }
    m_uncertainty = std::fabs(m_value) * other.m_uncertainty + std::fabs(other.m_value) * m_uncertainty;
    m_value *= other.m_value;
}

hvRealNum hvRealNum::Minus(const hvRealNum& other) const {
    hvRealNum r(*this);
    r.Subtract(other);
    return r;
}

hvRealNum hvRealNum::Times(const hvRealNum& other) const {
    hvRealNum r(*this);
    r.Multiply(other);
    return r;
}

hvRealNum hvRealNum::operator-() const {
    if (!IsDefined()) return hvRealNum(kUndefined, 0.0);
    return hvRealNum(-m_value, m_uncertainty);
}

int hvRealNum::SignificantDigits() const {
    if (m_uncertainty == 0.0) return 1000;
    const double magnitude = std::fabs(m_value);
    if (magnitude > 1e-50) {
        const double c = 1e-7 - std::log10(m_uncertainty / magnitude);
        // NaN (a negative uncertainty) and out-of-range results give INT32_MIN, hence 0 below.
        const int digits = hv::DoubleToIntX86(c > 0 ? c + 0.99999999 : c - 0.99999999);
        return digits < 1 ? 0 : digits;
    }
    return m_uncertainty < 5.0 ? 1 : 0;
}

std::string hvRealNum::FormatDigits(double value, int digits) {
    if (value == kUndefined) return std::string();
    std::string s = hv::DoubleToString(value);
    if (value == 0.0 || digits <= 0 || !std::isfinite(value)) return s;

    std::size_t end = MantissaEnd(s); // one past the last mantissa character
    const std::size_t pointPos = s.find(kPoint);
    const bool hasPoint = pointPos != std::string::npos && pointPos < end;
    const long d = static_cast<long>(CountSignificant(s, end, hasPoint)) - digits;
    if (d == 0 || d < -5) return s;

    if (d < 0) { // more digits wanted: pad with zeros after the mantissa
        if (!hasPoint) s.insert(end++, 1, kPoint);
        s.insert(end, static_cast<std::size_t>(-d), '0');
        return s;
    }

    // Fewer digits wanted. off: last mantissa character; f: where the kept digits would end if the
    // decimal point were not counted.
    long off = static_cast<long>(end) - 1;
    long c = hasPoint ? static_cast<long>(pointPos) : -1;
    const long f = off - d + 1;
    long check, fillFrom, fillTo, cut; // fill range inclusive; cut < 0: no cut
    if (!hasPoint) {
        check = f;
        fillFrom = f;
        fillTo = off;
        cut = -1;
    } else if (c < f) {
        check = f;
        fillFrom = 1;
        fillTo = 0; // no fill
        cut = f;
    } else {
        // The decimal point lies in the dropped span, so the first dropped digit is the one before f.
        check = f - 1;
        fillFrom = f - 1;
        fillTo = c - 1;
        cut = c;
    }

    if (check >= 0 && check < static_cast<long>(s.size()) && s[check] > '4') {
        long i = check - 1;
        for (; i >= 0; --i) {
            if (s[i] == kPoint) continue;
            if (!IsDigit(s[i])) break; // a sign: the carry goes in front of the digits
            if (s[i] == '9') {
                s[i] = '0';
                continue;
            }
            ++s[i];
            break;
        }
        if (i < 0 || !IsDigit(s[i])) {
            s.insert(static_cast<std::size_t>(i + 1), 1, '1');
            ++fillFrom;
            ++fillTo;
            if (cut >= 0) ++cut;
            ++off;
            ++c;
        }
    }
    for (long i = fillFrom; i <= fillTo; ++i)
        if (i >= 0) s[i] = '0';
    if (cut >= 0) s.erase(static_cast<std::size_t>(cut), static_cast<std::size_t>(off - cut + 1));
    return s;
}

void hvRealNum::UpdateText() {
    if (m_text.empty()) m_text = FormatDigits(m_value, SignificantDigits());
}
