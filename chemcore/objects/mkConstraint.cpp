/*
 * Copies a constraint field by field and tells which of the four m_basis slots its kind uses.
 * NumBasisAtoms holds the mapping from kind to slot count, and GetBasisAtoms relies on it.
 */
#include "chemcore/objects/mkConstraint.h"

mkConstraint::mkConstraint(std::int32_t kind) : m_kind(kind) {}

// The mkObject base is default-constructed, not copied from other; a field added to the class must
// be added both here and in operator=.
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

int mkConstraint::NumBasisAtoms() const {
    switch (m_kind) {
    case -16:
        return 1;
    case -15:
        return 4;
    case -12:
        return 3;
    case -14:
    case -13:
    case -11:
    case -10:
    case -9:
        return 2;
    default:
        return 0;
    }
}

mkSet mkConstraint::GetBasisAtoms() const {
    mkSet atoms(-1);
    // Only the leading slots count: kind -12 reads m_basis[0] to m_basis[2] and ignores
    // m_basis[3].
    for (int i = 0; i < NumBasisAtoms(); ++i)
        atoms.SetMember(m_basis[i]);
    return atoms;
}
