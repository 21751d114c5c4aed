// The quality check that ends a conversion while conversion checking is on: it measures the finished 3D
// structure against the ideal lengths and angles, planarity at double bonds, close contacts and the stereo
// descriptors recorded before conversion, and writes what it finds as a "conversionResults" document into
// `message`. It corrects nothing.
#include "forcefield/convert/Vrt2DStructureConverter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Crowding.h"
#include "hvutil/Superposition.h"
#include "hvutil/XmlDoc.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

void AddError(CXmlNode* root, const char* kind, std::initializer_list<std::pair<const char*, int>> numbers) {
    CXmlNode* node = root->AddChild(kind);
    for (const auto& [name, value] : numbers)
        node->SetAttribute(name, std::to_string(value));
}

// Whether A-B-C is an angle of the three- or four-membered ring that B's ring size names: A bonded to C in
// a three-ring, A and C sharing a neighbour other than B in a four-ring. The angles between a ring bond and
// a substituent are none.
bool IsSmallRingAngle(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c) {
    if (b->ringSize == 3) return a->FindBondTo(c) != nullptr;
    if (b->ringSize != 4) return false;
    std::vector<vrtAtom*> across;
    a->GetNeighbours(across, b);
    for (const vrtAtom* d : across)
        if (d != c && d->FindBondTo(c)) return true;
    return false;
}

// The smallest angle accepted at a centre that no angle record judges: 100 degrees in general. Elements
// from the third row on close their bonds far more: thiophene's and thiazole's C-S-C is 89-92 degrees, a
// sulphide's 99, a phosphine's 94-98, and the ligands of octahedral and bipyramidal centres (PF6-, SbCl5,
// a metal chelate) stand 80-90 degrees apart; such centres are judged against 80 degrees. A centre whose
// smallest ring has five atoms is judged as a record of 109.5 degrees would judge it, 25 degrees below:
// the bridges of bicyclic systems close to 93-101 degrees (norbornane, norbornene) whatever the types.
double SmallestUnjudgedAngle(const vrtAtom* b) {
    if (b->coreAtom && b->coreAtom->m_type > 10) return 80.0;
    return b->ringSize == 5 ? 109.5 - 25.0 : 100.0;
}

} // namespace

void Vrt2DStructureConverter::AcceptedAngleRange(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c,
                                                 double& low, double& high) {
    const int ringSize = b->ringSize;
    // The angles of a three- or four-ring are strained far from any record's ideal angle and are judged
    // against the ring's own; every other angle at such a centre is judged as at any ring centre.
    if (IsSmallRingAngle(a, b, c)) {
        const double ideal = ringSize == 3 ? 60.0 : 90.0;
        low = ideal - 20.0;
        high = ideal + 20.0;
        return;
    }
    if (a->atomType && b->atomType && c->atomType && gAngleBendTable && (ringSize == -1 || ringSize >= 3)) {
        const AngleBendRecord* record = gAngleBendTable->FindParameters(
            a->atomType->TypeNumber, b->atomType->TypeNumber, c->atomType->TypeNumber);
        // An ideal angle of 0 or -181 is none given: the lower bound below judges the angle.
        if (record && !IsNoBuildingAngle(record->XR2)) {
            const double tolerance = ringSize == 5 ? 25.0 : 15.0;
            low = record->XR2 - tolerance;
            high = record->XR2 + tolerance;
            return;
        }
    }
    low = SmallestUnjudgedAngle(b);
    high = 180.0;
}

bool Vrt2DStructureConverter::IsWrongAngle(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c,
                                           double theta) {
    double low = 0.0, high = 0.0;
    AcceptedAngleRange(a, b, c, low, high);
    return theta < low || theta > high;
}

// More than 10 percent off the ideal length; an unknown ideal length of 0 counts as off unless the bond has
// no length either.
bool Vrt2DStructureConverter::IsWrongBondLength(double ideal, double length) {
    return ideal == 0.0 ? length != 0.0 : 100.0 * std::fabs(ideal - length) / ideal > 10.0;
}

// The bonds, as pairs of atom indices (lower first), of the converter's rings of at most seven atoms. Such
// a ring holds its double bond cis whatever the coordinates; the stereo analysis labels the bond "(Z)" only
// while both ends have two neighbours, so a drawing with implicit hydrogens gives the label and the
// converted structure, its hydrogens explicit, gives none.
std::set<std::pair<int, int>> Vrt2DStructureConverter::SmallRingBonds() const {
    std::set<std::pair<int, int>> out;
    for (const auto& ring : rings) {
        const std::size_t n = ring.atoms.size();
        if (n > 7) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const vrtAtom* p = ring.atoms[i];
            const vrtAtom* q = ring.atoms[(i + 1) % n];
            if (p && q) out.emplace(std::min(p->index, q->index), std::max(p->index, q->index));
        }
    }
    return out;
}

bool Vrt2DStructureConverter::CoreBondEnds(int j, vrtAtom*& a, vrtAtom*& b) const {
    const mkBond* bond = molecule->GetBond(j);
    if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0 ||
        static_cast<std::size_t>(bond->m_iatm1) >= atoms.size() ||
        static_cast<std::size_t>(bond->m_iatm2) >= atoms.size())
        return false;
    a = atoms[static_cast<std::size_t>(bond->m_iatm1)];
    b = atoms[static_cast<std::size_t>(bond->m_iatm2)];
    return true;
}

bool Vrt2DStructureConverter::PlanarBondSetOf(vrtAtom* a, vrtAtom* b, PlanarBondSet& set) {
    std::vector<vrtAtom*> sideA, sideB;
    a->GetNeighbours(sideA, b);
    b->GetNeighbours(sideB, a);
    // The S=O of a sulphone or sulphoxide and the P=O of a phosphate are no pi bonds between planar
    // centres: an end whose type is tetrahedral or pyramidal with two or more other neighbours has
    // its neighbours out of any one plane by its geometry.
    const auto pyramidal = [](const vrtAtom* end, const std::vector<vrtAtom*>& others) {
        return end->atomType && !end->HasPlanarGeometry() && others.size() >= 2 &&
               (end->atomType->Geometry == kGeometryTetrahedral ||
                end->atomType->Geometry == kGeometryTrigonalPyramidal);
    };
    if (pyramidal(a, sideA) || pyramidal(b, sideB)) return false;
    set = PlanarBondSet{a, b, {a, b}};
    set.atoms.insert(set.atoms.end(), sideA.begin(), sideA.end());
    set.atoms.insert(set.atoms.end(), sideB.begin(), sideB.end());
    return true;
}

std::vector<Vrt2DStructureConverter::PlanarBondSet> Vrt2DStructureConverter::PlanarBondSets() const {
    std::vector<PlanarBondSet> sets;
    PlanarBondSet set;
    for (int j = 0; j < molecule->GetNB(); ++j) {
        vrtAtom *a = nullptr, *b = nullptr;
        if (!CoreBondEnds(j, a, b)) continue;
        const int code = molecule->GetBond(j)->m_order;
        if ((code == 2 || code == 6) && PlanarBondSetOf(a, b, set)) sets.push_back(set);
    }
    return sets;
}

double Vrt2DStructureConverter::PlaneResidual(const PlanarBondSet& set) {
    std::vector<Point3D> points;
    points.reserve(set.atoms.size());
    for (const vrtAtom* atom : set.atoms)
        points.push_back(atom->GetXYZ());
    Point3D centroid, normal;
    return hv::FitPlane(points, centroid, normal);
}

void Vrt2DStructureConverter::CheckConversion() {
    CXmlDoc document;
    CXmlNode* root = document.CreateRoot("conversionResults");
    root->SetAttribute("conversionTime", std::to_string(timer.m_flags != 0 ? timer.GetElapsed() : 0u));

    // Missing atom types.
    for (const vrtAtom* atom : atoms)
        if (!atom->atomType) AddError(root, "missingAtomType", {{"atomNumber", atom->serialNumber}});

    const int coreBonds = molecule->GetNB();
    // Bond lengths.
    for (int j = 0; j < coreBonds; ++j) {
        vrtAtom *a = nullptr, *b = nullptr;
        if (!CoreBondEnds(j, a, b)) continue;
        if (IsWrongBondLength(IdealBondLength(a, b), a->GetXYZ().DistanceTo(b->GetXYZ())))
            AddError(root, "bondLengthError",
                     {{"atom1Number", a->serialNumber}, {"atom2Number", b->serialNumber}});
    }

    // Bond angles at every centre.
    std::vector<vrtAtom*> neighbours;
    for (vrtAtom* centre : atoms) {
        centre->GetNeighbours(neighbours, nullptr);
        const Point3D at = centre->GetXYZ();
        for (std::size_t j = 1; j < neighbours.size(); ++j) {
            for (std::size_t k = 0; k < j; ++k) {
                vrtAtom* a = neighbours[j];
                vrtAtom* c = neighbours[k];
                const double theta = AngleBetweenVectors(c->GetXYZ() - at, a->GetXYZ() - at) * kDegrees;
                if (IsWrongAngle(a, centre, c, theta))
                    AddError(root, "bondAngleError",
                             {{"atom1Number", a->serialNumber},
                              {"atom2Number", centre->serialNumber},
                              {"atom3Number", c->serialNumber}});
            }
        }
    }

    // Planarity about double and delocalised bonds.
    for (const PlanarBondSet& set : PlanarBondSets())
        if (PlaneResidual(set) > kLargestPlaneResidual)
            AddError(root, "sp2BondPlaneError",
                     {{"atom1Number", set.a->serialNumber}, {"atom2Number", set.b->serialNumber}});

    // Close contacts between atoms at least three bonds apart, closer than kContactFraction times their
    // radius sum. Atoms bonded to a common atom sit at the distance their bond angle gives and are not
    // compared. The fraction is what force-field-relaxed structures pass: MMFF94-minimised structures of
    // ordinary molecules come no closer than 0.68 times the building types' radius sum three bonds apart
    // and 0.69 four apart, so a bound of 0.75 rejected nearly half of them; 0.65 still flags atoms folded
    // onto each other (an all-cis chain's ends, two atoms on one point). A hydrogen on nitrogen or oxygen
    // meets a nitrogen or oxygen at hydrogen-bond distance (1.6-1.8 A, 0.54-0.62 of the sum): such a donor
    // and acceptor are judged against 0.8 of the bound, the force field's own shortening of their contact
    // distance.
    constexpr double kContactFraction = 0.65;
    constexpr double kDonorAcceptorScale = 0.8;
    const auto isAcceptor = [](const vrtAtom* atom) { return atom->symbol == "N" || atom->symbol == "O"; };
    const auto isDonorHydrogen = [&isAcceptor](const vrtAtom* atom) {
        if (atom->symbol != "H") return false;
        for (const vrtBond* bond : atom->bonds)
            if (isAcceptor(bond->Other(atom))) return true;
        return false;
    };
    const std::vector<double> radii = ContactRadii();
    std::vector<char> donor(atoms.size()), acceptor(atoms.size());
    std::vector<Point3D> points;
    points.reserve(atoms.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        donor[i] = isDonorHydrogen(atoms[i]);
        acceptor[i] = isAcceptor(atoms[i]);
        points.push_back(atoms[i]->GetXYZ());
        largest = std::max(largest, radii[i]);
    }
    // The pairs within reach are found through a grid, the report's entries in the order of the pairs'
    // later atom, then their earlier one, as a scan of all pairs gives them. A structure too dense for its
    // pairs to be listed is reported as its pairs were found.
    std::vector<std::pair<std::size_t, std::size_t>> close;
    Checkpoint("the close-contact check");
    crowding::VisitNearPairs(
        points, 2.0 * kContactFraction * largest,
        [&](std::size_t i, std::size_t k) {
            const bool hydrogenBond = (donor[i] && acceptor[k]) || (donor[k] && acceptor[i]);
            const double bound =
                kContactFraction * (hydrogenBond ? kDonorAcceptorScale : 1.0) * (radii[i] + radii[k]);
            if (bound > points[i].DistanceTo(points[k]) && crowding::BondsApart(atoms[i], atoms[k]) >= 3)
                close.emplace_back(i, k);
        },
        [this] { Checkpoint("the close-contact check"); });
    std::sort(close.begin(), close.end());
    for (const auto& [i, k] : close)
        AddError(root, "atomVDWError",
                 {{"atom1Number", atoms[i]->serialNumber}, {"atom2Number", atoms[k]->serialNumber}});

    // Stereo descriptors against those recorded before conversion (the wedges are gone: the 3D
    // coordinates decide now). A line notation's parities would decide before the coordinates and give
    // back the recorded descriptors whatever the structure: they are set aside for the analysis.
    if (!atomStereoLabels.empty() || !bondStereoLabels.empty()) {
        std::vector<int> atomParities(static_cast<std::size_t>(molecule->GetNA()), 0);
        std::vector<int> bondParities(static_cast<std::size_t>(molecule->GetNB()), 0);
        for (int i = 0; i < molecule->GetNA(); ++i)
            if (mkAtom* atom = molecule->GetAtom(i)) {
                atomParities[static_cast<std::size_t>(i)] = atom->GetNonGSter();
                atom->SetNonGSter(0);
            }
        for (int j = 0; j < molecule->GetNB(); ++j)
            if (mkBond* bond = molecule->GetBond(j)) {
                bondParities[static_cast<std::size_t>(j)] = bond->GetNonGSter();
                bond->SetNonGSter(0);
            }
        molecule->InvalidatePerception();
        cipDescriptorAnalysis analysis(molecule);
        // A descriptor that either analysis ran out of time for is not known to have changed: said so. One
        // left open before conversion is reported too, whatever the analysis after it gives: it was not
        // checked.
        auto openBefore = [](const std::vector<bool>& undecided, std::size_t i) {
            return i < undecided.size() && undecided[i];
        };
        for (std::size_t i = 0; i < atomStereoLabels.size() && i < atoms.size(); ++i) {
            const std::string& before = atomStereoLabels[i];
            const bool open = openBefore(atomStereoUndecided, i);
            if (!open && (before.empty() || before == analysis.GetAtomDescriptorText(static_cast<int>(i))))
                continue;
            AddError(root,
                     open || analysis.IsAtomUndecided(static_cast<int>(i)) ? "atomStereoUndecided"
                                                                           : "atomStereoError",
                     {{"atomNumber", atoms[i]->serialNumber}});
        }
        const std::set<std::pair<int, int>> smallRingBonds = SmallRingBonds();
        for (std::size_t i = 0; i < bondStereoLabels.size() && static_cast<int>(i) < coreBonds; ++i) {
            const std::string& before = bondStereoLabels[i];
            const bool open = openBefore(bondStereoUndecided, i);
            vrtAtom *a = nullptr, *b = nullptr;
            if ((before.empty() && !open) || !CoreBondEnds(static_cast<int>(i), a, b)) continue;
            if (smallRingBonds.count({std::min(a->index, b->index), std::max(a->index, b->index)})) continue;
            if (open || before != analysis.GetBondDescriptorText(static_cast<int>(i)))
                AddError(root,
                         open || analysis.IsBondUndecided(static_cast<int>(i)) ? "bondStereoUndecided"
                                                                               : "bondStereoError",
                         {{"atom1Number", a->serialNumber}, {"atom2Number", b->serialNumber}});
        }
        for (int i = 0; i < molecule->GetNA(); ++i)
            if (mkAtom* atom = molecule->GetAtom(i))
                atom->SetNonGSter(atomParities[static_cast<std::size_t>(i)]);
        for (int j = 0; j < molecule->GetNB(); ++j)
            if (mkBond* bond = molecule->GetBond(j))
                bond->SetNonGSter(bondParities[static_cast<std::size_t>(j)]);
        molecule->InvalidatePerception();
    }

    std::ostringstream text;
    document.Write(text);
    message = text.str();
}
