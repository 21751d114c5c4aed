// The converter's geometry services around the placement proper: bonds from distances, ring atom order,
// chain paths, fusion atoms, fragment rectangles, the fit onto the input coordinates and the test for
// genuine 3D coordinates.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/Superposition.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Atoms closer than this (in the coordinates' unit, about a hundredth of a bond) count as lying at one place.
constexpr double kCoincidentDistance = 0.01;

bool NearZero(double value) {
    return std::fabs(value) <= 1e-10;
}

// Without the element table each atom counts as radius 1.0, so PerceiveBonds then joins atoms
// closer than 2.0 times (1 + tolerance).
double CovalentRadius(int element) {
    return gElementTable ? gElementTable->GetCovRadByNumber(element) : 1.0;
}
} // namespace

// Works in two passes: the first joins close pairs with single bonds and counts bonds per atom,
// the second raises orders where both ends have room. A molecule that already has a bond is left
// alone, and so is one with fewer than two atoms. The answer is the number of bonds made.
int Vrt2DStructureConverter::PerceiveBonds(double tolerance) {
    if (!molecule || molecule->GetNB() > 0 || molecule->GetNA() < 2) return 0;
    const int n = molecule->GetNA();
    std::vector<double> radius(static_cast<std::size_t>(n));
    std::vector<int> degree(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        radius[static_cast<std::size_t>(i)] = CovalentRadius(molecule->GetAtom(i)->m_type);
    struct Made {
        int bond;
        int a;
        int b;
        double ratio;
    };
    std::vector<Made> made;
    for (int i = 0; i + 1 < n; ++i) {
        const double ri = radius[static_cast<std::size_t>(i)];
        if (ri == 0.0) continue;
        const Point3D& pi = molecule->GetAtom(i)->GetXYZ();
        for (int j = i + 1; j < n; ++j) {
            const double s = ri + radius[static_cast<std::size_t>(j)];
            const double d = pi.DistanceTo(molecule->GetAtom(j)->GetXYZ());
            // The limit grows with the radii: a sum of 1.5 and a tolerance of 0.2 join atoms
            // closer than 1.8.
            if (d >= (1.0 + tolerance) * s) continue;
            // Atoms at one place carry no geometry to read a bond from (a reader without coordinates gives
            // every atom the origin): the ions of a salt, or the molecules of "C.C", stay apart.
            if (d < kCoincidentDistance) continue;
            // Each bond starts as single because its final order depends on the degrees of both
            // ends, which are known only after all pairs have been tried.
            const int number = molecule->AppendBond(mkNewBond(i, j, 1));
            made.push_back({number, i, j, d / s});
            ++degree[static_cast<std::size_t>(i)];
            ++degree[static_cast<std::size_t>(j)];
        }
    }
    // Degrees count bonds, two electrons each, and both ends must stay below their limit. A carbon
    // with four bonds has 8 of 8 and keeps single bonds; with three it has 6 of 8 and may take a
    // double. A triple needs two more electrons to spare: a carbon with two bonds passes, as 4 + 2
    // is below 8.
    for (const Made& m : made) {
        const int da = 2 * degree[static_cast<std::size_t>(m.a)];
        const int db = 2 * degree[static_cast<std::size_t>(m.b)];
        const int ea = MaxBondElectrons(molecule->GetAtom(m.a)->m_type, da - 2);
        const int eb = MaxBondElectrons(molecule->GetAtom(m.b)->m_type, db - 2);
        if (!(da < ea && db < eb)) continue;
        int order = 1;
        // The ratio is distance over radius sum. For a sum of 1.5, a distance of 1.20 gives 0.80
        // and a triple or double bond, 1.30 gives 0.87 and a double, 1.38 gives 0.92 and the
        // delocalised code 6, and 1.45 stays single.
        if (m.ratio <= 0.81)
            order = da + 2 < ea && db + 2 < eb ? 3 : 2;
        else if (m.ratio <= 0.88)
            order = 2;
        else if (m.ratio <= 0.93)
            order = 6;
        molecule->GetBond(m.bond)->m_order = order;
    }
    // Perception results from before the bonds were added no longer fit the molecule.
    if (!made.empty()) molecule->InvalidatePerception();
    return static_cast<int>(made.size());
}

// Gives the electrons an element may put into bonds, two per single bond. Hydrogen, carbon,
// nitrogen and oxygen are fixed; others take the smallest capacity among their atom types that
// exceeds the current count. With capacities 4, 8 and 12 and a current count of 6 the answer is 8.
int Vrt2DStructureConverter::MaxBondElectrons(int element, int current) {
    switch (element) {
    case 1:
        return 2;
    case 6:
        return 8;
    case 7:
        return 6;
    case 8:
        return 4;
    default:
        break;
    }
    const std::string symbol =
        hv::gPeriodicTable ? hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(std::max(element, 0)))
                           : "";
    std::vector<const AtomTypeEntry*> entries;
    if (atomTypeTable) atomTypeTable->FindAllBySymbol(symbol, entries);
    if (entries.empty()) return 8;
    int best = 127;
    for (const AtomTypeEntry* entry : entries) {
        // The charge is doubled before it is cut to a whole number, so a half charge counts as one
        // electron instead of vanishing.
        const int shift = ChargeElectronShift(symbol, static_cast<int>(entry->Charge * 2.0));
        const int b = 2 * entry->GetNumLigands() + entry->GetPiBondWeight() - shift;
        if (b > current && b < best) best = b;
    }
    // 127 means that no type has room. Returning the current count then makes the test in
    // PerceiveBonds fail, and the bond stays single.
    return best == 127 ? current : best;
}

void Vrt2DStructureConverter::OrderRingAtoms(int ringIndex) {
    std::vector<vrtAtom*>& members = rings[static_cast<std::size_t>(ringIndex)].atoms;
    if (members.size() < 2) return;
    // A walk along the ring that never revisits an atom: a ring with a chord, or atoms that form no closed
    // cycle, still give every atom once (those the walk cannot reach keep their order at the end). The
    // members are looked up sorted by address, a taken mark beside each: two blocks a ring, not one an atom.
    std::vector<const vrtAtom*> inRing(members.begin(), members.end());
    std::sort(inRing.begin(), inRing.end());
    std::vector<char> taken(inRing.size(), 0);
    // The binary search can stop at a different atom's address, hence the equality test; null
    // means the atom is not in this ring. The returned pointers stay valid because the marks are
    // never resized.
    auto place = [&](const vrtAtom* atom) -> char* {
        const auto at = std::lower_bound(inRing.begin(), inRing.end(), atom);
        return at != inRing.end() && *at == atom ? &taken[static_cast<std::size_t>(at - inRing.begin())]
                                                 : nullptr;
    };
    vrtAtom* first = members.front();
    std::vector<vrtAtom*> ordered;
    ordered.reserve(members.size());
    ordered.push_back(first);
    *place(first) = 1;
    const vrtAtom* previous = nullptr;
    vrtAtom* current = first;
    while (ordered.size() < members.size()) {
        vrtAtom* next = nullptr;
        // The first free neighbour in bond order is taken, so the bond list sets the direction. In
        // a six-ring with a chord from 1 to 4 the walk can run 1, 4, 5, 6 and stop; atoms 2 and 3
        // are then appended.
        for (const vrtBond* bond : current->bonds) {
            vrtAtom* other = bond->Other(current);
            if (other == previous) continue;
            char* mark = place(other);
            if (!mark || *mark) continue;
            next = other;
            break;
        }
        if (!next) break;
        ordered.push_back(next);
        *place(next) = 1;
        previous = current;
        current = next;
    }
    for (vrtAtom* atom : members)
        if (!*place(atom)) ordered.push_back(atom);
    members = std::move(ordered);
}

// Follows the first neighbour in the same block and notes the others as branches, each with the
// atom it leaves from. The start atom is not added here, so the caller must already have it on the
// path for the cycle guard to know it. For A-B-C with D on B, starting at A, the path becomes A,
// B, C and the branch is (B, D).
void Vrt2DStructureConverter::ExtendPath(vrtAtom* atom, vrtAtom* previous,
                                         std::vector<std::pair<vrtAtom*, vrtAtom*>>& branches,
                                         std::vector<vrtAtom*>& path) {
    // A loop, not a recursion as deep as the chain; the guard stops it on any cycle.
    std::set<const vrtAtom*> onPath(path.begin(), path.end());
    std::vector<vrtAtom*> neighbours;
    while (atom) {
        atom->GetNeighbours(neighbours, previous);
        vrtAtom* next = nullptr;
        for (vrtAtom* neighbour : neighbours) {
            if (neighbour->block != atom->block) continue;
            if (!next) {
                next = neighbour;
            } else {
                branches.emplace_back(atom, neighbour);
            }
        }
        // The branches of this atom are already recorded, so they survive even when the walk ends
        // here on a cycle.
        if (!next || onPath.count(next)) return;
        path.push_back(next);
        onPath.insert(next);
        previous = atom;
        atom = next;
    }
}

// A fusion atom is a ring junction with at least three bonds into its own block. Counting stops at
// the third, so an atom with four such bonds is still listed once. An index out of range gives an
// empty list.
void Vrt2DStructureConverter::GetFusionAtoms(int blockIndex, std::vector<vrtAtom*>& out) {
    out.clear();
    if (blockIndex < 0 || static_cast<std::size_t>(blockIndex) >= blocks.size()) return;
    for (vrtAtom* atom : blocks[static_cast<std::size_t>(blockIndex)].atoms) {
        if (!atom->ringJunction || atom->bonds.size() <= 2) continue;
        int count = 0;
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (other && other->block == blockIndex && ++count == 3) {
                out.push_back(atom);
                break;
            }
        }
    }
}

// Fits the largest block onto its stored input positions and then moves the whole molecule by that
// one transform. Of equally large blocks the first is used.
void Vrt2DStructureConverter::AlignToInputGeometry() {
    const ConverterBlock* largest = nullptr;
    for (const ConverterBlock& block : blocks)
        if (!largest || block.atoms.size() > largest->atoms.size()) largest = &block;
    if (!largest) return;
    std::vector<Point3D> reference;
    std::vector<Point3D> moving;
    for (const vrtAtom* atom : largest->atoms) {
        // The atom's index selects its input position, so the two must share one numbering. Atoms
        // beyond the stored positions take no part in the fit but are moved with the rest.
        const auto i = static_cast<std::size_t>(atom->index);
        if (i >= referencePositions.size()) continue;
        reference.push_back(referencePositions[i]);
        moving.push_back(atom->GetXYZ());
    }
    hv::MatrixTemplate3D<double> transform;
    hv::FindSuperposition(reference, moving, transform, 0.0, 100.0, nullptr, true);
    // Take the fitted scale out: each of the first three rows (translation included) over its length.
    double lengths[3];
    for (int r = 0; r < 3; ++r)
        lengths[r] = std::sqrt(transform[r] * transform[r] + transform[r + 4] * transform[r + 4] +
                               transform[r + 8] * transform[r + 8]);
    // Entry r + 4 * c is row r, column c, with the translation in column 3. A row (0, 2, 0) with
    // translation 6 has length 2 and becomes (0, 1, 0) with 3. If a row has length zero, nothing
    // is divided.
    if (lengths[0] != 0.0 && lengths[1] != 0.0 && lengths[2] != 0.0)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                transform[static_cast<std::size_t>(r + 4 * c)] /= lengths[r];
    // All blocks move together, so their positions relative to each other are kept.
    for (vrtAtom* atom : atoms)
        atom->SetXYZ(transform.TransformPoint(atom->GetXYZ()));
}

// Moves the centre of the atoms to the origin and turns the molecule so that its widest spread
// lies along x and the next along y. Each atom weighs the same, whatever its element. With fewer
// than three atoms, or when the axes cannot be found, the coordinates stay as they are.
void Vrt2DStructureConverter::OrientByPrincipalAxes() {
    if (atoms.size() < 3) return;
    Point3D centre(0.0, 0.0, 0.0);
    for (const vrtAtom* atom : atoms)
        centre += atom->GetXYZ();
    centre *= 1.0 / static_cast<double>(atoms.size());
    double spread[3][3] = {};
    for (const vrtAtom* atom : atoms) {
        const Point3D p = atom->GetXYZ() - centre;
        const double v[3] = {p.x, p.y, p.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                spread[r][c] += v[r] * v[c];
    }
    hv::EigenSymmetric3 axes(spread);
    if (!axes.Solve()) return;
    // The axes as rows of the rotation, largest spread first; the third is the cross product of the first
    // two, so the turn is a rotation, never a mirror (stereo stays).
    Point3D x(axes.rows[0][0], axes.rows[1][0], axes.rows[2][0]);
    Point3D y(axes.rows[0][1], axes.rows[1][1], axes.rows[2][1]);
    if (x.Length() == 0.0 || y.Length() == 0.0) return;
    x *= 1.0 / x.Length();
    y *= 1.0 / y.Length();
    Point3D z;
    x.Cross(y, z);
    for (vrtAtom* atom : atoms) {
        // The dot products are the atom's coordinates along the new axes: one lying 2 from the
        // centre along the first axis ends at (2, 0, 0).
        const Point3D p = atom->GetXYZ() - centre;
        atom->SetXYZ(p.Dot(x), p.Dot(y), p.Dot(z));
    }
}

// Tries three sources in turn: the first atom type listed for the symbol, unless its radius is the
// unset mark -1.0; then 1.8 times the covalent radius, so 0.77 gives 1.386; then a plain 1.5.
double Vrt2DStructureConverter::AtomRadius(const vrtAtom* atom) {
    std::vector<const AtomTypeEntry*> entries;
    if (atomTypeTable) atomTypeTable->FindAllBySymbol(atom->symbol, entries);
    if (!entries.empty() && entries.front()->VDW != -1.0) return entries.front()->VDW;
    if (gElementTable)
        if (const CqvTblElement::Record* record = gElementTable->FindBySymbol(atom->symbol))
            return record->CovRad * 1.8;
    return 1.5;
}

// A typed atom uses the radius of its own type, which can differ from the first one listed for its
// symbol.
double Vrt2DStructureConverter::ContactRadius(const vrtAtom* atom) {
    return atom->atomType ? atom->atomType->VDW : AtomRadius(atom);
}

// Entry i belongs to atoms[i], so the list must be made again when the atoms are reordered or
// added to.
std::vector<double> Vrt2DStructureConverter::ContactRadii() {
    std::vector<double> radii;
    radii.reserve(atoms.size());
    for (const vrtAtom* atom : atoms)
        radii.push_back(ContactRadius(atom));
    return radii;
}

// All four edges at zero stand for no rectangle. A box shrunk to a point at (3, 3) is therefore
// not empty, but one at the origin is.
bool ConverterRect::IsEmpty() const {
    return NearZero(minY) && NearZero(minX) && NearZero(maxY) && NearZero(maxX);
}

// The union is stored in any case; the answer only says whether it now has both width and height.
// Atoms on a horizontal line give false.
bool ConverterRect::Include(const ConverterRect& other) {
    *this = UnionRect(*this, other);
    return !NearZero(maxX - minX) && !NearZero(maxY - minY);
}

// Without the two early returns an empty rectangle would pull the origin in: joined with one from
// 5 to 8 it would give 0 to 8.
ConverterRect UnionRect(const ConverterRect& a, const ConverterRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    ConverterRect out;
    out.minY = std::min(a.minY, b.minY);
    out.minX = std::min(a.minX, b.minX);
    out.maxY = std::max(a.maxY, b.maxY);
    out.maxX = std::max(a.maxX, b.maxX);
    return out;
}

// The first atom sets all four edges, so a later value can pass only one edge of each axis. An
// empty list leaves the rectangle untouched, so the caller must set it beforehand.
void GetBoundingRect(const std::vector<vrtAtom*>& list, ConverterRect& rect) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Point3D& p = list[i]->GetXYZ();
        if (i == 0) {
            rect.minX = rect.maxX = p.x;
            rect.minY = rect.maxY = p.y;
            continue;
        }
        if (p.x < rect.minX)
            rect.minX = p.x;
        else if (p.x > rect.maxX)
            rect.maxX = p.x;
        if (p.y < rect.minY)
            rect.minY = p.y;
        else if (p.y > rect.maxY)
            rect.maxY = p.y;
    }
}

// Shifts the atoms in the drawing plane only and keeps z. The answer is the length of the list.
int TranslateAtoms(const std::vector<vrtAtom*>& list, double dx, double dy) {
    for (vrtAtom* atom : list) {
        const Point3D p = atom->GetXYZ();
        atom->SetXYZ(p.x + dx, p.y + dy, p.z);
    }
    return static_cast<int>(list.size());
}

bool IsOrganicElement(const std::string& symbol) {
    static const std::set<std::string> kSymbols{"C", "N", "O", "F", "I", "Cl", "Br", "At"};
    return kSymbols.count(symbol) != 0;
}

bool IsElectropositiveElement(const std::string& symbol) {
    static const std::set<std::string> kSymbols{"H",  "B",  "K",  "Li", "Be", "Na", "Mg",
                                                "Al", "Ca", "Ga", "Rb", "Cs", "Fr"};
    return kSymbols.count(symbol) != 0;
}

// Turns a type's doubled charge into the shift MaxBondElectrons subtracts. A chlorine type of
// charge -1 without ligands gives -2, hence 0 - (-2) = 2 electrons, one single bond.
// Electropositive elements change the sign: sodium at +1 also gives -2. Sulphur counts only at -1
// and phosphorus only at +1; anything else gives 0.
int ChargeElectronShift(const std::string& symbol, int doubledCharge) {
    if (IsOrganicElement(symbol)) return doubledCharge;
    if (IsElectropositiveElement(symbol)) return -doubledCharge;
    if ((symbol == "S" && doubledCharge == -2) || (symbol == "P" && doubledCharge == 2)) return doubledCharge;
    return 0;
}

// The comparison with zero is exact, so even a tiny z counts.
bool HasNonZeroZ(const mkMolecule* core) {
    if (!core) return false;
    for (int i = 0; i < core->GetNA(); ++i)
        if (const mkAtom* atom = core->GetAtom(i); atom && atom->GetXYZ().z != 0.0) return true;
    return false;
}

// Three points always share a plane, so at least four atoms are needed, and at least one z must
// differ from zero.
bool HasThreeDCoordinates(const mkMolecule* core) {
    if (!core || core->GetNA() < 4 || !HasNonZeroZ(core)) return false;
    const int n = core->GetNA();
    auto position = [&](int i) { return core->GetAtom(i) ? core->GetAtom(i)->GetXYZ() : Point3D(); };
    const Point3D origin = position(0);
    int i = 1;
    // Atoms at the same place as the first give no direction. If all of them lie there, the loop
    // runs out and the answer is false.
    while (i < n) {
        const Point3D p = position(i);
        if (p.x != origin.x || p.y != origin.y || p.z != origin.z) break;
        ++i;
    }
    if (i >= n) return false;
    Point3D v;
    position(i).Subtract(origin, v);
    auto normalAt = [&](int k) {
        Point3D w;
        Point3D normal;
        position(k).Subtract(origin, w);
        v.Cross(w, normal);
        return normal;
    };
    auto longEnough = [](const Point3D& p) { return std::sqrt(p.Dot(p)) > 0.0001; };
    int j = i;
    Point3D first;
    // Looks for the first atom off the line through the two points found so far; on that line the
    // cross product has no length. A molecule that is all one line ends here with false.
    for (; j < n; ++j) {
        first = normalAt(j);
        if (longEnough(first)) break;
    }
    if (j >= n) return false;
    for (int k = j; k < n; ++k) {
        const Point3D second = normalAt(k);
        if (longEnough(second) && AngleBetweenVectors(first, second) > 0.0001) return true;
    }
    return false;
}

// The turn from a to b about the centre, in radians, with x and y only. The difference of two
// atan2 values lies within one full turn either way, so one correction brings it above -pi and up
// to pi. From 170 to -170 degrees the difference is -340, which becomes 20.
double SignedAngle2D(const Point3D& a, const Point3D& centre, const Point3D& b) {
    double angle = std::atan2(b.y - centre.y, b.x - centre.x) - std::atan2(a.y - centre.y, a.x - centre.x);
    if (angle <= -kPi) angle += 2.0 * kPi;
    if (angle > kPi) angle -= 2.0 * kPi;
    return angle;
}

namespace {

// The pi electrons the atoms of a cycle give it (see FlatConjugatedRings), or -1 when an atom can give none
// to a conjugated cycle (a tetrahedral carbon, a triple bond).
int CycleElectrons(const std::vector<vrtAtom*>& cycle) {
    int electrons = 0;
    for (const vrtAtom* atom : cycle) {
        if (!atom || !atom->atomType) return -1;
        bool inside = false, leaving = false;
        for (const vrtBond* bond : atom->bonds) {
            const int order = bond->CoreOrder();
            if (order == 3) return -1;
            const bool pi = order == 2 || order == 6 || bond->delocalized;
            const bool member = std::find(cycle.begin(), cycle.end(), bond->Other(atom)) != cycle.end();
            if (pi && member) inside = true;
            if (order == 2 && !member) leaving = true;
        }
        // A pi bond within the cycle gives one electron per atom and takes precedence over the
        // other cases. A planar atom whose double bond leaves the cycle, such as a carbonyl
        // carbon, gives none. A neutral nitrogen, or an oxygen or sulphur with two bonds, gives
        // its pair. Pyrrole thus has 4 * 1 + 2 = 6.
        if (inside) {
            electrons += 1;
        } else if (leaving) {
            if (!atom->HasPlanarGeometry()) return -1;
        } else if (atom->formalCharge == 0 &&
                   (atom->symbol == "N" ||
                    ((atom->symbol == "O" || atom->symbol == "S") && atom->bonds.size() == 2))) {
            electrons += 2;
        } else {
            return -1;
        }
    }
    return electrons;
}

// Accepts 2, 6, 10 and so on; 4 and 8 fail, and so do 0 and the -1 of a cycle that cannot be
// conjugated.
bool IsHueckelCount(int electrons) {
    return electrons > 0 && electrons % 4 == 2;
}

} // namespace

// Gives a mark for each ring in input order, 1 for flat. Rings of five to eight atoms are first
// judged alone; those that fail by their count are then tried together with each neighbouring
// ring.
std::vector<char>
Vrt2DStructureConverter::FlatConjugatedRings(const std::vector<std::vector<vrtAtom*>>& rings) {
    const auto fits = [](const std::vector<vrtAtom*>& ring) { return ring.size() >= 5 && ring.size() <= 8; };
    std::vector<char> flat(rings.size(), 0);
    // Stays -1 for rings of other sizes and for those with an atom that cannot take part, which
    // keeps them out of the pairing too.
    std::vector<int> alone(rings.size(), -1);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (!fits(rings[r])) continue;
        alone[r] = CycleElectrons(rings[r]);
        flat[r] = IsHueckelCount(alone[r]);
    }
    // Two rings fused at one bond count as one cycle round both (its atoms those of the two rings): the
    // dioxopyrimidine of a flavin has four electrons alone and ten with the pyrazine beside it. Only the
    // rings that share an atom with a ring are paired with it.
    std::map<const vrtAtom*, std::vector<std::size_t>> ringsOfAtom;
    for (std::size_t r = 0; r < rings.size(); ++r)
        if (alone[r] >= 0)
            for (const vrtAtom* atom : rings[r])
                ringsOfAtom[atom].push_back(r);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (alone[r] < 0 || flat[r]) continue;
        // A set, because a fused neighbour is met once for each shared atom but needs only one
        // try.
        std::set<std::size_t> beside;
        for (const vrtAtom* atom : rings[r])
            for (std::size_t q : ringsOfAtom[atom])
                if (q != r) beside.insert(q);
        for (std::size_t q : beside) {
            if (flat[r]) break;
            std::vector<vrtAtom*> both = rings[r];
            std::size_t shared = 0;
            for (vrtAtom* atom : rings[q]) {
                if (std::find(rings[r].begin(), rings[r].end(), atom) != rings[r].end())
                    ++shared;
                else
                    both.push_back(atom);
            }
            // Exactly two shared atoms are required: a spiro pair shares one and a bridged pair
            // more, and neither is tried.
            if (shared != 2) continue;
            // The joint cycle is counted afresh, because adding the two counts would take the
            // shared atoms twice: two fused benzene rings have 6 each but 10 together, not 12.
            // Success marks both rings.
            if (IsHueckelCount(CycleElectrons(both))) flat[r] = flat[q] = 1;
        }
    }
    return flat;
}
