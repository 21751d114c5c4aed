// SYBYL atom types by rule, for writing Mol2 files: from an atom's element, its neighbours and the kinds of
// their bonds, the ring marks the model keeps, a few substructures (guanidinium and amidinium carbons,
// carboxylate and phosphate oxygens, amides, sulfoxides), the name of its force-field type and, for one
// nitrogen case, its bond angles. Nothing is perceived: bond kinds and ring marks are taken as they are.
#pragma once

#include <string>

class Atom;

// "C.3", "C.2", "C.1", "C.ar", "C.cat", "N.3", "N.2", "N.1", "N.ar", "N.am", "N.pl3", "N.4", "O.3", "O.2",
// "O.co2", "S.3", "S.2", "S.o", "P.3", "H", "Ti.th", "Ti.oh", "Cr.th", "Cr.oh", "Co.oh", "Ru.oh", or the
// element symbol of any other element.
std::string SybylAtomType(const Atom& atom);
