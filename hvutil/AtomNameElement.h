// The element of an atom of a protein-structure file (a PDB atom line, an mmCIF atom row), from what its
// record says: the element columns when they name an element; else the atom name as the format aligns it
// (a one-letter element's name starts in column 14, a two-letter element's in column 13), so that a name
// reads as a two-letter element only where its place says so. Every reader of such records asks here.
#pragma once

#include <string_view>

namespace hv {

// The atomic number an atom line gives, 0 when it names no element. `elementColumns` are columns 77-78
// (either letter case, one letter alone or beside a blank; "D" is hydrogen; a charge there names nothing),
// `name` columns 13-16 as the line holds them (blanks kept), `residue` columns 18-20.
int ElementOfAtomRecord(std::string_view elementColumns, std::string_view name, std::string_view residue);

// The atomic number of an atom whose name carries no alignment (an mmCIF atom name without a type
// symbol). A two-letter element is read where the name can mean nothing else: the one atom of an ion's
// residue ("CA" in CA), or the element's symbol followed by digits alone ("FE", "CL1", "SE") when that
// symbol is not also a one-letter element's name for a side-chain or phosphate position ("CA", "NA",
// "PA", "HG" and the like stay carbon, nitrogen, phosphorus and hydrogen). Any other name reads as the
// PDB format places it: four characters from column 13, shorter names from column 14.
int ElementOfUnalignedAtomName(std::string_view name, std::string_view residue);

} // namespace hv
