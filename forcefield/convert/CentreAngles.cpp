// The angles at the two-bonded and pyramidal centres of chains: an ether's or ester's oxygen, a sulphide's or
// disulphide's sulphur, an amine's nitrogen. The rules place their bonds at the tetrahedral angle, but the
// force field's natural angle there is smaller (C-O-C 106.8 degrees, C-S-C 96.3) and the groups on either
// side push it wider: diethyl ether relaxes to 112-113 degrees, a methyl ester to 114-117, a sulphide to
// 99, an amine's C-N-C to 111-113. Each such centre takes the angle at which the force field's bending of
// its angles and the van der Waals energy of the atoms about it, from the set's natural angles and radii,
// are lowest: one branch of an oxygen or sulphur turns in the plane of its two bonds, and the three bonds
// of a nitrogen open or close the pyramid together.
#include "forcefield/convert/Vrt2DStructureConverter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include "forcefield/convert/BondSides.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/MM2Terms.h"
#include "parameters/ParameterSet.h"

namespace centre_angles {
namespace {

constexpr double kDegreesInRadian = 57.29577951308232;
using mm2::BendEnergy;
using mm2::PairEnergy;
// How far the force field puts a nitrogen's lone pair from it (its N-Lp bond, A).
constexpr double kLonePairDistance = 0.6;
// A centre's angles without a row in the table: the tetrahedral angle, held as a C-C-C angle is.
constexpr double kUntabledCentreAngle = 109.5;
constexpr double kUntabledCentreStiffness = 0.45;
// The weight of the van der Waals energy of pairs three bonds apart about an ester's oxygen (below).
constexpr double kEsterOneFourWeight = 0.7;
// The weights of all pairs about two-bonded centres (below).
constexpr double kEtherPairWeight = 0.5;
constexpr double kArylEtherPairWeight = 0.3;
constexpr double kEsterPairWeight = 0.8;
constexpr double kSulphurPairWeight = 0.5;
// An aryl sulphide's C-S-C-C torsion to the nearer ortho carbon with a hydrogen (radians: 60 degrees;
// MMFF94's thioanisole 58, its methyl thiocyanate across the ring at 90); an aryl ether lies in the plane.
constexpr double kArylSulphideTorsion = 1.0471975511965976;
// A disulphide's C-S-S-C torsion, the force fields' minimum (radians: 90 degrees), and an aryl ring's
// S-S-C-C across the C-S-S plane.
constexpr double kGaucheDisulphide = 1.5707963267948966;
constexpr double kAcrossRing = 1.5707963267948966;
// The turns tried, degrees: every degree up to 15 either way, then two refinements about the best.
constexpr int kWidestCentreTurn = 15;

Point3D Unit(const Point3D& v) {
    const double l = v.Length();
    return l > 0.0 ? Point3D(v.x / l, v.y / l, v.z / l) : v;
}

// The set's type of a trigonal carbon (its alkene carbon) for an aromatic or carbonyl carbon, or the atom's
// own type: the first stand-in for an angle the table has no row for with the atom's own type.
int TrigonalCarbonType(const vrtAtom* atom) {
    constexpr int kAlkeneCarbon = 2;
    return atom->symbol == "C" && atom->HasPlanarGeometry() ? kAlkeneCarbon : atom->atomType->TypeNumber;
}

// The set's plain type of an atom's element (its sp3 carbon, ether oxygen, amine nitrogen, sulphide
// sulphur), the second stand-in; 0 for other elements.
int PlainType(const vrtAtom* atom) {
    static const std::pair<const char*, int> kPlain[] = {{"C", 1},  {"H", 5},   {"O", 6},   {"N", 8},
                                                         {"F", 11}, {"Cl", 12}, {"Br", 13}, {"I", 14},
                                                         {"S", 15}, {"Si", 19}, {"P", 25}};
    for (const auto& [symbol, type] : kPlain)
        if (atom->symbol == symbol) return type;
    return 0;
}

// The natural angle and stiffness of a-centre-b, by how many hydrogens the centre bears besides a and b.
// Without a row for the ends' own types, the row with a trigonal carbon's alkene type stands in (an aryl
// ether's C-O-C takes 110.8 degrees), then that of their elements' plain types (an aryl sulphide's C-S-C
// takes the sulphide's 96.3 degrees, not the tetrahedral angle).
void NaturalAngle(const vrtAtom* a, const vrtAtom* centre, const vrtAtom* b, double& theta, double& k) {
    theta = kUntabledCentreAngle;
    k = kUntabledCentreStiffness;
    if (!gAngleBendTable || !a->atomType || !b->atomType || !centre->atomType) return;
    const int c = centre->atomType->TypeNumber;
    // Each end's own type, its trigonal stand-in and its plain type; both ends stand in alike first, then,
    // for ends of two types, one keeps what the other gives up: an aryl ester's C-O-C, which has no row with
    // the aryl carbon's types, takes the alkyl ester's 109.9 degrees with the carbonyl carbon's own type,
    // not the 106.8 of the plain ether both plain types give. Ends of one type stand in alike only (an
    // anhydride's two carbonyl carbons, which as an alkyl ester's would open it 3 degrees past MMFF94's).
    const int ends[2][3] = {{a->atomType->TypeNumber, TrigonalCarbonType(a), PlainType(a)},
                            {b->atomType->TypeNumber, TrigonalCarbonType(b), PlainType(b)}};
    static const int kTried[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}, {2, 2}};
    const AngleBendRecord* record = nullptr;
    const bool alike = ends[0][0] == ends[1][0];
    for (const auto& [i, j] : kTried) {
        if (alike && i != j) continue;
        record = gAngleBendTable->FindParameters(ends[0][i], c, ends[1][j]);
        if (record && !IsNoBuildingAngle(record->XR2)) break;
        record = nullptr;
    }
    if (!record) return;
    int hydrogens = 0;
    for (const vrtBond* bond : centre->bonds) {
        const vrtAtom* other = bond->Other(centre);
        if (other != a && other != b && other->IsHydrogen()) ++hydrogens;
    }
    theta = record->XR2;
    if (hydrogens == 1 && !IsNoBuildingAngle(record->XRH)) theta = record->XRH;
    if (hydrogens >= 2 && !IsNoBuildingAngle(record->XH2)) theta = record->XH2;
    if (record->KB > 0.0) k = record->KB;
}

// A hydrogen and an oxygen or nitrogen: the force field's radii push them apart where their charges pull
// them together (an ester's alkyl hydrogens and its carbonyl oxygen, 2.6 A apart in the ester's plane),
// so the pair is left out rather than counted as a repulsion alone.
bool PolarHydrogenPair(const vrtAtom* a, const vrtAtom* b) {
    const auto polar = [](const vrtAtom* x) { return x->symbol == "O" || x->symbol == "N"; };
    return (a->IsHydrogen() && polar(b)) || (b->IsHydrogen() && polar(a));
}

// The natural angle of a-centre-lone pair, when the table has it.
bool LonePairAngle(const vrtAtom* a, const vrtAtom* centre, const AtomTypeEntry* lonePair, double& theta,
                   double& k) {
    if (!gAngleBendTable || !a->atomType || !centre->atomType) return false;
    const AngleBendRecord* record = gAngleBendTable->FindParameters(
        a->atomType->TypeNumber, centre->atomType->TypeNumber, lonePair->TypeNumber);
    if (!record || IsNoBuildingAngle(record->XR2)) return false;
    theta = record->XR2;
    k = record->KB;
    return true;
}

// Where an atom counts for the van der Waals energy: a hydrogen of carbon part of the way along its bond.
Point3D VanDerWaalsCentre(const vrtAtom* atom, const Point3D& at, const Point3D& parentAt) {
    if (!atom->IsHydrogen()) return at;
    Point3D along = at - parentAt;
    along *= mm2::kCarbonHydrogenReduction;
    return parentAt + along;
}

// An aromatic ring atom: one in a ring with a delocalised bond.
bool Aromatic(const vrtAtom* atom) {
    if (atom->ringState <= 0 && atom->ringSize <= 0) return false;
    return std::any_of(atom->bonds.begin(), atom->bonds.end(),
                       [](const vrtBond* bond) { return bond->delocalized != 0; });
}

} // namespace
} // namespace centre_angles

void Vrt2DStructureConverter::SettleChainCentres() {
    using namespace centre_angles;
    if (!AtomsInIndexOrder() || !gAngleBendTable) return;
    const std::size_t n = atoms.size();
    const BondSides sides(atoms, bonds);
    const auto bondIndex = [&](const vrtAtom* a, const vrtAtom* b) -> std::ptrdiff_t {
        const vrtBond* bond = a->FindBondTo(b);
        if (!bond) return -1;
        for (std::size_t j = 0; j < bonds.size(); ++j)
            if (bonds[j] == bond) return static_cast<std::ptrdiff_t>(j);
        return -1;
    };
    // The atoms a neighbour y of the centre reaches without it, as marks.
    std::vector<char> inSide(n);
    const auto markSide = [&](const vrtAtom* centre, const vrtAtom* y, std::vector<std::size_t>& members) {
        members.clear();
        const std::ptrdiff_t j = bondIndex(centre, y);
        if (j < 0 || sides.child[static_cast<std::size_t>(j)] == BondSides::kNone) return false;
        const std::size_t top = sides.child[static_cast<std::size_t>(j)];
        const auto iy = static_cast<std::size_t>(y->index);
        const bool below = top == iy;
        for (std::size_t x = 0; x < n; ++x)
            if (sides.component[x] == sides.component[iy] && sides.InSubtree(top, x) == below)
                members.push_back(x);
        return true;
    };
    // The atoms within three bonds of the centre, by the branch they hang on (-1: the centre).
    std::vector<int> branchOf(n, -2);
    std::vector<std::size_t> local;
    std::vector<std::size_t> parentOf(n, 0);
    for (vrtAtom* centre : atoms) {
        if (!centre->atomType || centre->ringState > 0 || centre->ringSize > 0) continue;
        const AtomTypeEntry* type = centre->atomType;
        const bool bentSp3 = type->Geometry == kGeometryBent && type->GetPiBondWeight() < 2;
        const bool pyramidal = type->Geometry == kGeometryTrigonalPyramidal && centre->symbol == "N" &&
                               type->GetPiBondWeight() == 0;
        std::vector<vrtAtom*> around;
        centre->GetNeighbours(around, nullptr);
        if (bentSp3) {
            if (around.size() != 2 || around[0]->IsHydrogen() || around[1]->IsHydrogen()) continue;
        } else if (!pyramidal || around.size() != 3) {
            continue;
        }
        Checkpoint("settling chain centres");
        // The branches that turn, each with its atoms: the smaller side of an oxygen's or sulphur's, all
        // three of a nitrogen's.
        std::vector<std::vector<std::size_t>> moving;
        bool sided = true;
        for (vrtAtom* y : around) {
            moving.emplace_back();
            sided = sided && markSide(centre, y, moving.back());
        }
        if (!sided) continue;
        if (bentSp3) moving.erase(moving.begin() + (moving[0].size() <= moving[1].size() ? 1 : 0));
        // The atoms near the centre, each with the branch it hangs on and its parent on the way there.
        local.clear();
        const auto ic = static_cast<std::size_t>(centre->index);
        branchOf[ic] = -1;
        local.push_back(ic);
        for (std::size_t b = 0; b < around.size(); ++b) {
            const auto iy = static_cast<std::size_t>(around[b]->index);
            branchOf[iy] = static_cast<int>(b);
            parentOf[iy] = ic;
            local.push_back(iy);
        }
        for (std::size_t q = 1; q < local.size(); ++q) {
            const vrtAtom* atom = atoms[local[q]];
            int depth = 1;
            for (std::size_t p = local[q]; parentOf[p] != ic; p = parentOf[p])
                ++depth;
            if (depth >= 3) continue;
            for (const vrtBond* bond : atom->bonds) {
                const auto k = static_cast<std::size_t>(bond->Other(atom)->index);
                if (branchOf[k] != -2) continue;
                branchOf[k] = branchOf[local[q]];
                parentOf[k] = local[q];
                local.push_back(k);
            }
        }
        std::fill(inSide.begin(), inSide.end(), 0);
        for (std::size_t b = 0; b < moving.size(); ++b)
            for (std::size_t x : moving[b])
                inSide[x] = static_cast<char>(b + 1);
        const Point3D c = centre->GetXYZ();
        // Each moving branch's turn: its axis through the centre; the oxygen's or sulphur's branch about the
        // normal of its two bonds, a nitrogen's three about the axis that opens the pyramid.
        std::vector<Point3D> axes;
        // A nitrogen's lone pair, as the force field holds it: a point on the pyramid's axis, away from the
        // three bonds, whose angles to them and van der Waals contacts keep the pyramid from flattening.
        Point3D lonePair;
        const AtomTypeEntry* lonePairType = nullptr;
        if (bentSp3) {
            axes.push_back(Unit(Cross(around[0]->GetXYZ() - c, around[1]->GetXYZ() - c)));
        } else {
            Point3D sum;
            for (const vrtAtom* y : around)
                sum += Unit(y->GetXYZ() - c);
            const Point3D a = Unit(sum);
            for (const vrtAtom* y : around)
                axes.push_back(Unit(Cross(Unit(y->GetXYZ() - c), a)));
            Point3D away = a;
            away *= -kLonePairDistance;
            lonePair = c + away;
            lonePairType = atomTypeTable ? atomTypeTable->FindByName("Lp") : nullptr;
        }
        if (std::any_of(axes.begin(), axes.end(), [](const Point3D& axis) { return axis.Length() < 0.5; }))
            continue;
        // At an ester's oxygen the pairs of atoms three bonds apart count half: the ester's plane holds its
        // alkyl carbon 2.7 A from the carbonyl oxygen, and these hard radii, without the charges and the
        // softer repulsion of the force field the angle is judged by, opened methyl acetate to 116.7 degrees
        // (MMFF94 113.9, now 114.0). Ethers and amines keep the whole weight, which suits them better.
        const bool ester =
            bentSp3 && (EsterCarbonylOf(centre, around[0]) || EsterCarbonylOf(centre, around[1]));
        const double oneFourWeight = ester ? kEsterOneFourWeight : 1.0;
        // The weight of every pair about a two-bonded centre: these hard radii alone, without the softer
        // repulsion of the force field the angles are judged by, opened them 2 to 6 degrees past MMFF94's
        // minimum (diethyl ether 113.7 against 111.7, anisole in its ring's plane 122.7 against 116.8, its
        // methyl then 2.3 A from the ortho hydrogen; 2,6-dimethylanisole across the plane 115.3 against
        // 110.2; thioanisole 107.0 against 103.5). A diaryl ether, whose rings turn from each other, keeps
        // the ether's weight; an anhydride's oxygen the whole weight, since below it the two carbonyl groups
        // come within a contact of each other, which the relaxation of crowded atoms then opens past
        // MMFF94's angle.
        const bool arylEther =
            bentSp3 && centre->symbol == "O" && !ester && Aromatic(around[0]) != Aromatic(around[1]);
        const bool anhydride =
            ester && EsterCarbonylOf(centre, around[0]) && EsterCarbonylOf(centre, around[1]);
        const double pairWeight = !bentSp3 || anhydride   ? 1.0
                                  : centre->symbol == "S" ? kSulphurPairWeight
                                  : ester                 ? kEsterPairWeight
                                  : arylEther             ? kArylEtherPairWeight
                                                          : kEtherPairWeight;
        // The energy with every moving branch turned by t degrees: the bending of the centre's angles and
        // the van der Waals energy of the near atoms of different branches three or more bonds apart.
        std::vector<Point3D> at(n);
        double angleSum = 0.0; // of the centre's angles at the last turn the energy was taken at
        const auto energy = [&](double t) {
            for (std::size_t x : local) {
                const int b = branchOf[x];
                const char side = inSide[x];
                at[x] = atoms[x]->GetXYZ();
                if (side == 0 || b < 0) continue;
                RotateAboutAxis(c, at[x], axes[static_cast<std::size_t>(side - 1)], t / kDegreesInRadian,
                                at[x]);
            }
            double e = 0.0;
            angleSum = 0.0;
            for (std::size_t i = 0; i < around.size(); ++i)
                for (std::size_t k = 0; k < i; ++k) {
                    double theta0 = 0.0, stiffness = 0.0;
                    NaturalAngle(around[i], centre, around[k], theta0, stiffness);
                    const auto ii = static_cast<std::size_t>(around[i]->index);
                    const auto kk = static_cast<std::size_t>(around[k]->index);
                    const double angle = AngleBetweenVectors(at[ii] - c, at[kk] - c) * kDegreesInRadian;
                    angleSum += angle;
                    const double d = angle - theta0;
                    e += BendEnergy(stiffness, d);
                }
            if (lonePairType)
                for (std::size_t i = 0; i < around.size(); ++i) {
                    double theta0 = 0.0, stiffness = 0.0;
                    if (!LonePairAngle(around[i], centre, lonePairType, theta0, stiffness)) continue;
                    const auto ii = static_cast<std::size_t>(around[i]->index);
                    const double d =
                        AngleBetweenVectors(at[ii] - c, lonePair - c) * kDegreesInRadian - theta0;
                    e += BendEnergy(stiffness, d);
                }
            if (lonePairType && lonePairType->VDW > 0.0)
                for (std::size_t i : local) {
                    const AtomTypeEntry* ti = atoms[i]->atomType;
                    if (branchOf[i] < 0 || parentOf[i] == ic || !ti || ti->VDW <= 0.0) continue;
                    const Point3D pi = VanDerWaalsCentre(atoms[i], at[i], at[parentOf[i]]);
                    e += PairEnergy(pi.DistanceTo(lonePair) / (ti->VDW + lonePairType->VDW));
                }
            for (std::size_t p = 0; p < local.size(); ++p)
                for (std::size_t q = 0; q < p; ++q) {
                    const std::size_t i = local[p], k = local[q];
                    if (branchOf[i] < 0 || branchOf[k] < 0 || branchOf[i] == branchOf[k]) continue;
                    if (parentOf[i] == ic && parentOf[k] == ic) continue; // both bonded to the centre
                    if (PolarHydrogenPair(atoms[i], atoms[k])) continue;
                    const AtomTypeEntry* ti = atoms[i]->atomType;
                    const AtomTypeEntry* tk = atoms[k]->atomType;
                    if (!ti || !tk || ti->VDW <= 0.0 || tk->VDW <= 0.0) continue;
                    const Point3D pi = VanDerWaalsCentre(atoms[i], at[i], at[parentOf[i]]);
                    const Point3D pk = VanDerWaalsCentre(atoms[k], at[k], at[parentOf[k]]);
                    const bool oneFour = parentOf[i] == ic || parentOf[k] == ic;
                    e += pairWeight * (oneFour ? oneFourWeight : 1.0) *
                         PairEnergy(pi.DistanceTo(pk) / (ti->VDW + tk->VDW));
                }
            return e;
        };
        const double now = energy(0.0);
        const double sumNow = angleSum;
        double best = now, bestTurn = 0.0;
        const auto trial = [&](double t) {
            const double e = energy(t);
            // No turn flattens a nitrogen past kFlattestPyramid (diethylcyclohexylamine went to 345).
            if (pyramidal && angleSum > kFlattestPyramid && angleSum > sumNow) return;
            if (e < best) {
                best = e;
                bestTurn = t;
            }
        };
        for (int t = -kWidestCentreTurn; t <= kWidestCentreTurn; ++t)
            if (t != 0) trial(t);
        for (const double refine : {0.5, 0.25}) {
            const double middle = bestTurn;
            trial(middle - refine);
            trial(middle + refine);
        }
        for (std::size_t x : local)
            branchOf[x] = -2;
        if (bestTurn == 0.0 || !(best < now)) continue;
        for (std::size_t b = 0; b < moving.size(); ++b)
            for (std::size_t x : moving[b]) {
                Point3D turned;
                RotateAboutAxis(c, atoms[x]->GetXYZ(), axes[b], bestTurn / kDegreesInRadian, turned);
                atoms[x]->SetXYZ(turned);
            }
    }
}

const vrtAtom* Vrt2DStructureConverter::EsterCarbonylOf(const vrtAtom* oxygen, const vrtAtom* acyl) {
    if (!oxygen || !acyl || oxygen->symbol != "O" || acyl->symbol != "C" || oxygen->bonds.size() != 2 ||
        oxygen->ringState > 0 || oxygen->ringSize > 0 || acyl->geometryClass != kGeometryClassTrigonal)
        return nullptr;
    for (const vrtBond* bond : oxygen->bonds)
        if (!bond->IsTrueSingle() || !bond->Other(oxygen)->IsHeavyAtom()) return nullptr;
    for (const vrtBond* bond : acyl->bonds) {
        const vrtAtom* other = bond->Other(acyl);
        if (bond->CoreOrder() == 2 && !bond->delocalized && (other->symbol == "O" || other->symbol == "S"))
            return other;
    }
    return nullptr;
}

namespace centre_angles {
namespace {

// Turns the child's side of bond j (a bond in no ring, q-r) so that the torsion p-q-r-s becomes `target`
// (radians); the side is a run of the walk's preorder, and either turn direction may be the one that
// reaches the target, so the other is taken when the first did not.
void SetTorsion(std::vector<vrtAtom*>& atoms, const BondSides& sides, std::size_t j, const vrtAtom* p,
                const vrtAtom* q, const vrtAtom* r, const vrtAtom* s, double target) {
    const std::size_t top = sides.child[j];
    if (top == BondSides::kNone) return;
    const Point3D origin = q->GetXYZ();
    Point3D axis = r->GetXYZ() - origin;
    if (axis.Length() <= 1e-4) return;
    axis *= 1.0 / axis.Length();
    const double torsion = DihedralAngle(p->GetXYZ(), origin, r->GetXYZ(), s->GetXYZ());
    const double change = target - torsion;
    if (!std::isfinite(torsion) || std::fabs(change) < 1e-3) return;
    const auto turnSide = [&](double angle) {
        for (std::size_t x = sides.first[top]; x < sides.past[top]; ++x) {
            vrtAtom* atom = atoms[sides.order[x]];
            Point3D turned;
            Vrt2DStructureConverter::RotateAboutAxis(origin, atom->GetXYZ(), axis, angle, turned);
            atom->SetXYZ(turned);
        }
    };
    turnSide(change);
    if (std::fabs(DihedralAngle(p->GetXYZ(), origin, r->GetXYZ(), s->GetXYZ()) - target) > 1e-3)
        turnSide(-2.0 * change);
}

bool BearsHydrogen(const vrtAtom* atom) {
    return std::any_of(atom->bonds.begin(), atom->bonds.end(),
                       [&](const vrtBond* bond) { return bond->Other(atom)->IsHydrogen(); });
}

std::ptrdiff_t BondIndex(const std::vector<vrtBond*>& bonds, const vrtBond* bond) {
    const auto at = std::find(bonds.begin(), bonds.end(), bond);
    return at == bonds.end() ? -1 : at - bonds.begin();
}

} // namespace
} // namespace centre_angles

void Vrt2DStructureConverter::PlaneEsters() {
    using namespace centre_angles;
    if (!AtomsInIndexOrder()) return;
    std::vector<std::size_t> esters;
    for (std::size_t j = 0; j < bonds.size(); ++j) {
        const vrtBond* bond = bonds[j];
        if (EsterCarbonylOf(bond->atom1, bond->atom2) || EsterCarbonylOf(bond->atom2, bond->atom1))
            esters.push_back(j);
    }
    if (esters.empty()) return;
    const BondSides sides(atoms, bonds);
    for (std::size_t j : esters) {
        Checkpoint("planing esters");
        const vrtBond* bond = bonds[j];
        const bool oxygenFirst = EsterCarbonylOf(bond->atom1, bond->atom2) != nullptr;
        const vrtAtom* oxygen = oxygenFirst ? bond->atom1 : bond->atom2;
        const vrtAtom* acyl = oxygenFirst ? bond->atom2 : bond->atom1;
        const vrtAtom* alkyl = oxygen->bonds[0]->Other(oxygen) == acyl ? oxygen->bonds[1]->Other(oxygen)
                                                                       : oxygen->bonds[0]->Other(oxygen);
        SetTorsion(atoms, sides, j, alkyl, oxygen, acyl, EsterCarbonylOf(oxygen, acyl), 0.0);
    }
}

const vrtAtom* Vrt2DStructureConverter::ArylEtherAlkylOf(const vrtAtom* centre, const vrtAtom* aryl) {
    using namespace centre_angles;
    if (!centre || !aryl || (centre->symbol != "O" && centre->symbol != "S") || centre->bonds.size() != 2 ||
        centre->ringState > 0 || centre->ringSize > 0 || !Aromatic(aryl))
        return nullptr;
    const vrtBond* toAryl = centre->FindBondTo(aryl);
    if (!toAryl || !toAryl->IsTrueSingle()) return nullptr;
    const vrtBond* other = centre->bonds[0] == toAryl ? centre->bonds[1] : centre->bonds[0];
    const vrtAtom* alkyl = other->Other(centre);
    if (!other->IsTrueSingle() || !alkyl->IsHeavyAtom() || Aromatic(alkyl) || EsterCarbonylOf(centre, alkyl))
        return nullptr;
    for (const vrtBond* ring : aryl->bonds)
        if (ring->delocalized && BearsHydrogen(ring->Other(aryl))) return alkyl;
    return nullptr;
}

void Vrt2DStructureConverter::PlaneArylEthers() {
    using namespace centre_angles;
    if (!AtomsInIndexOrder()) return;
    std::vector<std::size_t> ethers;
    for (std::size_t j = 0; j < bonds.size(); ++j)
        if (ArylEtherAlkylOf(bonds[j]->atom1, bonds[j]->atom2) ||
            ArylEtherAlkylOf(bonds[j]->atom2, bonds[j]->atom1))
            ethers.push_back(j);
    if (ethers.empty()) return;
    const BondSides sides(atoms, bonds);
    for (std::size_t j : ethers) {
        Checkpoint("planing aryl ethers");
        const bool centreFirst = ArylEtherAlkylOf(bonds[j]->atom1, bonds[j]->atom2) != nullptr;
        const vrtAtom* centre = centreFirst ? bonds[j]->atom1 : bonds[j]->atom2;
        const vrtAtom* aryl = bonds[j]->Other(centre);
        const vrtAtom* alkyl = ArylEtherAlkylOf(centre, aryl);
        // Of the ortho carbons with a hydrogen, the one the alkyl group lies nearer now.
        const vrtAtom* ortho = nullptr;
        double nearest = 0.0;
        for (const vrtBond* ring : aryl->bonds) {
            const vrtAtom* next = ring->Other(aryl);
            if (!ring->delocalized || !BearsHydrogen(next)) continue;
            const double t =
                std::fabs(DihedralAngle(alkyl->GetXYZ(), centre->GetXYZ(), aryl->GetXYZ(), next->GetXYZ()));
            if (!ortho || t < nearest) {
                ortho = next;
                nearest = t;
            }
        }
        if (ortho)
            SetTorsion(atoms, sides, j, alkyl, centre, aryl, ortho,
                       centre->symbol == "S" ? kArylSulphideTorsion : 0.0);
    }
}

void Vrt2DStructureConverter::TwistDisulphides() {
    using namespace centre_angles;
    if (!AtomsInIndexOrder()) return;
    // A sulphur in no ring with two single bonds to heavy atoms: its neighbour other than `partner`.
    const auto outer = [](const vrtAtom* sulphur, const vrtAtom* partner) -> const vrtAtom* {
        if (sulphur->symbol != "S" || sulphur->bonds.size() != 2 || sulphur->ringState > 0 ||
            sulphur->ringSize > 0)
            return nullptr;
        const vrtAtom* other = nullptr;
        for (const vrtBond* bond : sulphur->bonds) {
            if (!bond->IsTrueSingle()) return nullptr;
            if (bond->Other(sulphur) != partner) other = bond->Other(sulphur);
        }
        return other && other->IsHeavyAtom() ? other : nullptr;
    };
    std::vector<std::size_t> links;
    for (std::size_t j = 0; j < bonds.size(); ++j)
        if (outer(bonds[j]->atom1, bonds[j]->atom2) && outer(bonds[j]->atom2, bonds[j]->atom1))
            links.push_back(j);
    if (links.empty()) return;
    const BondSides sides(atoms, bonds);
    for (std::size_t j : links) {
        Checkpoint("twisting disulphides");
        const vrtAtom *s1 = bonds[j]->atom1, *s2 = bonds[j]->atom2;
        const vrtAtom *c1 = outer(s1, s2), *c2 = outer(s2, s1);
        const double torsion = DihedralAngle(c1->GetXYZ(), s1->GetXYZ(), s2->GetXYZ(), c2->GetXYZ());
        SetTorsion(atoms, sides, j, c1, s1, s2, c2, torsion < 0.0 ? -kGaucheDisulphide : kGaucheDisulphide);
        // An aryl ring on either sulphur stands across the C-S-S plane (diphenyl disulphide's S-S-C-C 80
        // to 100 degrees): in the plane its ortho hydrogen pressed on the other sulphur.
        for (const auto& [sulphur, other, ring] : {std::tuple(s1, s2, c1), std::tuple(s2, s1, c2)}) {
            if (!Aromatic(ring)) continue;
            const vrtAtom* ortho = nullptr;
            for (const vrtBond* bond : ring->bonds)
                if (bond->delocalized && !ortho) ortho = bond->Other(ring);
            const std::ptrdiff_t k = BondIndex(bonds, sulphur->FindBondTo(ring));
            if (!ortho || k < 0) continue;
            const double across =
                DihedralAngle(other->GetXYZ(), sulphur->GetXYZ(), ring->GetXYZ(), ortho->GetXYZ());
            SetTorsion(atoms, sides, static_cast<std::size_t>(k), other, sulphur, ring, ortho,
                       across < 0.0 ? -kAcrossRing : kAcrossRing);
        }
    }
}
