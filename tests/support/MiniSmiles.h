// A small builder of core molecules from SMILES-like text for the tests: organic-subset and bracket atoms
// (isotope, hydrogen count, charge; chirality marks are read and ignored), the bond symbols - = # and :
// (delocalised order 6, also between two aromatic lower-case atoms), branches, ring closures (digits and
// %nn) and dots. A bracket atom's hydrogen count becomes its label hydrogen count. Malformed text throws
// std::invalid_argument.
#pragma once

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"

namespace minismiles {

// Reads the text once from left to right and appends atoms and bonds to `mol` as it meets them, so
// atom numbers follow text order. `previous` is the atom the next one bonds to and `order` the
// bond symbol waiting to be used; both pass from one symbol to the next through the loop. Branches
// save and restore `previous`, and ring numbers wait in `open` until their second mention. `mol`
// is cleared first, and a throw midway leaves it holding what was appended so far.
inline void Build(const std::string& text, mkMolecule& mol) {
    mol.Clear();
    hv::gPeriodicTable->EnsureLoaded();
    std::vector<bool> aromatic;
    std::map<int, std::pair<int, int>> open; // ring number -> atom, bond order (0: none given)
    std::vector<int> branches;
    int previous = -1;
    int order = 0;
    auto fail = [&](const std::string& what) { throw std::invalid_argument(what + " in " + text); };
    auto element = [&](std::string symbol) {
        // Upper-cases only this copy, so "c" is looked up as "C" while the caller's lower-case
        // symbol still tells it the atom is aromatic.
        if (!symbol.empty())
            symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
        const int z = hv::gPeriodicTable->GetAtomicNumber(symbol);
        if (z <= 0) fail("unknown element " + symbol);
        return z;
    };
    // An explicit symbol wins over the aromatic default: "cc" gives order 6, but "c-c" gives 1, as
    // the link between two aromatic rings needs.
    auto bondOrder = [&](int a, int b, int given) {
        if (given) return given;
        return aromatic[static_cast<std::size_t>(a)] && aromatic[static_cast<std::size_t>(b)] ? 6 : 1;
    };
    auto addAtom = [&](mkAtom* atom, bool isAromatic) {
        const int i = mol.AppendAtom(atom);
        atom->m_xyz = Point3D(i, 0, 0);
        // Must come before the bond is made, since bondOrder looks up atom i in this vector.
        aromatic.push_back(isAromatic);
        if (previous >= 0) mol.AppendBond(mkNewBond(previous, i, bondOrder(previous, i, order)));
        previous = i;
        order = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '(') {
            // The branch point is saved, not moved: in "CC(O)N" atom 1 is pushed, O bonds to it,
            // and ")" brings it back so that N bonds to it too.
            branches.push_back(previous);
            ++i;
        } else if (c == ')') {
            if (branches.empty()) fail("unbalanced )");
            previous = branches.back();
            branches.pop_back();
            ++i;
        } else if (c == '.') {
            // With no previous atom, the next one gets no bond and starts a new component.
            previous = -1;
            ++i;
        } else if (c == '-' || c == '=' || c == '#' || c == ':') {
            order = c == '-' ? 1 : c == '=' ? 2 : c == '#' ? 3 : 6;
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '%') {
            int ring = 0;
            if (c == '%') {
                if (i + 2 >= text.size()) fail("bad %nn");
                ring = std::stoi(text.substr(i + 1, 2));
                i += 3;
            } else {
                ring = c - '0';
                ++i;
            }
            if (previous < 0) fail("ring closure without atom");
            auto it = open.find(ring);
            if (it == open.end()) {
                open[ring] = {previous, order};
            } else {
                // The order may stand at either end, and the closing one wins if both have it:
                // "C=1CCCCC1" stores 2 at the opening and uses it here.
                const int given = order ? order : it->second.second;
                mol.AppendBond(
                    mkNewBond(it->second.first, previous, bondOrder(it->second.first, previous, given)));
                // Frees the number, so a later ring can use it again.
                open.erase(it);
            }
            order = 0;
        } else if (c == '[') {
            const std::size_t end = text.find(']', i);
            if (end == std::string::npos) fail("unclosed [");
            std::size_t k = i + 1;
            int mass = 0;
            while (k < end && std::isdigit(static_cast<unsigned char>(text[k])))
                mass = mass * 10 + (text[k++] - '0');
            std::string symbol(1, text[k++]);
            // Takes a second letter only if lower-case: "[se]" reads "se", while "[nH]" stops at
            // "n" and leaves H for the hydrogen count.
            if (k < end && std::islower(static_cast<unsigned char>(text[k])) && text[k] != 'H')
                symbol += text[k++];
            const bool isAromatic = std::islower(static_cast<unsigned char>(symbol[0])) != 0;
            while (k < end && text[k] == '@')
                ++k;
            int h = 0;
            if (k < end && text[k] == 'H') {
                ++k;
                h = 1;
                if (k < end && std::isdigit(static_cast<unsigned char>(text[k]))) h = text[k++] - '0';
            }
            int charge = 0;
            // Signs add up and each takes at most one digit: "[Fe+2]" and "[Fe++]" both give 2.
            while (k < end && (text[k] == '+' || text[k] == '-')) {
                const int sign = text[k++] == '+' ? 1 : -1;
                if (k < end && std::isdigit(static_cast<unsigned char>(text[k])))
                    charge += sign * (text[k++] - '0');
                else
                    charge += sign;
            }
            // Catches leftover characters, and also "[]", where reading the symbol has already
            // stepped past the bracket.
            if (k != end) fail("bad bracket atom");
            mkAtom* atom = mkNewAtom(element(symbol), 0, 0, 0);
            atom->m_mass = mass;
            atom->m_charge = charge;
            atom->m_labelHCount = h;
            addAtom(atom, isAromatic);
            i = end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string symbol(1, c);
            // Only Cl and Br are read as two letters outside brackets.
            if ((c == 'C' || c == 'B') && i + 1 < text.size() && text[i + 1] == (c == 'C' ? 'l' : 'r'))
                symbol += text[i + 1];
            const bool isAromatic = std::islower(static_cast<unsigned char>(c)) != 0;
            addAtom(mkNewAtom(element(symbol), 0, 0, 0), isAromatic);
            i += symbol.size();
        } else {
            fail(std::string("unexpected '") + c + "'");
        }
    }
    // A ring bond is appended only at its closure, so a number still open here means a missing
    // bond.
    if (!open.empty()) fail("unclosed ring");
    if (!branches.empty()) fail("unclosed branch");
}

inline mkMolecule Molecule(const std::string& text) {
    mkMolecule mol;
    Build(text, mol);
    return mol;
}

} // namespace minismiles
