// Tests on the atoms' label-building fields (substructure, source atom, building mark) that the building
// code uses to decide whether geometry can come from one substructure and in which order to build atoms.
// None of them changes anything.
#pragma once

#include <cstdint>

class Atom;
class ConnectionTable;
class ISubstructure;

// The all-ones substructure value that marks an atom without a substructure. A null reference is an
// ordinary value here: two atoms whose references are both null share one.
ISubstructure* NoSubstructure();

// The atom's substructure is not "none" and equals the other's.
bool HaveSameSubstructure(const Atom* atom, const Atom* other);
// The same test through the atoms' source atoms.
bool AreInSameSubstructure(const Atom* atom, const Atom* other);
// The atom's substructure, or its source atom's, is the given one.
bool IsInSubstructure(const Atom* atom, const ISubstructure* substructure);
// One substructure (the atom's own or its source atom's) holds all the other atoms.
bool AreThreeInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third);
bool AreFourInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third, const Atom* fourth);
// The roots (source atom, or the atom itself) are the same atom.
bool HaveSameSourceAtom(const Atom* atom, const Atom* other);
// Whether a neighbour of atom `first` carries the building mark and is bonded to atom `second`. The
// indexes are signed 16-bit atom indexes; an index outside the atom list answers false.
bool IsJoinedThroughBuiltAtom(const ConnectionTable& model, std::int16_t first, std::int16_t second);
