// The z-matrix order builder of the building code as the connection table drives it when it renumbers
// atoms in build order. Until the building code supplies its rules, reference atoms are left as they are.
#pragma once

#include <cstdint>

class Atom;
class ConnectionTable;

class CalcSortBuilder {
public:
    CalcSortBuilder(ConnectionTable& model, std::int32_t mode) : m_model(model), m_mode(mode) {}
    virtual ~CalcSortBuilder() = default;

    // Chooses the atom's distance, angle and dihedral reference atoms (candidate: a distance reference to
    // prefer, or null).
    virtual void AssignReferenceAtoms(Atom* atom, Atom* candidate);
    // Follow-up after the atom's references were reassigned.
    virtual void AfterReferencesAssigned(Atom* atom);
    // Whether the candidate may serve as the center's reference of the kind (1 distance, 2 angle, 3
    // dihedral) next to `reference`; also stored in `accepted`. Here: a real atom other than the center
    // and the reference.
    virtual bool IsReferenceCandidate(const Atom* candidate, const Atom* reference, const Atom* center,
                                      std::int32_t kind, bool& accepted);

protected:
    ConnectionTable& m_model;
    std::int32_t m_mode;
};

// The builder used when an atom is added: a lone pair may serve as the dihedral reference of a center
// that carries the rectification flag.
class CalcSortNewAtomBuilder : public CalcSortBuilder {
public:
    using CalcSortBuilder::CalcSortBuilder;
    bool IsReferenceCandidate(const Atom* candidate, const Atom* reference, const Atom* center, std::int32_t kind,
                              bool& accepted) override;
};

// True when the three positions are collinear within 0.1 degree (the angle at `b` is within 0.1 degree of
// 0 or 180).
bool AreAtomsNearlyCollinear(const Atom* a, const Atom* b, const Atom* c);
