/*
 * Places and finishes the atoms that a label expands into. BuildNewAtoms drives it: it marks the
 * new atoms as selected, records the positions of the whole model, runs the placement, relieves
 * crowding first by turning single bonds and then by widening sp3 centres, and last removes the
 * replaced atoms. AssignLabelValues gives an atom its distance, angle and third value relative to
 * its reference atoms, preferring recorded geometry, then values stored with the substructure,
 * then standard ones. The steps share the recorded positions, the selection marks and the building
 * marks, so their order matters.
 */
#include "model/building/LabelExpansionContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/building/BuiltAtomDihedrals.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/building/SubstructureWrapper.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/PointGeometry.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/Compound.h"
#include "model/standins/SubstructureModel.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/MM2Terms.h"
#include "parameters/ParameterSet.h"

namespace {

// Gives the source atom where there is one and otherwise the atom itself. Null comes back as null,
// which the Recorded functions answer with their unset value.
const Atom* Root(const Atom* atom) {
    return atom && atom->sourceAtom ? atom->sourceAtom : atom;
}

// True for an atom tied to its substructure directly. An atom with a source atom can take its
// geometry from that atom's recorded place instead, so AssignLabelValues treats the two
// differently.
bool FromSubstructureWithoutOrigin(const Atom* atom) {
    return HasLabelLink(atom) && !atom->sourceAtom;
}

// The stored internal-coordinate records of the substructure an atom came from, and the atom's position
// in it.
const std::vector<AttachmentCoordinates>* RecordsOf(const Atom* atom) {
    // The atom must not be null. The result is null when its substructure has no model behind it,
    // and callers test for that before reading records.
    ISubstructureModel* model = SubstructureWrapper::ModelOf(atom->GetSubstructure());
    return model ? &model->GetAttachmentCoordinates() : nullptr;
}

// Compares substructure links by identity, so two occurrences with separate wrappers do not match.
// The HasLabelLink test keeps two atoms with null or released links from counting as partners.
bool ShareWrapper(const Atom* a, const Atom* b) {
    return a && b && HasLabelLink(a) && a->GetSubstructure() == b->GetSubstructure();
}

// The record of the kind whose positions are (first, second, third, fourth); -2 matches any position.
const AttachmentCoordinates* FindRecord(const Atom* owner, std::uint8_t kind, int first, int second,
                                        int third, int fourth) {
    // The first fitting record wins. Only -2 is a wildcard; -1 has to be stored as -1, and the
    // callers pass it in the place of the atom outside the substructure.
    const auto* records = RecordsOf(owner);
    if (!records) return nullptr;
    auto fits = [](int want, int have) { return want == -2 || want == have; };
    for (const AttachmentCoordinates& r : *records)
        if (r.angleType == kind && fits(first, r.attachedAtom) && fits(second, r.angleAtom) &&
            fits(third, r.thirdAtom) && fits(fourth, r.otherAtom))
            return &r;
    return nullptr;
}

// The position is the number by which the stored records name this atom, so it means something
// only together with the atom's own substructure.
int PositionIn(const Atom* atom) {
    return atom->secondCode;
}

} // namespace

// Turns an index into a key that falls as the index rises, with neighbouring indexes 8192 apart.
// Index 0 gives 65535 * 8192 = 536862720, which fits in 32 bits, and index 65535 gives 0. Indexes
// outside 0 to 65535 are clamped, so they share the key of the nearer end.
std::uint32_t LabelOrderKey(std::int32_t index) {
    const std::int32_t held = std::clamp<std::int32_t>(index, 0, 65535);
    return static_cast<std::uint32_t>(65535 - held) * 8192u;
}

// The autoRectify option is read once here; a later change to the model's building options does
// not reach this context.
LabelExpansionContext::LabelExpansionContext(ConnectionTable& model)
    : InternalCoordinateBuilder(model), m_mode(model.GetBuildingOptions().autoRectify) {}

// Splits attachTo at its first atom without bonds. The entries before it stay as attachment atoms;
// that atom and the ones after it are marked and moved to `replaced`, even those that have bonds.
// With {5, 9, 12, 7} and 12 unbonded, attachTo becomes {5, 9} and 12 and 7 are appended to
// `replaced`. Indexes that find no atom are dropped from both lists.
void LabelExpansionContext::MarkReplacedAtoms(std::vector<std::int32_t>& replaced,
                                              std::vector<std::int32_t>& attachTo) {
    ConnectionTable& model = Model();
    std::vector<std::int32_t> kept;
    std::size_t position = 0;
    for (; position < attachTo.size(); ++position) {
        const Atom* atom = model.FindAtomAt(attachTo[position]);
        if (!atom) continue;
        if (atom->GetNumBonds() == 0) break;
        kept.push_back(attachTo[position]);
    }
    // Carries on from the position where the first loop broke off, so the unbonded atom itself is
    // the first to be marked. When the first loop ran to its end, nothing is marked.
    for (; position < attachTo.size(); ++position) {
        Atom* atom = model.FindAtomAt(attachTo[position]);
        if (!atom) continue;
        atom->buildingMark = 1;
        replaced.push_back(attachTo[position]);
    }
    attachTo.swap(kept);
}

// Gives numbers to new atoms whose serial number is still negative, heavy atoms first, then
// hydrogens, then Du, then Lp, each taking the lowest free number from `start` on. With 1, 2 and 4
// taken and new atoms C, H, C, the carbons get 3 and 5 and the hydrogen gets 6.
void LabelExpansionContext::RenumberNewAtoms(std::int32_t firstNew, std::int32_t start) {
    ConnectionTable& model = Model();
    std::vector<bool> taken;
    auto take = [&](std::int32_t n) {
        // A negative number means unnumbered. It must be dropped here, because the cast to size_t
        // below would turn it into a huge index.
        if (n < 0) return;
        if (taken.size() <= static_cast<std::size_t>(n)) taken.resize(static_cast<std::size_t>(n) + 1);
        taken[static_cast<std::size_t>(n)] = true;
    };
    // Atoms carrying the building mark are left out, so the numbers of atoms about to be replaced
    // can be used again.
    for (const Atom* atom : model.GetAtoms())
        if (atom->IsBuildMarkClear()) take(atom->GetSerialNumber());
    auto classOf = [](const Atom* atom) {
        const std::string& s = atom->GetSymbol();
        return s == "H" || s == "D" ? 1 : s == "Du" ? 2 : s == "Lp" ? 3 : 0;
    };
    // `next` is kept across the four passes and only rises, so numbers given in one pass are not
    // tried again in the next.
    std::int32_t next = std::max(start, 1);
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t i = std::max(firstNew, 0); i < model.GetNumAtoms(); ++i) {
            Atom* atom = model.GetAtom(i);
            if (atom->GetSerialNumber() >= 0 || classOf(atom) != pass) continue;
            while (static_cast<std::size_t>(next) < taken.size() && taken[static_cast<std::size_t>(next)])
                ++next;
            atom->SetSerialNumber(next);
            take(next);
        }
}

// Entry i of the names belongs to the atom at firstNew + i, so the new atoms must still stand in
// the compound's order. Empty names and names past the end of the atom list are skipped, and a
// name that yields no entry leaves its atom's type alone. Without names or without a type table
// this returns 0 and changes nothing.
ErrCode LabelExpansionContext::ApplyStoredAtomTypes(const ICompound& compound, std::int32_t firstNew) {
    ConnectionTable& model = Model();
    if (!compound.HasAtomTypeNames() || !gBuildingAtomTypeTable) return 0;
    std::vector<std::string> names;
    if (ErrCode err = compound.GetAtomTypeNames(names)) return err;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The sum is formed in 64 bits so that a long list cannot overflow the index before it is
        // compared with the atom count.
        const std::int64_t at = firstNew + static_cast<std::int64_t>(i);
        if (at >= model.GetNumAtoms() || names[i].empty()) continue;
        const AtomTypeEntry* type =
            LookupOrReport([&] { return gBuildingAtomTypeTable->FindByName(names[i]); },
                           static_cast<const AtomTypeEntry*>(nullptr));
        if (type) model.SetAtomTypeAndApply(model.GetAtom(static_cast<std::int32_t>(at)), type);
    }
    // The new types change what the flags are derived from, so they are marked stale before the
    // update is asked for.
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    return 0;
}

// Runs the steps after the new atoms have been added at index firstNew and above. Removal of the
// replaced atoms has to come after the placement and the relief of crowding, because it moves
// atoms to other indexes and `firstNew` would then no longer separate old from new. An error from
// the selection hook ends the work before any atom is placed.
ErrCode LabelExpansionContext::BuildNewAtoms(std::int32_t firstNew, std::int32_t start, bool remove,
                                             bool keepStructure, bool needsPlacing, bool onlyWhenAttached,
                                             bool labelOrder) {
    ConnectionTable& model = Model();
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    if (hierarchy) hierarchy->UpdateFragments();
    // From here on the selection marks mean "new atom". OpenCrowdedCentres reads them to tell
    // label atoms from host atoms, so they must not be cleared before it has run.
    model.ClearSelectionMarks();
    for (std::int32_t i = std::max(firstNew, 0); i < model.GetNumAtoms(); ++i)
        model.GetAtom(i)->selectedMark = 1;
    // A bond from a new atom to a host atom stays unmarked, since both of its ends must be new.
    for (Bond* bond : model.GetBonds())
        if (bond->GetAtom1()->selectedMark && bond->GetAtom2()->selectedMark) bond->selectedMark = 1;
    if (!keepStructure)
        if (ErrCode err = model.ClearSelectionHook()) return err;
    if (needsPlacing) {
        // The positions must be recorded before the placement, which overwrites the coordinates
        // that the recorded distances, angles and dihedrals are taken from.
        RecordAtomPositions();
        PlaceExpandedAtoms(start, onlyWhenAttached, labelOrder);
        RelieveCrowding(std::max(firstNew, 0));
        // Runs after the turns about bonds, so a centre is widened only for the strain those turns
        // could not take away.
        OpenCrowdedCentres();
    }
    RemoveMarkedAtoms(model, remove);
    if (!keepStructure) {
        if (hierarchy) hierarchy->UpdateFragments();
        CalcSortBuilder sorter(model, m_mode);
        sorter.RebuildFragmentStarts();
    }
    if (hierarchy) hierarchy->UpdateBondParents();
    return 0;
}

// --- crowding left by the placement ---

namespace {

// Closest approach, without strain, of two atoms three or more bonds apart.
double ContactLimit(const Atom* a, const Atom* b) {
    // The sweep in CrowdedPairs uses the largest of these values, 2.6, as its cut-off; a larger
    // limit here needs the same change there, or close pairs would be missed.
    const int hydrogens = (a->IsHydrogen() ? 1 : 0) + (b->IsHydrogen() ? 1 : 0);
    return hydrogens == 2 ? 1.8 : hydrogens == 1 ? 2.1 : 2.6;
}

// True for atoms one or two bonds apart. Their distance is set by bond lengths and angles, so it
// is not counted as crowding.
bool BondedOrGeminal(const Atom* a, const Atom* b) {
    if (FindBondBetween(a, b)) return true;
    for (int i = 0; i < a->GetNumBonds(); ++i) {
        const Bond* bond = a->GetBond(i);
        if (bond->IsRealBond() && FindBondBetween(bond->GetOtherAtom(a), b)) return true;
    }
    return false;
}

// The real atoms that stay in the model.
std::vector<Atom*> StayingAtoms(ConnectionTable& model) {
    std::vector<Atom*> out;
    for (Atom* atom : model.GetAtoms())
        if (atom->IsBuildMarkClear() && atom->IsRealAtom()) out.push_back(atom);
    return out;
}

// Pairs closer than their contact limit with at least one new atom (index from `firstNew`), found by a sweep
// along x.
std::vector<std::pair<Atom*, Atom*>> CrowdedPairs(std::vector<Atom*> atoms, std::int32_t firstNew) {
    // After sorting, the inner loop can stop at the first atom 2.6 or more further along x, since
    // the atoms behind it are at least as far away. The list is a copy, so the caller's order is
    // kept.
    std::sort(atoms.begin(), atoms.end(),
              [](const Atom* p, const Atom* q) { return p->GetXYZ().x < q->GetXYZ().x; });
    std::vector<std::pair<Atom*, Atom*>> out;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t k = i + 1; k < atoms.size() && atoms[k]->GetXYZ().x - atoms[i]->GetXYZ().x < 2.6;
             ++k) {
            Atom *a = atoms[i], *b = atoms[k];
            // Two host atoms are passed over: their closeness was there before the label and is
            // not to be changed.
            if (a->GetIndex() < firstNew && b->GetIndex() < firstNew) continue;
            const double limit = ContactLimit(a, b);
            if (a->GetXYZ().SquaredDistanceTo(b->GetXYZ()) < limit * limit && !BondedOrGeminal(a, b))
                out.emplace_back(a, b);
        }
    return out;
}

// The bonds of the shortest path from A to B, when it has at most `most` bonds.
std::vector<Bond*> PathBonds(Atom* a, Atom* b, int most) {
    // Searches outward layer by layer, and `via` holds the bond by which each atom was first
    // reached. The start has a null entry, which both marks it as seen and ends the walk back.
    std::map<Atom*, Bond*> via{{a, nullptr}};
    std::vector<Atom*> layer{a};
    for (int step = 0; step < most && !via.count(b) && !layer.empty(); ++step) {
        std::vector<Atom*> next;
        for (Atom* atom : layer)
            for (int i = 0; i < atom->GetNumBonds(); ++i) {
                Bond* bond = atom->GetBond(i);
                Atom* other = bond->IsRealBond() ? bond->GetOtherAtom(atom) : nullptr;
                if (!other || via.count(other)) continue;
                via.emplace(other, bond);
                next.push_back(other);
            }
        layer.swap(next);
    }
    std::vector<Bond*> out;
    if (!via.count(b)) return out;
    // Walks back from b, so the bonds come out in order from b to a. The result is empty when a
    // and b are the same atom or when b was not reached within `most` bonds.
    for (Atom* at = b; via[at]; at = via[at]->GetOtherAtom(at))
        out.push_back(via[at]);
    return out;
}

// The atoms reached from `from` without crossing to `across`; empty when the bond between them is in a ring
// or the side grows past `most` atoms.
std::vector<Atom*> SideOf(Atom* from, Atom* across, std::size_t most) {
    // `side` is result and work list in one and grows while it is read, which is why the loop goes
    // by index.
    std::vector<Atom*> side{from};
    std::set<Atom*> seen{from, across};
    for (std::size_t i = 0; i < side.size(); ++i)
        for (int k = 0; k < side[i]->GetNumBonds(); ++k) {
            const Bond* bond = side[i]->GetBond(k);
            Atom* other = bond->IsRealBond() ? bond->GetOtherAtom(side[i]) : nullptr;
            if (!other) continue;
            // Reaching `across` from an atom other than `from` means a second way round, so the
            // bond is in a ring and neither side can turn alone.
            if (other == across && side[i] != from) return {};
            if (!seen.insert(other).second) continue;
            side.push_back(other);
            if (side.size() > most) return {};
        }
    return side;
}

// Adds the squares of the overlaps, with `at[i]` as the trial position of `moving[i]`; the atoms
// themselves are not moved. Two heavy atoms 2.2 apart have a limit of 2.6 and a gap of 0.4, and
// add 0.16. Squaring makes one deep overlap cost more than several slight ones.
double CrowdingOf(const std::vector<Atom*>& moving, const std::vector<Point3D>& at,
                  const std::vector<Atom*>& others) {
    double sum = 0.0;
    for (std::size_t i = 0; i < moving.size(); ++i)
        for (const Atom* other : others) {
            const double limit = ContactLimit(moving[i], other);
            const double squared = at[i].SquaredDistanceTo(other->GetXYZ());
            if (squared >= limit * limit || BondedOrGeminal(moving[i], other)) continue;
            const double gap = limit - std::sqrt(squared);
            sum += gap * gap;
        }
    return sum;
}

// The point turned by `radians` about the line through `origin` along the unit `axis` (right-handed).
Point3D TurnedAbout(const Point3D& origin, const Point3D& axis, double radians, const Point3D& point) {
    // Rodrigues' formula: v cos + (axis x v) sin + axis (axis . v)(1 - cos). It keeps lengths only
    // when the axis has unit length, so callers normalise it first.
    const double c = std::cos(radians), s = std::sin(radians);
    const Point3D v = point - origin;
    Point3D r = v;
    r *= c;
    Point3D cross = Cross(axis, v);
    cross *= s;
    Point3D along = axis;
    along *= axis.Dot(v) * (1.0 - c);
    return origin + r + cross + along;
}

// Turns the side of `bond` that holds no host atom about the bond to the least crowded of 36 rotations;
// returns whether it moved.
bool RelieveAbout(Bond* bond, std::int32_t firstNew, const std::vector<Atom*>& staying) {
    constexpr std::size_t kMostMoving = 200;
    Atom *a = bond->GetAtom1(), *b = bond->GetAtom2();
    // When one end has no other bond, it lies on the axis alone, and a turn would change no
    // distance within the molecule.
    if (a->GetNumBonds() < 2 || b->GetNumBonds() < 2) return false;
    auto allNew = [firstNew](const std::vector<Atom*>& side) {
        return !side.empty() && std::all_of(side.begin(), side.end(), [firstNew](const Atom* atom) {
            return atom->GetIndex() >= firstNew;
        });
    };
    // The side at b is tried first, then the side at a. SideOf gives an empty list for a ring bond
    // or more than 200 atoms, and allNew refuses an empty list. The swap makes b the end that
    // turns in either case, which the axis and origin below rely on.
    std::vector<Atom*> moving = SideOf(b, a, kMostMoving);
    if (!allNew(moving)) {
        moving = SideOf(a, b, kMostMoving);
        std::swap(a, b);
        if (!allNew(moving)) return false;
    }
    // Distances inside the turning side stay the same, so crowding is weighed only against the
    // other atoms that stay.
    const std::set<const Atom*> inMoving(moving.begin(), moving.end());
    std::vector<Atom*> others;
    for (Atom* atom : staying)
        if (!inMoving.count(atom)) others.push_back(atom);
    Point3D axis = b->GetXYZ() - a->GetXYZ();
    // Ends that practically coincide give no direction to turn about.
    if (axis.Normalize() < 1e-6) return false;
    const Point3D origin = b->GetXYZ();
    auto rotated = [&](double radians) {
        std::vector<Point3D> out;
        for (const Atom* atom : moving)
            out.push_back(TurnedAbout(origin, axis, radians, atom->GetXYZ()));
        return out;
    };
    std::vector<Point3D> best = rotated(0.0);
    const double before = CrowdingOf(moving, best, others);
    double least = before;
    // Tries 10 to 350 degrees in steps of 10, each from the unmoved coordinates, so no rounding
    // builds up. The small margin means that equal crowding keeps the earlier position and does
    // not count as a move.
    for (int step = 1; step < 36; ++step) {
        std::vector<Point3D> trial = rotated(step * 10.0 / kDegreesPerRadian);
        const double crowding = CrowdingOf(moving, trial, others);
        if (crowding < least - 1e-9) {
            least = crowding;
            best.swap(trial);
        }
    }
    if (least >= before - 1e-9) return false;
    for (std::size_t i = 0; i < moving.size(); ++i)
        moving[i]->SetXYZ(best[i]);
    return true;
}

} // namespace

// Works through the single bonds on the paths of up to six bonds between crowded atoms. A turn can
// bring other atoms together, so the pairs are looked for again, in at most three passes, until a
// pass moves nothing. A crowded pair without such a path offers no bond to turn.
void LabelExpansionContext::RelieveCrowding(std::int32_t firstNew) {
    ConnectionTable& model = Model();
    const std::vector<Atom*> staying = StayingAtoms(model);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Bond*> candidates;
        for (const auto& [p, q] : CrowdedPairs(staying, firstNew))
            for (Bond* bond : PathBonds(p, q, 6))
                if (bond->GetBondType() == kBondSingle &&
                    std::find(candidates.begin(), candidates.end(), bond) == candidates.end())
                    candidates.push_back(bond);
        bool moved = false;
        // The call stands before `|| moved` on purpose: the other way round, the first success
        // would keep the remaining bonds from being tried.
        for (Bond* bond : candidates)
            moved = RelieveAbout(bond, firstNew, staying) || moved;
        if (!moved) return;
    }
}

// --- crowded sp3 carbons ---

namespace {

// The widest opening tried, degrees, in steps of one, then two refinements about the best: up to 117.5
// degrees (MMFF94 opens a CH2 between a mesityl and a phenyl ring to 115.8).
constexpr int kWidestOpening = 8;
// The farthest pairs weighed, in bonds from the centre's neighbours on both sides added up: pairs up to five
// bonds apart. Farther ones part by the turns of the branches, which the opening does not see.
constexpr int kFarthestPair = 2;
// The set's stiffness of a C-C-C and of an H-C-H angle (mdyn A/rad^2), held at the tetrahedral angle.
constexpr double kHeavyAngleStiffness = 0.45;
constexpr double kHydrogenAngleStiffness = 0.32;
// The set's C-H bond and hydrogen radius, for hydrogens not yet added.
constexpr double kCarbonHydrogenBond = 1.113;
constexpr double kHydrogenRadius = 1.5;

// Reads the selection marks set in BuildNewAtoms. An empty side, which SideOf gives for a ring or
// for too many atoms, does not count as new.
bool AllNew(const std::vector<Atom*>& side) {
    return !side.empty() &&
           std::all_of(side.begin(), side.end(), [](const Atom* atom) { return atom->selectedMark; });
}

// An atom near a centre: the one it was reached from and its bonds from the centre's neighbour it hangs on.
struct NearAtom {
    Atom* atom;
    Atom* parent;
    int depth;
};

// The atoms within `depth` bonds of `first`, a neighbour of the centre, on the side away from it.
std::vector<NearAtom> NearAtoms(Atom* first, Atom* centre, int depth) {
    // Two properties of this list are relied on by OpenCrowdedCentres: entry 0 is the centre's
    // neighbour itself, and each atom's parent stands before it.
    std::vector<NearAtom> out{{first, centre, 0}};
    std::set<const Atom*> seen{first, centre};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].depth >= depth) continue;
        Atom* atom = out[i].atom;
        for (int k = 0; k < atom->GetNumBonds(); ++k) {
            const Bond* bond = atom->GetBond(k);
            Atom* other = bond->IsRealBond() ? bond->GetOtherAtom(atom) : nullptr;
            if (!other || !seen.insert(other).second) continue;
            out.push_back({other, atom, out[i].depth + 1});
        }
    }
    return out;
}

// A radius of 0 stands for an atom without a type; the energy sum leaves such atoms out.
double TypeRadius(const Atom* atom) {
    const AtomTypeEntry* type = atom->GetAtomType();
    return type ? type->VDW : 0.0;
}

} // namespace

// Widens the angle between the two heavy neighbours of new sp3 carbons where that lowers the
// energy. One whole side is turned about the centre, in the plane of the two heavy bonds, and the
// centre's hydrogens are set anew to match. The energy weighs the strain of the two angles against
// the contacts of the near atoms.
void LabelExpansionContext::OpenCrowdedCentres() {
    constexpr std::size_t kMostMoving = 200;
    constexpr double kTetrahedral = 109.5;
    ConnectionTable& model = Model();
    for (Atom* centre : model.GetAtoms()) {
        if (!centre->selectedMark || !centre->IsCarbon() ||
            centre->GetTypeGeometry() != kGeometryTetrahedral || !centre->IsBuildMarkClear())
            continue;
        std::vector<Atom*> heavy, hydrogens;
        bool plain = true;
        for (int k = 0; k < centre->GetNumBonds(); ++k) {
            const Bond* bond = centre->GetBond(k);
            Atom* other = bond->GetOtherAtom(centre);
            if (!bond->IsRealBond() || !other) {
                plain = false;
                continue;
            }
            (other->IsHydrogen() ? hydrogens : heavy).push_back(other);
        }
        // Hydrogens the filling of open valences adds afterwards stand in where they will go.
        const bool filledLater = hydrogens.empty() && centre->GetTypeLigandCount() == 4;
        if (!plain || heavy.size() != 2 || (hydrogens.size() != 2 && !filledLater)) continue;
        // The side that turns holds only the label's atoms (the smaller one when both do); a ring through the
        // centre leaves it alone.
        std::vector<Atom*> sides[2] = {SideOf(heavy[0], centre, kMostMoving),
                                       SideOf(heavy[1], centre, kMostMoving)};
        if (sides[0].empty() || sides[1].empty()) continue;
        const bool fresh[2] = {AllNew(sides[0]), AllNew(sides[1])};
        if (!fresh[0] && !fresh[1]) continue;
        // With both sides new the smaller one turns, and equal sizes choose side 0. Otherwise the
        // new side turns and the host stays where it is.
        const std::size_t m =
            fresh[0] && fresh[1] ? (sides[0].size() <= sides[1].size() ? 0 : 1) : (fresh[0] ? 0 : 1);
        Atom* moved = heavy[m];
        Atom* kept = heavy[1 - m];
        const Point3D c = centre->GetXYZ();
        Point3D fixedBond = kept->GetXYZ() - c, movedBond = moved->GetXYZ() - c;
        // Taken as fixed x moved, so that a positive turn of the moved bond opens the angle: with
        // fixed along x and moved along y the axis is z, and y turns towards -x. In line or
        // coinciding bonds give no axis, and the centre is left alone.
        Point3D axis = Cross(fixedBond, movedBond);
        if (axis.Normalize() < 1e-6 || fixedBond.Normalize() < 1e-6 || movedBond.Normalize() < 1e-6) continue;
        // The near atoms of the two sides and the centre's hydrogens, which stand at the tetrahedral angle
        // to both heavy atoms as the build put them, between them on the far side.
        const std::vector<NearAtom> near[2] = {NearAtoms(moved, centre, kFarthestPair),
                                               NearAtoms(kept, centre, kFarthestPair)};
        // The defaults serve hydrogens not yet added, one on either side of the plane. Hydrogens
        // that exist keep their own bond length and their own side, so a new placing does not
        // exchange them.
        double lengths[2] = {kCarbonHydrogenBond, kCarbonHydrogenBond}, sideOf[2] = {1.0, -1.0};
        for (std::size_t h = 0; h < hydrogens.size(); ++h) {
            const Point3D v = hydrogens[h]->GetXYZ() - c;
            lengths[h] = v.Length();
            sideOf[h] = v.Dot(axis) >= 0.0 ? 1.0 : -1.0;
        }
        // Work space shared by the two functions below: `place` fills it, and `energy` reads what
        // the last call left.
        std::vector<Point3D> movedAt(near[0].size());
        Point3D hydrogenAt[2];
        // Computes the near atoms and hydrogens for a turn of t degrees without touching the
        // model, and returns the resulting heavy angle in degrees.
        const auto place = [&](double t) {
            const double radians = t / kDegreesPerRadian;
            for (std::size_t k = 0; k < near[0].size(); ++k)
                movedAt[k] = TurnedAbout(c, axis, radians, near[0][k].atom->GetXYZ());
            Point3D u = movedAt[0] - c;
            u.Normalize();
            Point3D bisector = fixedBond + u;
            // `half` is the cosine of half the heavy angle. It falls to 0 when the two bonds point
            // in opposite directions and there is no bisector.
            const double half = bisector.Normalize() > 1e-6 ? fixedBond.Dot(bisector) : 0.0;
            Point3D normal = Cross(fixedBond, u);
            normal.Normalize();
            // Solves for the hydrogen direction that makes 109.5 degrees with both heavy bonds. At
            // a heavy angle of 117.5, half is 0.519 and cosHalf 0.334 / 0.519 = 0.643, so each
            // hydrogen stands 50 degrees from the reversed bisector and H-C-H closes to about 100.
            // The cap at 1 keeps the square root real for very wide angles.
            const double cosHalf =
                half > 1e-6 ? std::min(1.0, -std::cos(kTetrahedral / kDegreesPerRadian) / half) : 1.0;
            const double sinHalf = std::sqrt(std::max(0.0, 1.0 - cosHalf * cosHalf));
            for (int h = 0; h < 2; ++h) {
                Point3D d = bisector;
                d *= -cosHalf;
                Point3D across = normal;
                across *= sideOf[h] * sinHalf;
                d = d + across;
                d *= lengths[h];
                hydrogenAt[h] = c + d;
            }
            return AngleBetweenVectors(fixedBond, u) * kDegreesPerRadian;
        };
        // MM2 puts the contact centre of a hydrogen a little inwards along its bond, so the point
        // is drawn towards the parent; other atoms are used where they stand.
        const auto reduced = [](const Atom* atom, const Point3D& at, const Point3D& parentAt) {
            if (!atom->IsHydrogen()) return at;
            Point3D along = at - parentAt;
            along *= mm2::kCarbonHydrogenReduction;
            return parentAt + along;
        };
        const auto energy = [&](double t) {
            const double heavyAngle = place(t);
            const double hydrogenAngle =
                AngleBetweenVectors(hydrogenAt[0] - c, hydrogenAt[1] - c) * kDegreesPerRadian;
            double e = mm2::BendEnergy(kHeavyAngleStiffness, heavyAngle - kTetrahedral) +
                       mm2::BendEnergy(kHydrogenAngleStiffness, hydrogenAngle - kTetrahedral);
            // The pairs the opening moves apart or together, three to kFarthestPair + 3 bonds apart: the
            // moving side's near atoms against the kept side's and the centre's hydrogens (null, and as
            // near the centre as its neighbours).
            struct Other {
                const Atom* atom;
                Point3D at;
                int depth;
            };
            std::vector<Other> others;
            for (const NearAtom& near1 : near[1])
                others.push_back({near1.atom,
                                  reduced(near1.atom, near1.atom->GetXYZ(), near1.parent->GetXYZ()),
                                  near1.depth});
            for (int h = 0; h < 2; ++h) {
                Point3D along = hydrogenAt[h] - c;
                along *= mm2::kCarbonHydrogenReduction;
                others.push_back({nullptr, c + along, 0});
            }
            for (std::size_t k = 0; k < near[0].size(); ++k) {
                const Atom* atom = near[0][k].atom;
                const double ra = TypeRadius(atom);
                if (ra <= 0.0) continue;
                const Atom* parent = near[0][k].parent;
                // The centre is the parent of entry 0. For the others the parent's trial position
                // is needed, not its present one, and it is found among the earlier entries.
                Point3D parentAt = c;
                for (std::size_t q = 0; q < k; ++q)
                    if (near[0][q].atom == parent) parentAt = movedAt[q];
                const Point3D at = reduced(atom, movedAt[k], parentAt);
                for (const Other& other : others) {
                    // Atoms of depths i and j on different sides are i + j + 2 bonds apart. A sum
                    // of 0 is a pair sharing the centre, which the bend terms already cover; a sum
                    // of 2, the largest weighed, is a pair four bonds apart.
                    const int apart = near[0][k].depth + other.depth;
                    const double rb = other.atom ? TypeRadius(other.atom) : kHydrogenRadius;
                    if (rb <= 0.0 || apart == 0 || apart > kFarthestPair) continue;
                    e += mm2::PairEnergy(at.DistanceTo(other.at) / (ra + rb));
                }
            }
            return e;
        };
        const double now = energy(0.0);
        double best = now, bestTurn = 0.0;
        const auto trial = [&](double t) {
            // Keeps the search to openings above 0 and up to 8 degrees, so the angle is not
            // narrowed.
            if (t <= 0.0 || t > kWidestOpening) return;
            const double e = energy(t);
            if (e < best) {
                best = e;
                bestTurn = t;
            }
        };
        for (int t = 1; t <= kWidestOpening; ++t)
            trial(t);
        // Refines about the best so far. If 5 degrees won, 4.5 and 5.5 are tried; if 5.5 is
        // better, 5.25 and 5.75 follow. `middle` is a copy because the first trial may change
        // bestTurn before the second is computed.
        for (const double refine : {0.5, 0.25}) {
            const double middle = bestTurn;
            trial(middle - refine);
            trial(middle + refine);
        }
        if (bestTurn == 0.0) continue;
        // The work space still holds the last trial, which need not be the best, so the hydrogens
        // are computed again for the chosen turn.
        place(bestTurn);
        // The whole side turns here, not just the near atoms that were weighed, so its inner
        // geometry is kept.
        for (Atom* atom : sides[m])
            atom->SetXYZ(TurnedAbout(c, axis, bestTurn / kDegreesPerRadian, atom->GetXYZ()));
        for (std::size_t h = 0; h < hydrogens.size(); ++h)
            hydrogens[h]->SetXYZ(hydrogenAt[h]);
    }
}

// --- recorded geometry ---

void LabelExpansionContext::RecordAtomPositions() {
    // Replaces the former record completely, so values from an earlier expansion cannot mix with
    // these.
    m_recorded.clear();
    for (const Atom* atom : Model().GetAtoms())
        m_recorded.emplace(atom, atom->GetXYZ());
}

// Leaves `at` untouched when the atom is null or was not in the model at the time of recording.
bool LabelExpansionContext::RecordedPosition(const Atom* atom, Point3D& at) const {
    if (!atom) return false;
    auto it = m_recorded.find(atom);
    if (it == m_recorded.end()) return false;
    at = it->second;
    return true;
}

double LabelExpansionContext::RecordedDistance(const Atom* a, const Atom* b) const {
    Point3D pa, pb;
    if (!RecordedPosition(a, pa) || !RecordedPosition(b, pb)) return kUnset;
    return pa.DistanceTo(pb);
}

// The angle at b, in degrees, or kUnset when one of the three has no recorded position.
double LabelExpansionContext::RecordedAngle(const Atom* a, const Atom* b, const Atom* c) const {
    Point3D pa, pb, pc;
    if (!RecordedPosition(a, pa) || !RecordedPosition(b, pb) || !RecordedPosition(c, pc)) return kUnset;
    return AngleBetweenVectors(pa - pb, pc - pb) * kDegreesPerRadian;
}

double LabelExpansionContext::RecordedDihedral(const Atom* a, const Atom* b, const Atom* c,
                                               const Atom* d) const {
    Point3D pa, pb, pc, pd;
    if (!RecordedPosition(a, pa) || !RecordedPosition(b, pb) || !RecordedPosition(c, pc) ||
        !RecordedPosition(d, pd))
        return kUnset;
    // Three atoms in a line span no plane, so a dihedral through them has no meaning; within 0.1
    // degree of straight it would be mere rounding. The test for a finite value catches atoms that
    // coincide.
    auto straight = [](const Point3D& p, const Point3D& q, const Point3D& r) {
        const double angle = AngleBetweenVectors(p - q, r - q) * kDegreesPerRadian;
        return !std::isfinite(angle) || angle < 0.1 || angle > 179.9;
    };
    if (straight(pa, pb, pc) || straight(pb, pc, pd)) return kUnset;
    return DihedralAngle(pa, pb, pc, pd) * kDegreesPerRadian;
}

// Answers 3 when a position is missing, the value that StoredSubstructureSide also uses for "no
// side found".
std::int32_t LabelExpansionContext::RecordedSide(const Atom* a, const Atom* b, const Atom* c,
                                                 const Atom* d) const {
    Point3D pa, pb, pc, pd;
    if (!RecordedPosition(a, pa) || !RecordedPosition(b, pb) || !RecordedPosition(c, pc) ||
        !RecordedPosition(d, pd))
        return 3;
    return SideOfPlane(pa, pb, pc, pd);
}

// Gives the recorded distance for atoms sharing a substructure or tied through their source atoms,
// and kUnset for other pairs. A released atom is replaced by its source atom first, and without
// one there is nothing to measure.
double LabelExpansionContext::LabelDistance(const Atom* a, const Atom* b) const {
    auto released = [](const Atom* x) { return IsReleasedSubstructure(x->GetSubstructure()); };
    if (!a || !b) return kUnset;
    if (released(a)) {
        a = a->sourceAtom;
        if (!a) return kUnset;
        if (SameOrigin(a, b)) return RecordedDistance(a, b);
    } else if (released(b)) {
        b = b->sourceAtom;
        if (!b) return kUnset;
        if (SameOrigin(a, b)) return RecordedDistance(a, b);
        if (a->sourceAtom && SameOrigin(a->sourceAtom, b)) return RecordedDistance(a->sourceAtom, b);
        return kUnset;
    } else {
        // The link test is needed because two null links are equal too, yet belong to no common
        // substructure.
        if (HasLabelLink(a) && a->GetSubstructure() == b->GetSubstructure()) return RecordedDistance(a, b);
        if (a->sourceAtom) {
            if (SameOrigin(a->sourceAtom, b)) return RecordedDistance(a->sourceAtom, b);
            a = a->sourceAtom;
        }
    }
    if (b->sourceAtom && SameOrigin(b->sourceAtom, a)) return RecordedDistance(a, b->sourceAtom);
    return kUnset;
}

// --- values stored with a substructure ---

double LabelExpansionContext::StoredSubstructureAngle(const Atom* a, const Atom* b, const Atom* c) const {
    if (!a || !b || !c || !FindBondBetween(a, b) || !FindBondBetween(b, c) || !HasLabelLink(b)) return kUnset;
    const bool withA = ShareWrapper(b, a);
    const bool withC = ShareWrapper(b, c);
    // A stored angle applies when exactly one outer atom shares the substructure of b. With both
    // inside it is no angle to the outside, and with both outside no inner atom is there to look
    // up.
    if (withA == withC) return kUnset;
    const Atom* inner = withA ? a : c;
    const AttachmentCoordinates* r = FindRecord(b, 3, PositionIn(b), -1, -2, PositionIn(inner));
    return r ? r->angle : kUnset;
}

// Looks up the dihedral of a bonded chain a-b-c-d that crosses the edge of a substructure, with
// two atoms at one end inside or three in a row inside. A chain wholly inside matches no case and
// gives kUnset, as does a missing record.
double LabelExpansionContext::StoredSubstructureDihedral(const Atom* a, const Atom* b, const Atom* c,
                                                         const Atom* d) const {
    if (!a || !b || !c || !d || !FindBondBetween(a, b) || !FindBondBetween(b, c) || !FindBondBetween(c, d))
        return kUnset;
    auto value = [](const AttachmentCoordinates* r) { return r ? r->angle : kUnset; };
    if (ShareWrapper(a, b) && !ShareWrapper(a, c) && !ShareWrapper(a, d))
        return value(FindRecord(b, 0, PositionIn(b), -1, -2, PositionIn(a)));
    if (ShareWrapper(d, c) && !ShareWrapper(d, a) && !ShareWrapper(d, b))
        return value(FindRecord(d, 0, PositionIn(d), -1, -2, PositionIn(c)));
    if (ShareWrapper(b, c) && ShareWrapper(b, d) && !ShareWrapper(b, a))
        return value(FindRecord(b, 0, PositionIn(c), PositionIn(b), PositionIn(d), -1));
    if (ShareWrapper(a, b) && ShareWrapper(a, c) && !ShareWrapper(a, d))
        return value(FindRecord(a, 0, PositionIn(a), PositionIn(b), PositionIn(c), -1));
    return kUnset;
}

std::int32_t LabelExpansionContext::StoredSubstructureSide(const Atom* a, const Atom* b, const Atom* c,
                                                           const Atom* d) const {
    const Atom* atoms[4] = {a, b, c, d};
    const Atom* owner = nullptr;
    // The loop has no break, so the last linked atom in the order a, b, c, d supplies the records.
    for (const Atom* x : atoms)
        if (x && HasLabelLink(x)) owner = x;
    const auto* records = owner ? RecordsOf(owner) : nullptr;
    if (!records) return 3;
    // A record naming three or four of the atoms in any rotation, its fourth position free.
    for (const AttachmentCoordinates& r : *records) {
        if (r.otherAtom != -1 || r.angleType == 0 || r.angleType == 3) continue;
        const int stored[3] = {r.attachedAtom, r.angleAtom, r.thirdAtom};
        for (int shift = 0; shift < 3; ++shift) {
            bool match = true;
            for (int k = 0; k < 3 && match; ++k) {
                const Atom* x = atoms[k + 1];
                match = x && ShareWrapper(owner, x) && PositionIn(x) == stored[(k + shift) % 3];
            }
            if (!match) continue;
            // The kind is read as a signed byte, so a stored 255 becomes -1.
            const auto kind = static_cast<std::int8_t>(r.angleType);
            return shift == 0 ? kind : -kind;
        }
    }
    return 3;
}

// --- the label value assignment ---

double LabelExpansionContext::LabelAngle(Atom* atom, Atom* vertex, Atom* end, bool fromRecorded,
                                         bool& recorded) {
    // The sources are tried in order: recorded positions if the caller allows them, the value
    // stored with the substructure, the standard angle. `recorded` is set for the first alone,
    // since AssignLabelValues may take the side from recorded positions only if both angles came
    // from there. The three atoms must not be null.
    recorded = false;
    if (fromRecorded) {
        const double value = RecordedAngle(atom, vertex, end);
        if (value != kUnset) {
            recorded = true;
            return value;
        }
    }
    const bool allOrigins = atom->sourceAtom && vertex->sourceAtom && end->sourceAtom;
    if (!allOrigins && !HasStandardGeometry(atom, vertex, end)) {
        const double stored = StoredSubstructureAngle(atom, vertex, end);
        if (stored != kUnset) return stored;
    }
    return StandardAngle(atom, vertex, end, true);
}

void LabelExpansionContext::ChooseLabelDihedral(Atom* atom) {
    ChooseDihedral(atom, false, Model(), this, m_flipNextArbitrary);
}

// Fills in the values for the reference atoms already chosen, stopping with zeros at the first one
// that is missing. The dihedral kind decides the third value: 0 means a dihedral, anything else a
// second angle together with the side on which the atom lies.
void LabelExpansionContext::AssignLabelValues(Atom* atom, bool sideFallback) {
    Atom* d = atom->GetDistanceAtom();
    if (!d) {
        atom->SetDihedralKind(0);
        atom->SetZMatrixDistance(0.0);
        atom->SetZMatrixAngle(0.0);
        atom->SetZMatrixDihedral(0.0);
        return;
    }
    // Distance.
    const bool bonded = FindBondBetween(atom, d) != nullptr;
    // A bonded pair from different units goes to the standard distance instead, because their
    // recorded places belong to separate drawings.
    if (SameLabelUnit(atom, d) || !bonded) {
        double distance = LabelDistance(atom, d);
        if (distance == kUnset) {
            const double target = GetMeasurementTarget(atom, d);
            distance = target != kUnset ? target : StandardBondLength(atom, d);
            // An unbonded pair without a recorded distance is set at twice the target or bond
            // length, for instance 3.0 for a length of 1.5, to keep the two apart.
            if (!bonded) distance *= 2.0;
        }
        atom->SetZMatrixDistance(distance);
    } else {
        SetStandardDistance(atom, false);
    }
    // Angle.
    Atom* a = atom->GetAngleAtom();
    if (!a) {
        atom->SetZMatrixAngle(0.0);
        atom->SetZMatrixDihedral(0.0);
        atom->SetDihedralKind(0);
        return;
    }
    const bool inUnit = SameLabelUnit(atom, d);
    // The angle atom should be a neighbour of d. If it is not, the first neighbour with its
    // workMark set that is not nearly in line with the atom and d takes its place; if none fits,
    // the old one stays.
    if (!(FindBondBetween(d, a) || d->GetNumBonds() == 0)) {
        for (int i = 0; i < d->GetNumBonds(); ++i) {
            Atom* n = d->GetNeighbour(i);
            if (!n || n == atom || n == d || n->workMark == 0) continue;
            if (!AreAtomsNearlyCollinear(atom, d, n)) {
                a = n;
                break;
            }
        }
        atom->SetAngleAtom(a);
    }
    // The one outside atom a substructure hangs from stands where the substructure's open valence points
    // (its drawing was turned so): the stored group's angles and dihedrals to it hold, as those inside the
    // group do.
    auto hangsFromAt = [](const Atom* first, const Atom* outside) {
        if (!outside || first->secondCode != 0 || !HasLabelLink(first) || SameLabelUnit(outside, first) ||
            !FindBondBetween(first, outside))
            return false;
        // Counts the neighbours outside the unit that stay in the model. Marked ones are about to
        // leave and must not hide that a single outside atom remains.
        int outsiders = 0;
        for (int i = 0; i < first->GetNumBonds(); ++i)
            outsiders +=
                !SameLabelUnit(first->GetNeighbour(i), first) && first->GetNeighbour(i)->IsBuildMarkClear();
        return outsiders == 1;
    };
    auto hangsFrom = [&](const Atom* outside) { return inUnit && hangsFromAt(d, outside); };
    bool angleRecorded = false;
    atom->SetZMatrixAngle(
        LabelAngle(atom, d, a, inUnit && (SubstructureContains(atom, d, a) || hangsFrom(a)), angleRecorded));
    // Third value.
    Atom* t = atom->GetDihedralAtom();
    if (!t) {
        atom->SetZMatrixDihedral(0.0);
        atom->SetDihedralKind(0);
        return;
    }
    if (atom->GetDihedralKind() != 0) {
        bool secondRecorded = false;
        atom->SetZMatrixDihedral(LabelAngle(
            atom, d, t, inUnit && (SubstructureContains(atom, d, t) || hangsFrom(t)), secondRecorded));
        // With both angles from recorded positions, the side must come from there too, or the
        // three values would not describe one point.
        if (angleRecorded && secondRecorded) {
            atom->SetDihedralKind(RecordedSide(atom, d, a, t));
            return;
        }
        const bool fromSubstructure = FromSubstructureWithoutOrigin(atom) ||
                                      FromSubstructureWithoutOrigin(d) || FromSubstructureWithoutOrigin(a) ||
                                      FromSubstructureWithoutOrigin(t);
        if (fromSubstructure) {
            const std::int32_t side = StoredSubstructureSide(atom, d, a, t);
            if (side != 3) {
                atom->SetDihedralKind(side);
                return;
            }
            // Without the fallback, 3 is written to say that the side is still open. With it, the
            // recorded places of the source atoms decide below.
            if (!sideFallback) {
                atom->SetDihedralKind(3);
                return;
            }
        }
        atom->SetDihedralKind(RecordedSide(Root(atom), Root(d), Root(a), Root(t)));
        return;
    }
    // Dihedral.
    double dihedral = kUnset;
    const bool allOrigins = atom->sourceAtom && d->sourceAtom && a->sourceAtom && t->sourceAtom;
    // Recorded positions count when one substructure holds the four atoms, or holds three of them
    // and t is the outside atom from which a hangs.
    if (SubstructureContains(atom, d, a, t) || (SubstructureContains(atom, d, a) && hangsFromAt(a, t)))
        dihedral = RecordedDihedral(atom, d, a, t);
    else if (allOrigins)
        dihedral = RecordedDihedral(Root(atom), Root(d), Root(a), Root(t));
    if (dihedral == kUnset) dihedral = StoredSubstructureDihedral(atom, d, a, t);
    if (dihedral == kUnset) {
        const bool fromSubstructure = FromSubstructureWithoutOrigin(atom) ||
                                      FromSubstructureWithoutOrigin(d) || FromSubstructureWithoutOrigin(a) ||
                                      FromSubstructureWithoutOrigin(t);
        if (!fromSubstructure) {
            dihedral = RecordedDihedral(Root(atom), Root(d), Root(a), Root(t));
        } else {
            // No source gave a value and substructure atoms are involved, so the dihedral is left
            // to the chooser. The return keeps the unset value from being written at the end.
            ChooseLabelDihedral(atom);
            return;
        }
    }
    atom->SetZMatrixDihedral(dihedral);
}

// --- model operations of the insertion ---

void RemoveMarkedAtoms(ConnectionTable& model, bool remove) {
    if (!remove) return;
    std::set<const Atom*> leaving;
    for (Atom* atom : model.GetAtoms()) {
        // Done for each atom, leaving or not: the partner named by secondLink loses its source
        // atom, so after a removal no such pairing is left.
        if (atom->secondLink) atom->secondLink->sourceAtom = nullptr;
        if (!atom->IsBuildMarkClear()) leaving.insert(atom);
    }
    // No atom keeps a link to an atom that leaves.
    for (Atom* atom : model.GetAtoms()) {
        // The set must be complete before this pass, since a link may point to an atom later in
        // the list. A null link is not in the set and passes through unchanged.
        if (leaving.count(atom->sourceAtom)) atom->sourceAtom = nullptr;
        if (leaving.count(atom->secondLink)) atom->secondLink = nullptr;
    }
    // Every marked atom goes; the last atom fills each gap, so the same position is looked at again.
    for (std::int32_t i = 0; i < model.GetNumAtoms();) {
        Atom* atom = model.GetAtom(i);
        if (atom->IsBuildMarkClear()) {
            ++i;
            continue;
        }
        atom->secondLink = nullptr;
        model.RemoveAtom(atom);
    }
}

void PlaceBesideExisting(ConnectionTable& model, std::int32_t firstNew) {
    std::vector<Atom*> added;
    for (std::int32_t i = std::max(firstNew, 0); i < model.GetNumAtoms(); ++i)
        added.push_back(model.GetAtom(i));
    PlaceBesideExisting(model, added);
}

// Moves a separate new fragment to the right of the existing atoms. Nothing happens when there are
// no new atoms, no old ones, or a bond joins the two groups. Each atom may appear only once in
// `added`, as a repeated one would be shifted twice.
void PlaceBesideExisting(ConnectionTable& model, const std::vector<Atom*>& added) {
    const std::set<const Atom*> isNew(added.begin(), added.end());
    if (isNew.empty() || static_cast<std::int32_t>(isNew.size()) >= model.GetNumAtoms()) return;
    for (const Atom* atom : added)
        for (int i = 0; i < atom->GetNumBonds(); ++i)
            if (!isNew.count(atom->GetNeighbour(i))) return;
    double largest = -std::numeric_limits<double>::infinity();
    for (const Atom* atom : model.GetAtoms())
        if (!isNew.count(atom)) largest = std::max(largest, atom->GetXYZ().x);
    double smallest = std::numeric_limits<double>::infinity();
    Point3D mean(0, 0, 0);
    for (const Atom* atom : added) {
        smallest = std::min(smallest, atom->GetXYZ().x);
        mean = mean + atom->GetXYZ();
    }
    const double n = static_cast<double>(added.size());
    // Leaves a gap of 4.0 along x and centres the fragment on y = 0 and z = 0. With the old atoms
    // reaching x = 6 and the new ones starting at -1, the shift is 6 + 4 + 1 = 11, so the new ones
    // start at 10.
    const Point3D shift(largest + 4.0 - smallest, -mean.y / n, -mean.z / n);
    for (Atom* atom : added) {
        model.WillMoveAtom(atom);
        atom->SetXYZ(atom->GetXYZ() + shift);
        // The shift keeps distances within the fragment but changes those to old atoms. An atom
        // with even one old reference atom therefore loses its three references together.
        const bool fromOld = (atom->GetDistanceAtom() && !isNew.count(atom->GetDistanceAtom())) ||
                             (atom->GetAngleAtom() && !isNew.count(atom->GetAngleAtom())) ||
                             (atom->GetDihedralAtom() && !isNew.count(atom->GetDihedralAtom()));
        if (fromOld) {
            atom->SetDistanceAtom(nullptr);
            atom->SetAngleAtom(nullptr);
            atom->SetDihedralAtom(nullptr);
            atom->SetDihedralKind(0);
        }
    }
}
