// Tests on the atoms' label-building fields (substructure link, origin atom, replaced mark) that the
// building code uses to decide whether geometry can come from one substructure and in which order to build
// atoms. None of them changes anything.
#pragma once

#include <cstdint>

class Atom;
class ConnectionTable;
class ISubstructure;

// The all-ones substructure value: the released marker, set on an atom whose type no longer matches the
// substructure it came from.
ISubstructure* NoSubstructure();
bool IsReleasedSubstructure(const ISubstructure* substructure);

// --- the model's tests, in which only the released marker means "none": a null reference is an ordinary
// value, so two atoms whose references are both null share one ---
// The atom's substructure is not "none" and equals the other's.
bool HaveSameSubstructure(const Atom* atom, const Atom* other);
// The same test through the atoms' source (origin) atoms.
bool AreInSameSubstructure(const Atom* atom, const Atom* other);
// The atom's substructure, or its source atom's, is the given one.
bool IsInSubstructure(const Atom* atom, const ISubstructure* substructure);
// One substructure (the atom's own or its source atom's) holds all the other atoms.
bool AreThreeInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third);
bool AreFourInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third, const Atom* fourth);
// The roots (source atom, or the atom itself) are the same atom.
bool HaveSameSourceAtom(const Atom* atom, const Atom* other);
// Whether a neighbour of atom `first` carries the building (replaced) mark and is bonded to atom `second`.
// The indexes are signed 16-bit atom indexes; an index outside the atom list answers false.
bool IsJoinedThroughBuiltAtom(const ConnectionTable& model, std::int16_t first, std::int16_t second);

// --- the label builders' relations, in which an atom made from no substructure (a null link) belongs to no
// unit, as one with the released marker does: the placement takes distances and angles from one unit's
// stored geometry, and plain label atoms have only their provisional places ---
// The atom carries a link to a substructure (neither null nor the released marker).
bool HasLabelLink(const Atom* atom);
// The two atoms come from one substructure occurrence, directly or through their origin atoms.
bool SameLabelUnit(const Atom* a, const Atom* b);
// The origin of a (a itself without one) is the origin of b (b itself without one).
bool SameOrigin(const Atom* a, const Atom* b);
// x's substructure (or that of x's origin) holds the other atoms.
bool SubstructureContains(const Atom* x, const Atom* a, const Atom* b);
bool SubstructureContains(const Atom* x, const Atom* a, const Atom* b, const Atom* c);
