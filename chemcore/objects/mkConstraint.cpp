#include "chemcore/objects/mkConstraint.h"

mkConstraint::mkConstraint(std::int32_t kind) : m_kind(kind) {}

mkConstraint::mkConstraint(const mkConstraint& other)
    : mkObject(), m_kind(other.m_kind), m_rangeLow(other.m_rangeLow), m_rangeHigh(other.m_rangeHigh),
      m_atoms(other.m_atoms), m_text(other.m_text), m_kind16Option(other.m_kind16Option),
      m_rangeCheckExempt(other.m_rangeCheckExempt) {
    for (int i = 0; i < 4; ++i)
        m_basis[i] = other.m_basis[i];
}

mkConstraint& mkConstraint::operator=(const mkConstraint& other) {
    m_kind = other.m_kind;
    m_rangeLow = other.m_rangeLow;
    m_rangeHigh = other.m_rangeHigh;
    for (int i = 0; i < 4; ++i)
        m_basis[i] = other.m_basis[i];
    m_atoms.Copy(other.m_atoms);
    m_text = other.m_text;
    m_kind16Option = other.m_kind16Option;
    m_rangeCheckExempt = other.m_rangeCheckExempt;
    return *this;
}

mkConstraint::~mkConstraint() = default;
