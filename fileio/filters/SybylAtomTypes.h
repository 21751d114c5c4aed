// SYBYL atom types by rule, for writing Mol2 files: from an atom's element, its neighbours and the kinds of
// their bonds, the ring marks the model keeps, a few substructures (guanidinium and amidinium carbons,
// carboxylate and phosphate oxygens, amides, sulfoxides and sulfones), the name of its force-field type and,
// for one nitrogen case, its bond angles. Bond kinds and ring marks are taken as they are; whether an atom
// belongs to an aromatic ring the caller may tell from the chemistry core's perception, so that a ring the
// model holds in single and double bonds (a Mol2 file's "ar" bonds as read) is typed aromatic too.
#pragma once

#include <string>
#include <unordered_set>

class Atom;

// "C.3", "C.2", "C.1", "C.ar", "C.cat", "N.3", "N.2", "N.1", "N.ar", "N.am", "N.pl3", "N.4", "O.3", "O.2",
// "O.co2", "S.3", "S.2", "S.O", "S.O2", "P.3", "H", "Ti.th", "Ti.oh", "Cr.th", "Cr.oh", "Co.oh", "Ru.oh", or
// the element symbol of any other element. `aromatic`, when given, holds the atoms the perception takes as
// aromatic.
std::string SybylAtomType(const Atom& atom, const std::unordered_set<const Atom*>* aromatic = nullptr);
