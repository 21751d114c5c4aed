// What a file's pseudo atom is, as the text the model's dummy atom keeps in its name: an R-group atom
// ("R1"), an atom list ("[C,N,O]", or "[!F,Cl]" for the elements it excludes), a query or pseudo element by
// its symbol ("A", "Q", "*"), or the label a file gave the atom ("Pol"); a map number follows after a colon
// ("R:4"). The model has no element for these atoms; the text lets a writer give each back as it was read.
#pragma once

#include <string>

class mkAtom;

// The text of a core atom that is no element (R, list, query and pseudo atoms, labelled atoms); empty for
// an element.
std::string PseudoAtomText(const mkAtom& atom);

// A new core atom (the caller's) for a dummy atom's text, at the position; null for an empty text.
mkAtom* CoreAtomOfPseudoText(const std::string& text, double x, double y, double z);
