#include "fileio/filters/SybylAtomTypes.h"

#include <array>
#include <string_view>
#include <vector>

#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"

namespace sybyl_types {

constexpr std::array<std::string_view, 23> kNonMetals = {"H",  "D",  "B",  "C",  "N",  "O",  "F",  "Si",
                                                         "P",  "S",  "Cl", "As", "Se", "Br", "Te", "I",
                                                         "At", "He", "Ne", "Ar", "Kr", "Xe", "Rn"};

bool IsNonMetal(const Atom* atom) {
    for (std::string_view s : kNonMetals)
        if (atom->GetSymbol() == s) return true;
    return false;
}

// Bond kinds by the model's bond type codes: single, double, triple, delocalised.
bool IsKind(const Bond* bond, int kind) {
    return bond->MatchesOrderKind(kind);
}

// What one pass over the atom's bonds (those to lone pairs left out) counts.
struct Counters {
    std::vector<const Atom*> neighbours, nonMetals;
    std::vector<const Bond*> bonds;
    int single = 0, doubles = 0, triples = 0, delocalised = 0;
    int singleToNonMetal = 0, doubleToNonMetal = 0, tripleToNonMetal = 0;
    int ringNeighbours = 0, aromaticRingBonds = 0;

    explicit Counters(const Atom& atom) {
        const bool ringAtom = atom.GetRingState() != 0;
        for (int b = 0; b < atom.GetNumBonds(); ++b) {
            const Bond* bond = atom.GetBond(b);
            const Atom* other = bond->GetOtherAtom(&atom);
            if (!other || other->IsLonePair()) continue;
            neighbours.push_back(other);
            bonds.push_back(bond);
            const bool nonMetal = IsNonMetal(other);
            if (nonMetal) nonMetals.push_back(other);
            if (IsKind(bond, 1)) ++single, singleToNonMetal += nonMetal;
            if (IsKind(bond, 2)) ++doubles, doubleToNonMetal += nonMetal;
            if (IsKind(bond, 3)) ++triples, tripleToNonMetal += nonMetal;
            if (IsKind(bond, 5)) ++delocalised;
            if (ringAtom && other->GetRingState() != 0) {
                ++ringNeighbours;
                if (IsKind(bond, 5)) ++aromaticRingBonds;
            }
        }
    }
    int Count() const { return static_cast<int>(neighbours.size()); }
    bool AllSingle() const { return single == Count(); }
};

// The guanidinium or amidinium carbon: three nitrogens of three bonds each, none bonded to an oxygen.
bool IsCationicCarbon(const Atom& atom, const Counters& c) {
    bool spoiled = false;
    for (const Atom* n : c.neighbours) {
        if (n->GetSymbol() != "N" || n->GetNumBonds() != 3) return false;
        for (int b = 0; b < n->GetNumBonds(); ++b) {
            const Atom* far = n->GetBond(b)->GetOtherAtom(n);
            if (far != &atom && far->GetSymbol() == "O") spoiled = true;
        }
    }
    return !spoiled;
}

std::string CarbonType(const Atom& atom, const Counters& c, bool aromatic) {
    if (c.Count() >= 4 && c.AllSingle()) return "C.3";
    if (c.Count() == 3 && c.ringNeighbours == 0 && IsCationicCarbon(atom, c)) return "C.cat";
    if (c.Count() >= 2 && (c.aromaticRingBonds >= 2 || aromatic)) return "C.ar";
    // A triple bond, or two double bonds: the linear centre of a nitrile, an allene, carbon dioxide, an
    // isocyanate or a carbodiimide.
    if ((c.Count() == 1 || c.Count() == 2) && (c.triples >= 1 || c.doubles == 2)) return "C.1";
    return "C.2";
}

// A neighbour carbon with a double bond to an oxygen or a sulfur (the nitrogen of an amide or thioamide).
bool HasCarbonylNeighbour(const Atom& atom) {
    for (int b = 0; b < atom.GetNumBonds(); ++b) {
        const Atom* c = atom.GetBond(b)->GetOtherAtom(&atom);
        if (c->GetSymbol() != "C") continue;
        for (int k = 0; k < c->GetNumBonds(); ++k) {
            const Bond* bond = c->GetBond(k);
            const std::string& far = bond->GetOtherAtom(c)->GetSymbol();
            if (IsKind(bond, 2) && (far == "O" || far == "S")) return true;
        }
    }
    return false;
}

std::string NitrogenType(const Atom& atom, const Counters& c,
                         const std::unordered_set<const Atom*>* aromatics) {
    const bool aromatic = aromatics && aromatics->count(&atom);
    if (atom.GetAtomType() && atom.GetAtomType()->Name == "N Guanidine") return "N.pl3";
    const auto nonMetals = static_cast<int>(c.nonMetals.size());
    if (nonMetals == 4 && c.AllSingle()) return "N.4";
    if (c.Count() >= 2 && (c.aromaticRingBonds >= 2 || aromatic)) return "N.ar";
    if (nonMetals == 1 && c.triples == 1) return "N.1";
    if (nonMetals == 2 && (c.doubleToNonMetal == 2 || (c.singleToNonMetal == 1 && c.tripleToNonMetal == 1)))
        return "N.1";
    if (nonMetals == 3 && HasCarbonylNeighbour(atom)) return "N.am";
    if (nonMetals != 3) return "N.2";
    // A double, triple or delocalised bond of its own (a nitro group's, held delocalised) makes it planar.
    if (c.doubles >= 1 || c.triples >= 1 || c.delocalised >= 1) return "N.pl3";
    // The conjugation count is the number of carbon or nitrogen neighbours that carry a double, triple or
    // delocalised bond, and a sulphone's S=O adds nothing (a sulphonamide's nitrogen is pyramidal). An aryl
    // neighbour (delocalised, or aromatic to the perception) makes it planar: an aniline's nitrogen. So
    // does a conjugated neighbour when the nitrogen carries a hydrogen (an enamine's or a hydrazone's NH or
    // NH2), and a nitroso neighbour (a nitrosamine's nitrogen, planar as an amide's).
    int hydrogens = 0, conjugation = 0;
    bool cation = false, aryl = false, nitroso = false;
    for (int b = 0; b < atom.GetNumBonds(); ++b) {
        const Atom* other = atom.GetBond(b)->GetOtherAtom(&atom);
        if (other->GetSymbol() == "H") {
            ++hydrogens;
            continue;
        }
        if (other->GetSymbol() == "C" || other->GetSymbol() == "N") {
            bool aromaticNeighbour = aromatics && aromatics->count(other), conjugated = false;
            for (int k = 0; k < other->GetNumBonds(); ++k) {
                const Bond* bond = other->GetBond(k);
                aromaticNeighbour = aromaticNeighbour || IsKind(bond, 5);
                conjugated = conjugated || IsKind(bond, 2) || IsKind(bond, 3);
                nitroso = nitroso || (other->GetSymbol() == "N" && IsKind(bond, 2) &&
                                      bond->GetOtherAtom(other)->GetSymbol() == "O");
            }
            aryl = aryl || aromaticNeighbour;
            conjugation += conjugated || aromaticNeighbour;
        }
        if (other->GetSymbol() == "C" && other->GetNumBonds() == 3 && other->GetPartialCharge() == 1.0)
            cation = true;
    }
    if ((conjugation >= 1 && hydrogens >= 1) || aryl || nitroso) return "N.pl3";
    if (cation || conjugation >= 1) {
        const Atom* a = c.nonMetals[0];
        const Atom* b = c.nonMetals[1];
        const Atom* d = c.nonMetals[2];
        const double sum =
            AtomAngleDegrees(a, &atom, b) + AtomAngleDegrees(a, &atom, d) + AtomAngleDegrees(b, &atom, d);
        if (sum >= 350) return "N.pl3";
    }
    return "N.3";
}

// Oxygens bonded to the atom that have exactly one bond.
int TerminalOxygens(const Atom& atom) {
    int count = 0;
    for (int b = 0; b < atom.GetNumBonds(); ++b) {
        const Atom* o = atom.GetBond(b)->GetOtherAtom(&atom);
        if (o->GetSymbol() == "O" && o->GetNumBonds() == 1) ++count;
    }
    return count;
}

std::string OxygenType(const Counters& c) {
    if (c.nonMetals.size() == 1) {
        for (const Atom* n : c.neighbours) {
            const bool carbon = n->GetSymbol() == "C", phosphorus = n->GetSymbol() == "P";
            if (!carbon && !phosphorus) continue;
            if ((carbon && n->GetNumBonds() == 3) || (phosphorus && n->GetNumBonds() >= 2)) {
                const int terminal = TerminalOxygens(*n);
                if ((carbon && terminal == 2) || (phosphorus && terminal >= 2)) return "O.co2";
            }
            break;
        }
    }
    if (c.Count() >= 2 && c.AllSingle()) return "O.3";
    return "O.2";
}

std::string SulfurType(const Counters& c) {
    int terminal = 0;
    for (const Atom* o : c.nonMetals) {
        if (o->GetSymbol() != "O") continue;
        int nonMetalPartners = 0;
        for (int b = 0; b < o->GetNumBonds(); ++b)
            nonMetalPartners += IsNonMetal(o->GetBond(b)->GetOtherAtom(o));
        if (nonMetalPartners == 1) ++terminal;
    }
    // The Tripos names of a sulfoxide's and a sulfone's sulphur, as the type table lists them.
    const auto nonMetals = c.nonMetals.size();
    if (nonMetals == 3 && terminal == 1) return "S.O";
    if (nonMetals == 4 && terminal == 2) return "S.O2";
    if (c.Count() >= 2 && c.AllSingle()) return "S.3";
    // Three or four neighbours with no double bond but to oxygens: the tetrahedral or pyramidal sulphur of a
    // sulphonate, a sulphate or a sulphinate anion (its acid's sulphur is S.O2 or S.O above).
    if (c.Count() >= 3) {
        bool oxoOnly = true;
        for (std::size_t k = 0; k < c.bonds.size(); ++k)
            if (!IsKind(c.bonds[k], 1) && c.neighbours[k]->GetSymbol() != "O") oxoOnly = false;
        if (oxoOnly) return "S.3";
    }
    return "S.2";
}

} // namespace sybyl_types

std::string SybylAtomType(const Atom& atom, const std::unordered_set<const Atom*>* aromatic) {
    using namespace sybyl_types;
    const std::string& symbol = atom.GetSymbol();
    const Counters c(atom);
    if (symbol == "C") return CarbonType(atom, c, aromatic && aromatic->count(&atom));
    if (symbol == "N") return NitrogenType(atom, c, aromatic);
    if (symbol == "O") return OxygenType(c);
    if (symbol == "S") return SulfurType(c);
    if (symbol == "H" || symbol == "D") return "H";
    if (symbol == "P") return "P.3";
    if (symbol == "Ti") return c.Count() > 4 ? "Ti.oh" : "Ti.th";
    if (symbol == "Cr") return c.Count() > 4 ? "Cr.oh" : "Cr.th";
    if (symbol == "Co") return "Co.oh";
    if (symbol == "Ru") return "Ru.oh";
    return symbol;
}
