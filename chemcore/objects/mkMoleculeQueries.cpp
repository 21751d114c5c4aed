// Read-only questions about a molecule: neighbourhoods (from the neighbourhood tables when they are built,
// else by scanning the bonds, never building anything), atoms of an element, query features, and the
// coordinate measures the editing operations need.
#include <algorithm>
#include <cmath>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkMeasures.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSuperatom.h"

namespace {

// The plain neighbourhood tables when they are already built; null otherwise.
const mkAlf* BuiltAlf(const mkMolecule& molecule) {
    // GetAlf is non-const, so the cast below is made only once HasAlf confirms the tables exist;
    // callers take null as the signal to scan the bonds.
    if (!molecule.HasAlf()) return nullptr;
    return const_cast<mkMolecule&>(molecule).GetAlf();
}

// A bond whose two ends are occupied atom slots.
const mkBond* SoundBond(const mkMolecule& molecule, int b) {
    const mkBond* bond = molecule.GetBond(b);
    if (!bond) return nullptr;
    // The range test comes before GetAtom, so a bond with an end of -1 or past the atom table is
    // rejected without a lookup.
    for (std::int32_t end : {bond->m_iatm1, bond->m_iatm2})
        if (end < 0 || end >= molecule.GetNA() || !molecule.GetAtom(end)) return nullptr;
    return bond;
}

// Works on a copy, so the set held by the tables keeps its own size while the caller gets one
// sized to the molecule's present atom or bond count, as the scanning route gives.
mkSet Sized(const mkSet& set, int size) {
    mkSet result(set);
    result.Resize(size);
    return result;
}

// IsQuery is tested before the cast, because m_qTypes is read through mkQueryAtom; a non-query
// atom simply holds nothing.
bool ListHolds(const mkAtom& atom, int element) {
    return atom.IsQuery() && static_cast<const mkQueryAtom&>(atom).m_qTypes.IsMember(element);
}

bool ListMeets(const mkAtom& atom, const mkSet& elements) {
    return atom.IsQuery() && static_cast<const mkQueryAtom&>(atom).m_qTypes.Intersects(elements);
}

} // namespace

// Both ends are tested separately, since the atom may be stored as either one. With bonds 0-1 and
// 1-2, atom 1 gives {0, 2}. In the scan, an atom number that no bond names gives an empty set.
mkSet mkMolecule::GetNeighborAtoms(int atom) const {
    if (const mkAlf* alf = BuiltAlf(*this)) return Sized(alf->GetNeighborAtomSet(atom), GetNA());
    mkSet result(GetNA());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = SoundBond(*this, b);
        if (!bond) continue;
        if (bond->m_iatm1 == atom) result.SetMember(bond->m_iatm2);
        if (bond->m_iatm2 == atom) result.SetMember(bond->m_iatm1);
    }
    return result;
}

mkSet mkMolecule::GetAtomBonds(int atom) const {
    if (const mkAlf* alf = BuiltAlf(*this)) return Sized(alf->GetAtomBondSet(atom), GetNB());
    mkSet result(GetNB());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = SoundBond(*this, b);
        if (bond && (bond->m_iatm1 == atom || bond->m_iatm2 == atom)) result.SetMember(b);
    }
    return result;
}

// The scan does not remove the given atoms from the result: a bond inside the set reports both its
// ends. In the chain 0-1-2-3 the set {1, 2} gives {0, 1, 2, 3}. Callers that want only the outside
// atoms must subtract the input themselves.
mkSet mkMolecule::GetNeighborAtomsOfSet(const mkSet& atoms) const {
    if (const mkAlf* alf = BuiltAlf(*this)) return Sized(alf->GetNeighborAtoms(atoms), GetNA());
    mkSet result(GetNA());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = SoundBond(*this, b);
        if (!bond) continue;
        if (atoms.IsMember(bond->m_iatm1)) result.SetMember(bond->m_iatm2);
        if (atoms.IsMember(bond->m_iatm2)) result.SetMember(bond->m_iatm1);
    }
    return result;
}

// One end in the set is enough here, unlike mkSelectAtomsAndBonds, which takes a bond only when
// both ends are in.
mkSet mkMolecule::GetBondsOfAtoms(const mkSet& atoms) const {
    if (const mkAlf* alf = BuiltAlf(*this)) return Sized(alf->GetAtomBonds(atoms), GetNB());
    mkSet result(GetNB());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = SoundBond(*this, b);
        if (bond && (atoms.IsMember(bond->m_iatm1) || atoms.IsMember(bond->m_iatm2))) result.SetMember(b);
    }
    return result;
}

// The result is complete before it is assigned, so out and atoms may be the same set.
mkSet& mkMolecule::GetTouchingBonds(mkSet& out, const mkSet& atoms) const {
    out = GetBondsOfAtoms(atoms);
    return out;
}

// Numbers at or past GetNB end the loop, so a set made for a larger bond table does no harm. Bonds
// with a missing end contribute neither atom.
mkSet mkMolecule::GetAtomsOfBonds(const mkSet& bonds) const {
    mkSet result(GetNA());
    for (int b = bonds.Next(-1); b >= 0 && b < GetNB(); b = bonds.Next(b)) {
        const mkBond* bond = SoundBond(*this, b);
        if (!bond) continue;
        result.SetMember(bond->m_iatm1);
        result.SetMember(bond->m_iatm2);
    }
    return result;
}

// A number out of range, an empty slot or a bond with a missing end gives an empty set, so a
// non-empty result means the bond is usable.
mkSet mkMolecule::GetBondEnds(int b) const {
    mkSet result(GetNA());
    if (b < 0 || b >= GetNB()) return result;
    if (const mkBond* bond = SoundBond(*this, b)) {
        result.SetMember(bond->m_iatm1);
        result.SetMember(bond->m_iatm2);
    }
    return result;
}

// An atom matches by its own type, by holding the element in its list, or, when asked, by
// containing it inside a superatom. The inner search always passes true and so descends through
// nested superatoms, but what is marked is the outer superatom's number, never an inner atom's. A
// direct type match is tested first, so asking for kmkElemSuperatom finds the superatoms
// themselves.
mkSet mkMolecule::GetAtomsOfElement(int element, bool searchSuperatoms) const {
    mkSet result(GetNA());
    for (int i = 0; i < GetNA(); ++i) {
        const mkAtom* atom = GetAtom(i);
        if (!atom) continue;
        if (atom->m_type == element) {
            result.SetMember(i);
        } else if (atom->m_type == kmkElemList) {
            if (ListHolds(*atom, element)) result.SetMember(i);
        } else if (atom->m_type == kmkElemSuperatom && searchSuperatoms && atom->IsSuperatom()) {
            const mkMolecule& inner = static_cast<const mkSuperatom*>(atom)->GetMolecule();
            if (!inner.GetAtomsOfElement(element, true).IsEmpty()) result.SetMember(i);
        }
    }
    return result;
}

// Follows the same three cases as GetAtomsOfElement; a list atom or superatom needs just one
// element in common with the set.
mkSet mkMolecule::GetAtomsOfElements(const mkSet& elements, bool searchSuperatoms) const {
    mkSet result(GetNA());
    for (int i = 0; i < GetNA(); ++i) {
        const mkAtom* atom = GetAtom(i);
        if (!atom) continue;
        if (elements.IsMember(atom->m_type)) {
            result.SetMember(i);
        } else if (atom->m_type == kmkElemList) {
            if (ListMeets(*atom, elements)) result.SetMember(i);
        } else if (atom->m_type == kmkElemSuperatom && searchSuperatoms && atom->IsSuperatom()) {
            const mkMolecule& inner = static_cast<const mkSuperatom*>(atom)->GetMolecule();
            if (!inner.GetAtomsOfElements(elements, true).IsEmpty()) result.SetMember(i);
        }
    }
    return result;
}

bool mkMolecule::HasQueryFeatures() const {
    for (const mkAtom* atom : m_atoms)
        if (atom && atom->IsQuery()) return true;
    for (const mkBond* bond : m_bonds)
        if (bond && bond->IsQuery()) return true;
    return false;
}

// Unlike the neighbourhood queries, this calls GetAlf without asking HasAlf first, and is
// therefore not const.
bool mkMolecule::Has3DCoordinates() {
    return (GetAlf()->GetMoleculeFlags() & kmkFrag3D) != 0;
}

bool mkMolecule::HasDistinctCoordinates() {
    return (GetAlf()->GetMoleculeFlags() & kmkFragCollapsedMany) == 0;
}

// Scales about the origin, so positions shift along with distances: factor 2 takes (1, 2, 0) to
// (2, 4, 0). A null set means every atom; AddFragment passes just the appended atoms so that the
// existing ones stay put.
void mkMolecule::ScaleCoordinates(double factor, const mkSet* atoms) {
    for (int i = 0; i < GetNA(); ++i) {
        mkAtom* atom = GetAtom(i);
        if (!atom || (atoms && !atoms->IsMember(i))) continue;
        Point3D& p = atom->XYZ();
        p.x *= factor;
        p.y *= factor;
        p.z *= factor;
    }
}

double mkMolecule::MeanBondLength(const mkSet* bonds, bool threeD, mkCoordinateSource* source) const {
    double sum = 0.0;
    int n = 0;
    for (int b = 0; b < GetNB(); ++b) {
        if ((bonds && !bonds->IsMember(b)) || !SoundBond(*this, b)) continue;
        sum += mkBondLength(*this, b, threeD, source);
        ++n;
    }
    // With no usable bond the result is kmkNoLength instead of a division by zero.
    return n ? sum / n : kmkNoLength;
}

double mkMolecule::GetAverageBondLength(const mkSet* bonds) const {
    return MeanBondLength(bonds, true, nullptr);
}

// Squared lengths sort in the same order as lengths, so a single root at the end is enough. For an
// even count the upper of the two middle values is taken: squares 1, 4, 9, 16 have middle index 2,
// giving 9 and a length of 3.
double mkMolecule::MedianBondLength(const mkSet* bonds, bool threeD, mkCoordinateSource* source) const {
    std::vector<double> squares;
    for (int b = 0; b < GetNB(); ++b) {
        if ((bonds && !bonds->IsMember(b)) || !SoundBond(*this, b)) continue;
        squares.push_back(mkBondLengthSquared(*this, b, threeD, source));
    }
    // Without bonds to measure, the spacing between neighbouring atoms stands in for a bond
    // length.
    if (squares.empty()) return mkMeanNeighborSpacing(*this, nullptr, threeD, source);
    auto middle = squares.begin() + static_cast<std::ptrdiff_t>(squares.size() / 2);
    std::nth_element(squares.begin(), middle, squares.end());
    const double median = std::sqrt(*middle);
    // Many collapsed bonds can pull the median down to kmkNoLength while a few longer ones still
    // give a usable mean.
    if (median > kmkNoLength) return median;
    return MeanBondLength(bonds, threeD, source);
}

// The cast is there because the coordinate source takes a non-const molecule.
void mkMolecule::GetBoundingBox(double box[6], const mkSet* atoms) const {
    mkCoordinateSource_Geom_Mol source(const_cast<mkMolecule*>(this));
    mkComputeBoundingBox(*this, box, source, atoms);
}
