// Predicates that decide where the core's valence rules apply: atoms without a valence, atoms and bonds
// whose valence or order cannot be evaluated, pseudo elements reserved for internal objects, and whether an
// atom's hydrogen count follows from its standard valence (by the rule of the canonical code's version).
#pragma once

#include <cstdint>

class mkAtom;
class mkMolecule;

bool mkIsValencelessAtom(const mkAtom& atom);
// True for query atoms with element lists or hydrogen, substituent or link-node ranges, valenceless atoms
// and atoms with a query charge (which also sets the flag, when given).
bool mkIsValenceUndetermined(mkMolecule& molecule, int atom, bool* chargeQuery);
bool mkIsBondOrderUndetermined(mkMolecule& molecule, int bond);
bool mkIsObjectPseudoElement(int element);
bool mkIsReservedPseudoElement(int element);
// Version 0 means the newest.
bool mkIsHydrogenCountImplied(mkMolecule& molecule, int atom, std::uint16_t version);
bool mkIsHydrogenCountImpliedClassic(mkMolecule& molecule, int atom);
