#include "fileio/AtomTyping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "fileio/FilterReadWrite.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/IndexedStrings.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

std::vector<const AtomTypeEntry*> TypesOf(const std::string& symbol) {
    std::vector<const AtomTypeEntry*> out;
    if (gBuildingAtomTypeTable)
        LookupOrReport([&] { return gBuildingAtomTypeTable->FindAllBySymbol(symbol, out); }, 0);
    return out;
}

int RealNeighbourCount(const Atom* atom) {
    return atom->CountRealNeighbours();
}

bool KnownElement(const std::string& s) {
    if (FindElementRecord(s)) return true;
    if (s == "Du" || s == "Lp") return true;
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(s) > 0;
}

double BondRatio(const Bond* bond) {
    const Atom* a = bond->GetFirstAtom();
    const Atom* b = bond->GetSecondAtom();
    const Point3D d = a->GetXYZ() - b->GetXYZ();
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return length / (ElementCovalentRadius(b->GetSymbol()) + ElementCovalentRadius(a->GetSymbol()));
}

// Orders by geometry alone, so that choices that depend on those made before them come out the same in any
// atom order: the shorter bond (by ratio) first, then the lower midpoint (x, then y, then z).
struct GeometryKey {
    double ratio, x, y, z;
    bool operator<(const GeometryKey& o) const {
        return std::tie(ratio, x, y, z) < std::tie(o.ratio, o.x, o.y, o.z);
    }
};

GeometryKey KeyOf(const Bond* bond) {
    const Point3D a = bond->GetFirstAtom()->GetXYZ(), b = bond->GetSecondAtom()->GetXYZ();
    return {BondRatio(bond), a.x + b.x, a.y + b.y, a.z + b.z};
}

void SetOrder(Bond* bond, int order, std::int32_t type) {
    bond->SetStoredOrder(order);
    bond->SetBondType(type);
}

// A system too large for the search keeps its orders; the read goes on and says why.
ErrCode KekulizeReadBonds(ViewableModel& model) {
    try {
        KekulizeDelocalizedBonds(&model);
    } catch (const std::runtime_error& e) {
        return SetErrorText(kErrCodeCustomMessage, e.what());
    }
    return 0;
}

int BondValence(const Atom* atom);

// A nitrogen with four single bonds to non-metals (an ammonium) has no neutral form: it is a cation. A bond
// to a metal is a lone pair given, and leaves the nitrogen neutral.
void ChargeFourBondedNitrogens(ViewableModel& model, std::int32_t first) {
    static const std::set<std::string> kNonMetals = {"H", "B", "C",  "N",  "O",  "F", "Si",
                                                     "P", "S", "Cl", "Se", "Br", "I"};
    for (std::int32_t i = first; i < model.GetNumAtoms(); ++i) {
        Atom* atom = model.GetAtom(i);
        if (atom->GetSymbol() != "N" || (atom->IsFormalChargeSet() && atom->GetFormalCharge() != 0)) continue;
        int valence = 0;
        bool plain = true;
        Atom* oxide = nullptr;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            const Bond* bond = atom->GetBond(b);
            if (bond->GetBondType() == kBondNotReal) continue;
            valence += bond->GetOrder();
            Atom* other = bond->GetOtherAtom(atom);
            plain = plain && bond->GetOrder() >= 1 && kNonMetals.count(other->GetSymbol());
            if (bond->GetOrder() == 1 && other->GetSymbol() == "O" && other->GetCharge() == 0 &&
                BondValence(other) == 1)
                oxide = other;
        }
        if (plain && valence == 4) atom->SetFormalCharge(1);
        // An N-oxide's nitrogen that also holds a metal (a chelating nitrone) has no neutral form either: the
        // pair is N+ and O-, as beside no metal.
        if (!plain && valence == 4 && oxide) {
            atom->SetFormalCharge(1);
            oxide->SetFormalCharge(-1);
        }
    }
}

// The bond-order sum of an atom's real bonds, hydrogens included (they are atoms here).
int BondValence(const Atom* atom) {
    int valence = 0;
    for (int b = 0; b < atom->GetNumBonds(); ++b) {
        const Bond* bond = atom->GetBond(b);
        if (bond->GetBondType() != kBondNotReal && bond->GetOtherAtom(atom)->IsRealAtom())
            valence += bond->GetOrder();
    }
    return valence;
}

bool IsMetalAtom(const Atom* atom);

// The free valence of an uncharged main-group atom beside no metal: the units the least of its usual
// valences that its bonds do not exceed wants beyond them (a phosphorus of four single bonds wants a fifth);
// 0 for other atoms.
int FreeValence(const Atom* atom) {
    static const std::map<std::string, std::vector<int>> kValences = {
        {"C", {4}},        {"N", {3}},    {"O", {2}},    {"S", {2, 4, 6}},
        {"Se", {2, 4, 6}}, {"P", {3, 5}}, {"As", {3, 5}}};
    const auto it = kValences.find(atom->GetSymbol());
    if (it == kValences.end() || atom->GetCharge() != 0) return 0;
    for (int b = 0; b < atom->GetNumBonds(); ++b)
        if (atom->GetBond(b)->GetBondType() != kBondNotReal &&
            IsMetalAtom(atom->GetBond(b)->GetOtherAtom(atom)))
            return 0;
    const int valence = BondValence(atom);
    for (int usual : it->second)
        if (usual >= valence) return usual - valence;
    return 0;
}

// Two neighbours that both keep a free valence after the Kekule structure (the N-N of a tetrazole whose
// length left it single) share it as a double bond, shortest bond first, where the bond is no longer than a
// conjugated single bond.
void PairFreeValences(ViewableModel& model, std::int32_t first) {
    std::vector<std::pair<GeometryKey, Bond*>> candidates;
    for (Bond* bond : model.GetBonds()) {
        if (bond->GetBondType() != kBondSingle || bond->GetFirstAtom()->GetIndex() < first ||
            bond->GetSecondAtom()->GetIndex() < first || !bond->GetFirstAtom()->IsRealAtom() ||
            !bond->GetSecondAtom()->IsRealAtom())
            continue;
        if (FreeValence(bond->GetFirstAtom()) > 0 && FreeValence(bond->GetSecondAtom()) > 0 &&
            BondRatio(bond) <= 0.96)
            candidates.emplace_back(KeyOf(bond), bond);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, bond] : candidates)
        if (FreeValence(bond->GetFirstAtom()) > 0 && FreeValence(bond->GetSecondAtom()) > 0)
            SetOrder(bond, 2, kBondDouble);
}

// A nitrogen of three single bonds, which a fourth bond makes a cation (a pyridinium's, an iminium's).
bool TakesDoubleBondAsCation(const Atom* atom) {
    if (atom->GetSymbol() != "N" || atom->GetCharge() != 0 || BondValence(atom) != 3) return false;
    for (int b = 0; b < atom->GetNumBonds(); ++b)
        if (atom->GetBond(b)->GetBondType() != kBondNotReal && atom->GetBond(b)->GetOrder() != 1)
            return false;
    return true;
}

// From a carbon left with a free valence, a path of single and double bonds in turn to a nitrogen of three
// single bonds; the path's orders swapped give the carbon its fourth bond and the nitrogen a fourth, as in a
// pyridinium whose N-H kept the ring from a Kekule structure. False when there is no such path. The atoms a
// failed search reached are added to `searched`, and a start among them is not searched again, so that a
// large structure of many free valences costs one pass.
bool MoveFreeValenceToNitrogen(Atom* start, std::set<const Atom*>& searched) {
    if (searched.count(start)) return false;
    struct Step {
        Atom* from;
        Bond* single;
        Bond* twin;
    };
    std::map<const Atom*, Step> entered;
    std::set<const Atom*> seen{start};
    std::vector<Atom*> queue{start};
    auto swap = [&](Bond* single, Atom* from) {
        SetOrder(single, 2, kBondDouble);
        while (from != start) {
            const Step& step = entered.at(from);
            SetOrder(step.twin, 1, kBondSingle);
            SetOrder(step.single, 2, kBondDouble);
            from = step.from;
        }
    };
    for (std::size_t q = 0; q < queue.size(); ++q) {
        Atom* atom = queue[q];
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            Bond* single = atom->GetBond(b);
            Atom* next = single->GetOtherAtom(atom);
            if (single->GetBondType() == kBondNotReal || single->GetOrder() != 1 || !next->IsHeavyAtom() ||
                seen.count(next))
                continue;
            seen.insert(next);
            if (TakesDoubleBondAsCation(next)) {
                swap(single, atom);
                next->SetFormalCharge(1);
                return true;
            }
            for (int d = 0; d < next->GetNumBonds(); ++d) {
                Bond* twin = next->GetBond(d);
                Atom* beyond = twin->GetOtherAtom(next);
                if (twin->GetBondType() == kBondNotReal || twin->GetOrder() != 2 || seen.count(beyond))
                    continue;
                seen.insert(beyond);
                entered[beyond] = {atom, single, twin};
                queue.push_back(beyond);
            }
        }
    }
    searched.insert(seen.begin(), seen.end());
    return false;
}

bool IsOneOf(const std::string& symbol, std::initializer_list<const char*> symbols) {
    for (const char* s : symbols)
        if (symbol == s) return true;
    return false;
}

// The charge an uncharged atom takes to give the structure one unit of `sign` where its bonds leave it no
// neutral form (an oxygen of one bond, a chloride, an oxonium), at `pass` 0; a carbon with a free valence
// at pass 1 and a bare hydrogen at pass 2, read as ions only when nothing else carries the charge.
bool TakesUnitCharge(const Atom* atom, int sign, int pass) {
    if (atom->GetCharge() != 0 || !atom->IsRealAtom()) return false;
    const std::string& e = atom->GetSymbol();
    const int v = BondValence(atom);
    if (pass == 1) return e == "C" && v == 3;
    if (pass == 2) return e == "H" && v == 0;
    if (sign < 0)
        return (IsOneOf(e, {"O", "S", "Se"}) && v == 1) || (IsOneOf(e, {"N", "P"}) && v == 2) ||
               (IsOneOf(e, {"F", "Cl", "Br", "I"}) && v == 0);
    return (IsOneOf(e, {"O", "S", "Se"}) && v == 3) || (IsOneOf(e, {"N", "P"}) && v == 4);
}

bool IsMetalAtom(const Atom* atom) {
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return IsMetalElement(hv::gPeriodicTable->GetAtomicNumber(atom->GetSymbol()));
}

bool IsLoneMetal(const Atom* atom) {
    return atom->GetCharge() == 0 && BondValence(atom) == 0 && IsMetalAtom(atom);
}

// One double bond of a sulphur or phosphorus beyond its greatest valence (6, 5) to an oxygen of no other
// neighbour made single, the oxygen charged -1; false when there is none.
bool SingleBondToOxygenAnion(Atom* atom) {
    const int most = atom->GetSymbol() == "S" ? 6 : atom->GetSymbol() == "P" ? 5 : 0;
    if (most == 0 || BondValence(atom) <= most) return false;
    for (int b = 0; b < atom->GetNumBonds(); ++b) {
        Bond* bond = atom->GetBond(b);
        Atom* oxygen = bond->GetOtherAtom(atom);
        if (bond->GetBondType() == kBondNotReal || bond->GetOrder() != 2 || oxygen->GetSymbol() != "O" ||
            oxygen->GetCharge() != 0 || BondValence(oxygen) != 2)
            continue;
        SetOrder(bond, 1, kBondSingle);
        oxygen->SetFormalCharge(-1);
        return true;
    }
    return false;
}

// Formal charges found from coordinates made to add up to the charge the file states: the charge still
// wanted goes, a unit at a time, to atoms whose bonds leave no neutral form (a radical otherwise), first the
// heteroatoms, then (for a cation) a free valence moved onto a nitrogen, then lone metal ions, then
// carbons and bare hydrogens. Atoms read with a valid neutral valence keep it; when the charge cannot be
// reached so, the atoms and bonds stay as they were read.
void MatchStatedCharge(ViewableModel& model, std::int32_t first, std::int32_t stated) {
    std::vector<Atom*> atoms;
    int sum = 0;
    for (std::int32_t i = first; i < model.GetNumAtoms(); ++i) {
        atoms.push_back(model.GetAtom(i));
        sum += atoms.back()->GetCharge();
    }
    // A stated charge past what the atoms can carry (more than 8 units an atom, or one that no integer of the
    // model holds) is the file's fault: the atoms keep the charges found from their coordinates.
    const std::int64_t missing = std::int64_t{stated} - sum;
    if (missing == 0 || std::abs(missing) > 8 * static_cast<std::int64_t>(atoms.size())) return;
    int wanted = static_cast<int>(missing);
    const int sign = wanted > 0 ? 1 : -1;
    // The charges and orders as read, kept for a stated charge that no assignment reaches.
    struct KeptCharge {
        Atom* atom;
        bool set;
        std::int32_t charge;
    };
    struct KeptOrder {
        Bond* bond;
        int order;
        std::int32_t type;
    };
    std::vector<KeptCharge> charges;
    std::vector<KeptOrder> orders;
    for (Atom* atom : atoms) {
        charges.push_back({atom, atom->IsFormalChargeSet(), atom->GetFormalCharge()});
        for (int b = 0; b < atom->GetNumBonds(); ++b)
            orders.push_back(
                {atom->GetBond(b), atom->GetBond(b)->GetOrder(), atom->GetBond(b)->GetBondType()});
    }
    auto give = [&](int pass) {
        for (Atom* atom : atoms)
            if (wanted != 0 && TakesUnitCharge(atom, sign, pass)) {
                atom->SetFormalCharge(sign);
                wanted -= sign;
            }
    };
    // A metal's charge that its type gave goes first (a sodium bonded to its chloride, a neutral sodium
    // atom).
    for (Atom* atom : atoms)
        if (wanted < 0 && atom->GetCharge() > 0 && IsMetalAtom(atom)) {
            const int take = std::min(atom->GetCharge(), -wanted);
            atom->SetFormalCharge(atom->GetCharge() - take);
            wanted += take;
        }
    // A sulphur or phosphorus given more double bonds to bare oxygens than its valence holds (a sulphonate
    // read as three S=O) has its extra ones single, the oxygen the anion.
    for (Atom* atom : atoms)
        while (wanted < 0 && SingleBondToOxygenAnion(atom))
            ++wanted;
    give(0);
    std::set<const Atom*> searched;
    if (wanted > 0)
        for (Atom* atom : atoms) {
            if (wanted <= 0 || atom->GetSymbol() != "C") continue;
            // A carbon of three bonds that the Kekule structure left a carbanion (the odd ring system of a
            // quinolinium or an acridinium whose N-H or N-methyl kept it from a Kekule structure) gives its
            // free valence to the nitrogen when two units are still wanted: the pair becomes the cation.
            if (wanted >= 2 && atom->GetCharge() == -1 && BondValence(atom) == 3) {
                atom->SetFormalCharge(0);
                if (MoveFreeValenceToNitrogen(atom, searched))
                    wanted -= 2;
                else
                    atom->SetFormalCharge(-1);
                continue;
            }
            if (atom->GetCharge() != 0) continue;
            if (BondValence(atom) == 3 && MoveFreeValenceToNitrogen(atom, searched)) {
                --wanted;
                continue;
            }
            // A carbon between two double bonds (a Kekule structure that the N-H of a cation's ring
            // forced into a cumulene) gives one of them up, and the path from its other end goes on to the
            // nitrogen.
            if (BondValence(atom) != 5) continue;
            for (int b = 0; b < atom->GetNumBonds() && BondValence(atom) == 5; ++b) {
                Bond* bond = atom->GetBond(b);
                if (bond->GetBondType() == kBondNotReal || bond->GetOrder() != 2) continue;
                SetOrder(bond, 1, kBondSingle);
                std::set<const Atom*> once;
                if (MoveFreeValenceToNitrogen(bond->GetOtherAtom(atom), once))
                    --wanted;
                else
                    SetOrder(bond, 2, kBondDouble);
            }
        }
    if (wanted > 0) {
        std::vector<Atom*> metals;
        for (Atom* atom : atoms)
            if (IsLoneMetal(atom)) metals.push_back(atom);
        const int count = static_cast<int>(metals.size());
        // A lone metal takes at most +8, the highest oxidation state there is.
        if (count > 0 && wanted > 8 * count) metals.clear();
        for (int k = 0; k < static_cast<int>(metals.size()); ++k)
            metals[static_cast<std::size_t>(k)]->SetFormalCharge(wanted / count +
                                                                 (k < wanted % count ? 1 : 0));
        if (!metals.empty()) wanted = 0;
    }
    give(1);
    give(2);
    if (wanted == 0) return;
    for (const KeptCharge& k : charges) {
        if (k.set)
            k.atom->SetFormalCharge(k.charge);
        else
            k.atom->ClearFormalCharge();
    }
    for (const KeptOrder& k : orders)
        if (k.bond->GetOrder() != k.order || k.bond->GetBondType() != k.type)
            SetOrder(k.bond, k.order, k.type);
}

} // namespace

ModelFileAtomTypeSetter::ModelFileAtomTypeSetter(ConnectionTable& m, ModelFileRecord& r)
    : model(m), record(r), recordAtomCount(r.atomCount), recordBondCount(r.bondCount),
      firstAtom(m.GetNumAtoms() - r.atomCount), firstBond(m.GetNumBonds() - r.bondCount) {}

bool ModelFileAtomTypeSetter::HasBondInformation() const {
    return !record.bondOrders.empty() || !record.doubleCounts.empty();
}

int ModelFileAtomTypeSetter::MaxDoubledValence(const std::string& symbol) const {
    if (symbol == "O") return 4;
    if (symbol == "N") return 6;
    if (symbol == "C") return 8;
    int best = 0;
    for (const AtomTypeEntry* t : TypesOf(symbol))
        best = std::max(best, 2 * t->GetNumLigands() +
                                  static_cast<int>(2 * std::abs(t->Charge) + t->GetPiBondWeight()));
    return best;
}

// Only types with room for the atom's neighbours count: a four-neighbour sulphur's limit is the sulphone's,
// not the three-neighbour sulphoxide's, whose capacity just covers four single bonds.
int ModelFileAtomTypeSetter::DoubledValenceCapacity(const std::string& symbol, int lowerBound,
                                                    int ligands) const {
    if (symbol == "H") return 2;
    if (symbol == "O") return 4;
    if (symbol == "N") return 6;
    if (symbol == "C") return 8;
    int best = -1;
    for (const AtomTypeEntry* t : TypesOf(symbol)) {
        if (t->GetNumLigands() < ligands) continue;
        const int v = 2 * t->GetNumLigands() + t->GetPiBondWeight() - static_cast<int>(2 * t->Charge);
        if (v > lowerBound && (best < 0 || v < best)) best = v;
    }
    return best < 0 ? lowerBound : best;
}

ErrCode ModelFileAtomTypeSetter::PrepareAtoms(const std::vector<Atom*>& sorted) {
    const auto n = static_cast<std::size_t>(model.GetNumAtoms());
    capacity.assign(n, 0);
    neighbourCount.assign(n, 0);
    if (!HasBondInformation()) meanAngle.assign(n, 0.0);
    // One cache entry per element symbol; an element without types caches 0 (never read outside the cache).
    std::map<std::string, int> cache;
    for (Atom* atom : sorted) {
        const auto i = static_cast<std::size_t>(atom->GetIndex());
        if (i >= n) continue;
        neighbourCount[i] = RealNeighbourCount(atom);
        auto it = cache.find(atom->GetSymbol());
        if (it == cache.end())
            it = cache
                     .emplace(atom->GetSymbol(),
                              KnownElement(atom->GetSymbol()) ? MaxDoubledValence(atom->GetSymbol()) : 0)
                     .first;
        const int maxValence = it->second;
        if (static_cast<std::int32_t>(i) < firstAtom || !record.charges.empty())
            capacity[i] = static_cast<std::int32_t>(maxValence + 2 * atom->GetPartialCharge());
        else
            capacity[i] = std::max(2 * neighbourCount[i], maxValence);
    }
    if (!HasBondInformation()) {
        const std::vector<Atom*>& atoms = model.GetAtoms();
        for (std::size_t i = atoms.size(); i-- > 0;) {
            const Atom* atom = atoms[i];
            std::vector<const Atom*> real;
            for (int b = 0; b < atom->GetNumBonds(); ++b) {
                const Atom* other = atom->GetNeighbour(b);
                if (other->IsRealAtom() && atom->GetBond(b)->IsRealBond()) real.push_back(other);
            }
            if (real.size() != 2 && real.size() != 3) continue;
            double sum = 0;
            int pairs = 0;
            for (std::size_t x = 0; x < real.size(); ++x)
                for (std::size_t y = x + 1; y < real.size(); ++y) {
                    const Point3D u = real[x]->GetXYZ() - atom->GetXYZ(),
                                  v = real[y]->GetXYZ() - atom->GetXYZ();
                    const double c =
                        (u.x * v.x + u.y * v.y + u.z * v.z) /
                        std::sqrt((u.x * u.x + u.y * u.y + u.z * u.z) * (v.x * v.x + v.y * v.y + v.z * v.z));
                    sum += std::acos(std::max(-1.0, std::min(1.0, c))) * kDegrees;
                    ++pairs;
                }
            meanAngle[i] = sum / pairs;
        }
    }
    return 0;
}

void ModelFileAtomTypeSetter::BondOrdersFromDistances() {
    const std::vector<Bond*>& bonds = model.GetBonds();
    auto limit = [&](const Atom* x) {
        const auto i = static_cast<std::size_t>(x->GetIndex());
        const int nb = i < neighbourCount.size() ? neighbourCount[i] : RealNeighbourCount(x);
        return std::pair{nb, DoubledValenceCapacity(x->GetSymbol(), 2 * nb - 2, nb)};
    };
    // Twice the bond-order sum an atom has now, a delocalised bond counting one.
    auto doubledSum = [](const Atom* x) {
        int sum = 0;
        for (int b = 0; b < x->GetNumBonds(); ++b) {
            const Bond* bond = x->GetBond(b);
            if (bond->GetBondType() != kBondNotReal)
                sum += bond->GetBondType() == kBondDelocalized ? 1 : bond->GetOrder();
        }
        return 2 * sum;
    };
    for (std::size_t k = bonds.size(); k-- > 0;) {
        Bond* bond = bonds[k];
        if (bond->HasNonRealAtom()) {
            SetOrder(bond, 0, kBondNotReal);
            continue;
        }
        const auto [n1, l1] = limit(bond->GetFirstAtom());
        const auto [n2, l2] = limit(bond->GetSecondAtom());
        if (2 * n1 >= l1 || 2 * n2 >= l2) {
            SetOrder(bond, 1, kBondSingle);
            continue;
        }
        const double r = BondRatio(bond);
        if (r <= 0.81) {
            if (2 * n1 + 2 < l1 && 2 * n2 + 2 < l2)
                SetOrder(bond, 3, kBondTriple);
            else
                SetOrder(bond, 2, kBondDouble);
        } else if (r <= 0.86) {
            SetOrder(bond, 2, kBondDouble);
        } else if (r <= 0.93) {
            if (record.perceiveTypes) {
                bond->SetOrder(-1);
                bond->SetDelocalized(true);
            } else {
                SetOrder(bond, 2, kBondDelocalized);
            }
        } else {
            SetOrder(bond, 1, kBondSingle);
        }
    }
    // A planar nitrogen of three neighbours with two bonds to bare oxygens, one of them short, is a nitro
    // group (or a nitrate): its valence leaves no neutral form, so those bonds are delocalised and the Kekule
    // pass gives one N=O, the charges following from it (N+, O-), where the limit above kept them single.
    // The other N-O may be as long as a single bond (a geometry built from one Kekule form).
    auto bareOxygen = [&](const Atom* x) {
        const auto i = static_cast<std::size_t>(x->GetIndex());
        return x->GetSymbol() == "O" && i < neighbourCount.size() && neighbourCount[i] == 1;
    };
    for (Atom* atom : model.GetAtoms()) {
        const auto i = static_cast<std::size_t>(atom->GetIndex());
        if (atom->GetSymbol() != "N" || i >= meanAngle.size() || neighbourCount[i] != 3 ||
            meanAngle[i] <= 116)
            continue;
        std::vector<Bond*> toOxygen;
        bool shortOne = false;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            Bond* bond = atom->GetBond(b);
            if (bond->GetBondType() != kBondNotReal && bareOxygen(bond->GetOtherAtom(atom))) {
                toOxygen.push_back(bond);
                shortOne = shortOne || BondRatio(bond) <= 0.93;
            }
        }
        if (toOxygen.size() < 2 || !shortOne) continue;
        for (Bond* bond : toOxygen) {
            if (record.perceiveTypes) {
                bond->SetOrder(-1);
                bond->SetDelocalized(true);
            } else {
                SetOrder(bond, 2, kBondDelocalized);
            }
        }
    }
    // A planar carbon of three neighbours left with single bonds only has no neutral form: its shortest bond
    // to a planar nitrogen of three neighbours (a guanidinium's, an amidinium's) is made double, and that
    // nitrogen becomes the cation.
    for (Atom* atom : model.GetAtoms()) {
        const auto i = static_cast<std::size_t>(atom->GetIndex());
        if (atom->GetSymbol() != "C" || i >= meanAngle.size() || neighbourCount[i] != 3 ||
            meanAngle[i] <= 116)
            continue;
        Bond* best = nullptr;
        bool allSingle = true;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            Bond* bond = atom->GetBond(b);
            if (bond->GetBondType() == kBondNotReal) continue;
            if (bond->GetBondType() != kBondSingle) allSingle = false;
            const Atom* other = bond->GetOtherAtom(atom);
            const auto k = static_cast<std::size_t>(other->GetIndex());
            if (other->GetSymbol() == "N" && k < meanAngle.size() && neighbourCount[k] == 3 &&
                meanAngle[k] > 116 && BondRatio(bond) <= 0.93 && (!best || BondRatio(bond) < BondRatio(best)))
                best = bond;
        }
        if (allSingle && best) SetOrder(best, 2, kBondDouble);
    }
    auto delocalisedBonds = [](const Atom* atom) {
        std::vector<Bond*> out;
        for (int b = 0; b < atom->GetNumBonds(); ++b)
            if (atom->GetBond(b)->GetBondType() == kBondDelocalized) out.push_back(atom->GetBond(b));
        return out;
    };
    auto hasDouble = [](const Atom* x) {
        for (int b = 0; b < x->GetNumBonds(); ++b)
            if (x->GetBond(b)->GetBondType() == kBondDouble) return true;
        return false;
    };
    // A planar atom of three neighbours whose only delocalised bond this is (a thiazole's C2 beside a C=N of
    // 1.35 A), or a bent nitrogen of two beside a planar atom (a phthalazine's N beside an N-N bond), has no
    // other bond to carry its double bond: the bond is double whatever its length.
    auto planar = [&](std::size_t i) {
        return i < meanAngle.size() && i < neighbourCount.size() &&
               (neighbourCount[i] < 3 || (neighbourCount[i] == 3 && meanAngle[i] > 116));
    };
    auto planarWithNoOtherChoice = [&](const Atom* x, const Atom* other) {
        const auto i = static_cast<std::size_t>(x->GetIndex());
        if (i >= meanAngle.size() || i >= neighbourCount.size() || delocalisedBonds(x).size() != 1 ||
            hasDouble(x))
            return false;
        return (neighbourCount[i] == 3 && meanAngle[i] > 116) ||
               (neighbourCount[i] == 2 && x->GetSymbol() == "N" && meanAngle[i] < 150 &&
                planar(static_cast<std::size_t>(other->GetIndex())));
    };
    // A bond made double must fit both ends: an atom between two short bonds (C=C=N read from a conjugated
    // chain) keeps the second one single.
    auto byRatio = [&](Bond* bond) {
        Atom* a = bond->GetFirstAtom();
        Atom* b = bond->GetSecondAtom();
        const bool room = doubledSum(a) + 2 <= limit(a).second && doubledSum(b) + 2 <= limit(b).second;
        const bool forced = planarWithNoOtherChoice(a, b) || planarWithNoOtherChoice(b, a);
        if (room && (forced || BondRatio(bond) <= 0.91))
            SetOrder(bond, 2, kBondDouble);
        else
            SetOrder(bond, 1, kBondSingle);
    };
    // Atoms by their shortest delocalised bond; those without one never take part.
    std::vector<std::pair<GeometryKey, const Atom*>> atomOrder;
    for (const Atom* atom : model.GetAtoms()) {
        std::vector<Bond*> own = delocalisedBonds(atom);
        if (own.empty()) continue;
        GeometryKey key = KeyOf(own.front());
        for (const Bond* b : own)
            key = std::min(key, KeyOf(b));
        const Point3D p = atom->GetXYZ();
        key.x += p.x;
        key.y += p.y;
        key.z += p.z;
        atomOrder.emplace_back(key, atom);
    }
    std::stable_sort(atomOrder.begin(), atomOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, atom] : atomOrder) {
        const std::vector<Bond*> own = delocalisedBonds(atom);
        if (own.size() != 1) continue;
        int others = 0;
        for (int b = 0; b < atom->GetNumBonds(); ++b)
            if (atom->GetBond(b)->GetBondType() != kBondNotReal) ++others;
        // A type with one delocalised bond keeps it (a carboxylate's oxygen), unless the partner can make all
        // of its delocalised bonds double (a sulphone's sulphur): then nothing is shared.
        const Atom* partner = own.front()->GetOtherAtom(atom);
        const bool partnerTakesAll =
            doubledSum(partner) + 2 * static_cast<int>(delocalisedBonds(partner).size()) <=
            limit(partner).second;
        bool fits = false;
        for (const AtomTypeEntry* t : TypesOf(atom->GetSymbol()))
            if (t->Delocalized == 1 && t->GetNumLigands() >= others && !partnerTakesAll) fits = true;
        if (!fits)
            for (Bond* b : own)
                byRatio(b);
    }
    auto settleLonePairs = [&] {
        std::vector<std::pair<GeometryKey, Bond*>> bondOrder;
        for (Bond* bond : bonds)
            if (bond->GetBondType() == kBondDelocalized) bondOrder.emplace_back(KeyOf(bond), bond);
        std::stable_sort(bondOrder.begin(), bondOrder.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, bond] : bondOrder) {
            if (bond->GetBondType() != kBondDelocalized) continue;
            if (delocalisedBonds(bond->GetFirstAtom()).size() == 1 &&
                delocalisedBonds(bond->GetSecondAtom()).size() == 1)
                byRatio(bond);
        }
    };
    settleLonePairs();
    // A delocalised bond from an atom that already has a double bond and no room for a second is single (a
    // fused imidazole's N=C nitrogen beside the ring-fusion C-C, a 4-pyridone's ring carbon beside its C=O, a
    // benzo ring's carbon whose long fusion bond was read single and whose other bond was then made double):
    // the Kekule pass would otherwise pick between it and the other delocalised bonds by atom order, and an
    // allene with a charged pair is one of its picks, or make it double as well, a carbon of five bonds. The
    // bonds left alone are settled as above (a bond that pass makes double leaves its atoms no delocalised
    // bond, so one round is enough).
    bool changed = false;
    for (Bond* bond : bonds) {
        if (bond->GetBondType() != kBondDelocalized) continue;
        for (const Atom* full : {bond->GetFirstAtom(), bond->GetSecondAtom()})
            if (hasDouble(full) && doubledSum(full) + 2 > limit(full).second && !bareOxygen(full)) {
                SetOrder(bond, 1, kBondSingle);
                changed = true;
                break;
            }
    }
    if (changed) settleLonePairs();
}

bool ModelFileAtomTypeSetter::MatchesAtom(const Atom* atom, int wanted, const AtomTypeEntry& type,
                                          bool strict) const {
    if (type.Symbol != atom->GetSymbol()) return false;
    const auto i = static_cast<std::size_t>(atom->GetIndex());
    const int n = i < neighbourCount.size() ? neighbourCount[i] : RealNeighbourCount(atom);
    if (type.Geometry != 0) {
        if (!record.geometries.empty()) {
            const std::int32_t r = atom->GetIndex() - firstAtom;
            if (r >= 0 && static_cast<std::size_t>(r) < record.geometries.size() &&
                record.geometries[static_cast<std::size_t>(r)] != type.Geometry)
                return false;
        } else if (type.GetNumLigands() < n) {
            return false;
        }
    }
    // A ring limit asks for a ring atom whose smallest ring is no larger.
    if (type.MaxRing != 0 && (atom->GetRingSize() == 0 || atom->GetRingSize() > type.MaxRing)) return false;
    if (strict) {
        if (HasBondInformation() && type.GetPiBondWeight() != wanted) return false;
        if ((atom->GetIndex() < firstAtom || !record.charges.empty()) &&
            atom->GetPartialCharge() != type.Charge)
            return false;
        if (type.Double + type.Triple + type.Delocalized > n) return false;
    }
    if (i < capacity.size() && capacity[i] < type.GetPiBondWeight() + 2 * n) return false;
    if (!HasBondInformation() && i < meanAngle.size()) {
        const double angle = meanAngle[i];
        if (n == 2 &&
            ((angle < 150 && type.Geometry == 2) || (angle < 112 && type.GetIdealBondAngle() == 120.0)))
            return false;
        if (n == 3 && angle > 116 && type.GetIdealBondAngle() == 109.5) return false;
    }
    return true;
}

bool ModelFileAtomTypeSetter::IsBetterType(const Atom*, const AtomTypeEntry& c, const AtomTypeEntry* best,
                                           int wanted, bool& tie) const {
    tie = false;
    if (!best) return true;
    if (HasBondInformation()) {
        const int dc = std::abs(c.GetPiBondWeight() - wanted),
                  db = std::abs(best->GetPiBondWeight() - wanted);
        if (dc != db) return dc < db;
    }
    if (std::abs(c.Charge) != std::abs(best->Charge)) return std::abs(c.Charge) < std::abs(best->Charge);
    // A type with a ring limit beats one without; of two limits the smaller wins (read as 16-bit values).
    const std::int16_t rc = static_cast<std::int16_t>(c.MaxRing),
                       rb = static_cast<std::int16_t>(best->MaxRing);
    if ((rc != 0) != (rb != 0)) return rc != 0;
    if (rc != rb) return rc < rb;
    const int mc = c.Double + c.Triple + c.Delocalized;
    const int mb = best->Double + best->Triple + best->Delocalized;
    if (mc != mb) return mc > mb;
    if (c.GetNumLigands() != best->GetNumLigands()) return c.GetNumLigands() < best->GetNumLigands();
    tie = true;
    return true;
}

ErrCode ModelFileAtomTypeSetter::TypeAtoms() {
    const std::vector<Atom*>& atoms = model.GetAtoms();
    for (std::size_t i = atoms.size(); i-- > 0;) {
        Atom* atom = atoms[i];
        if (static_cast<std::int32_t>(i) < firstAtom) continue;
        const int wanted = atom->typePiWeight >= 0 ? atom->typePiWeight : atom->CountPiWeightToUnmarked();
        const AtomTypeEntry* best = nullptr;
        for (bool strict : {true, false}) {
            for (const AtomTypeEntry* t : TypesOf(atom->GetSymbol())) {
                if (!MatchesAtom(atom, wanted, *t, strict)) continue;
                bool tie = false;
                if (IsBetterType(atom, *t, best, wanted, tie)) best = t;
            }
            if (best) break;
        }
        if (best) atom->SetAtomType(best);
    }
    return 0;
}

std::vector<Atom*> AtomsSortedBySymbol(const ConnectionTable& model) {
    std::vector<Atom*> atoms = model.GetAtoms();
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](const Atom* a, const Atom* b) { return a->GetSymbol() < b->GetSymbol(); });
    return atoms;
}

ErrCode TypeRecordAtoms(ViewableModel& model, ModelFileRecord& record, bool, std::int32_t first,
                        std::int32_t) {
    for (std::int32_t i = first; i < first + record.atomCount && i < model.GetNumAtoms(); ++i) {
        const std::string& symbol = model.GetAtom(i)->GetSymbol();
        if (!KnownElement(symbol))
            return SetErrorText(kErrCodeCustomMessage, IndexedStringA(7508, 0) + IndexedStringA(7240, 0) +
                                                           symbol + IndexedStringA(7241, 0));
    }
    if (record.computeAtomTypes) {
        ModelFileAtomTypeSetter setter(model, record);
        model.ClearAtomMarks();
        if (ErrCode err = setter.PrepareAtoms(AtomsSortedBySymbol(model))) return err;
        const bool fromDistances = !setter.HasBondInformation();
        if (fromDistances) setter.BondOrdersFromDistances();
        model.m_ringsDirty = true;
        PerceiveRingAtoms(model);
        model.ClearAtomMarks();
        for (std::int32_t i = first; i < model.GetNumAtoms(); ++i)
            model.GetAtom(i)->SetAtomType(nullptr);
        if (ErrCode err = setter.TypeAtoms()) return err;
        for (std::int32_t i = first; i < model.GetNumAtoms(); ++i)
            if (model.GetAtom(i)->GetAtomType()) ApplyAtomTypeProperties(*model.GetAtom(i));
        // Delocalised bonds found from distances get single and double orders, so that every writer and
        // the chemistry core see a Kekule structure rather than a ring of double bonds.
        if (!fromDistances) return 0;
        if (ErrCode err = KekulizeReadBonds(model)) return err;
        PairFreeValences(model, first);
        ChargeFourBondedNitrogens(model, first);
        if (record.totalCharge) MatchStatedCharge(model, first, *record.totalCharge);
        return 0;
    } else {
        model.m_ringsDirty = true;
        PerceiveRingAtoms(model);
    }
    for (std::int32_t i = first; i < model.GetNumAtoms(); ++i)
        if (model.GetAtom(i)->GetAtomType()) ApplyAtomTypeProperties(*model.GetAtom(i));
    return 0;
}

ErrCode TypeByPerception(ViewableModel& model, ModelFileRecord& record, std::int32_t first) {
    ModelFileAtomTypeSetter setter(model, record);
    model.ClearAtomMarks();
    if (ErrCode err = setter.PrepareAtoms(AtomsSortedBySymbol(model))) return err;
    setter.BondOrdersFromDistances();
    model.m_ringsDirty = true;
    PerceiveRingAtoms(model);
    model.ClearAtomMarks();
    for (std::int32_t i = first; i < first + record.atomCount && i < model.GetNumAtoms(); ++i)
        model.GetAtom(i)->SetAtomType(nullptr);
    return 0;
}

ErrCode TypeModelByPerception(ViewableModel& model, bool perceive, bool assignTypes) {
    if (perceive) {
        ModelFileRecord record;
        record.perceiveTypes = 1;
        if (ErrCode err = TypeByPerception(model, record, 0)) return err;
    }
    if (assignTypes) model.AssignAtomTypes();
    return 0;
}
