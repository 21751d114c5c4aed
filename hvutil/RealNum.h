// A real number with an absolute uncertainty and a cached decimal text whose number of significant
// digits follows from the uncertainty. Element masses, physical constants and the formula and mass
// computations use it.
#pragma once

#include <string>

class hvRealNum {
public:
    // The value that marks an undefined number; it propagates through every operation.
    static constexpr double kUndefined = 3229572.43;

    hvRealNum() = default; // undefined, uncertainty 0, no text
    explicit hvRealNum(double value, double uncertainty = 0.0) : m_value(value), m_uncertainty(uncertainty) {}
    hvRealNum(const hvRealNum&) = default;
    hvRealNum& operator=(const hvRealNum&) = default;
    virtual ~hvRealNum() = default;

    double GetValue() const { return m_value; }
    double GetUncertainty() const { return m_uncertainty; }
    // The cached text; empty until UpdateText made it, emptied by every change of the value.
    const std::string& GetText() const { return m_text; }

    void SetValue(double value) {
        m_value = value;
        m_text.clear();
    }
    void SetUncertainty(double uncertainty) {
        m_uncertainty = uncertainty;
        m_text.clear();
    }

    bool IsDefined() const { return m_value != kUndefined; }
    // A value with uncertainty 0.
    bool IsExact() const { return m_uncertainty == 0.0; }

    // In place. An undefined operand makes the result undefined with uncertainty 0; otherwise the
    // absolute uncertainties add (for a product: |a|*ub + |b|*ua).
    void Add(const hvRealNum& other);
    void Subtract(const hvRealNum& other);
    void Multiply(const hvRealNum& other);

    // Copies of this number with Subtract or Multiply applied.
    hvRealNum Minus(const hvRealNum& other) const;
    hvRealNum Times(const hvRealNum& other) const;

    // The value negated, uncertainty kept; an undefined value stays undefined.
    hvRealNum operator-() const;

    // 1000 for an exact value; otherwise the digits that the relative uncertainty leaves significant.
    int SignificantDigits() const;

    // The value as six-digit decimal text, then cut and rounded or padded with zeros to `digits`
    // significant digits (at most five zeros are added). Undefined gives "". Always "." as decimal
    // point.
    static std::string FormatDigits(double value, int digits);

    // Makes the cached text when it is empty.
    void UpdateText();

private:
    double m_value = kUndefined;
    double m_uncertainty = 0.0;
    std::string m_text;
};
