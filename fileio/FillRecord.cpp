/*
 * Turns the model's object graph into the flat, index-based lists of a file record. FillRecord
 * drives the work: it counts what passes the filters, sizes the lists the caller asked for, orders
 * the atoms, and then fills atom columns, residues, bonds and type texts. A list counts as wanted
 * when it is non-empty on entry, and an empty one is mostly left alone. The steps share
 * recordAtoms (record index to atom) and atomToRecord (model index to record index, -1 for an atom
 * left out), so both must be complete before z-matrix entries, residues or bonds are filled. The
 * z-matrix steps also share each atom's workMark.
 */
#include "fileio/FillRecord.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>

#include "compat/text/Text.h"

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/RecordText.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/PointGeometry.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"

namespace {

// The one filter behind the counts, the atom orders and the bond count. FillRecord sizes the lists
// from those counts, so a condition added here reaches all of them, but its `filtering` shortcut
// must then learn of it too.
bool Excluded(const ViewableModel& model, const ModelFileRecord& record, const Atom* atom) {
    if (record.visibleOnly && !model.IsAtomVisible(atom)) return true;
    if (!record.keepLonePairs && atom->IsLonePair()) return true;
    return false;
}

bool OutputLess(const Atom* a, const Atom* b) {
    return CompareAtomsForOutput(a, b) < 0;
}

// Nearly collinear: the angle at q within 0.1 degree of 0 or 180.
bool NearlyCollinear(const Atom* p, const Atom* q, const Atom* r) {
    const double angle = AtomAngleDegrees(p, q, r);
    return angle <= 0.1 || angle >= 179.9;
}

// workMark means "already has a place in the z-matrix". It holds only after ClearAtomMarks, and
// other work that uses the mark must not run in between.
bool Placed(const Atom* atom) {
    return atom->workMark != 0;
}

// The first placed neighbour of `atom` other than `not1` and `not2`, by output order.
Atom* FirstPlacedNeighbour(const Atom* atom, const Atom* not1, const Atom* not2) {
    Atom* best = nullptr;
    for (int k = 0; k < atom->GetNumBonds(); ++k) {
        Atom* n = atom->GetNeighbour(k);
        if (n == not1 || n == not2 || !Placed(n)) continue;
        // Taking the least by output order, not the first bond found, keeps the result independent
        // of the order of the bond list, which FillRecordBonds rearranges.
        if (!best || OutputLess(n, best)) best = n;
    }
    return best;
}

// The first placed neighbour of `atom` (other than `other` and `self`) that is not nearly collinear with
// `other` at `atom`: a dihedral about atom-other needs a third point off that line, or it has no plane.
Atom* FirstBentPlacedNeighbour(const Atom* atom, const Atom* other, const Atom* self) {
    Atom* best = nullptr;
    for (int k = 0; k < atom->GetNumBonds(); ++k) {
        Atom* n = atom->GetNeighbour(k);
        if (n == other || n == self || !Placed(n) || NearlyCollinear(n, atom, other)) continue;
        if (!best || OutputLess(n, best)) best = n;
    }
    return best;
}

// The earliest placed atom other than `not1`: the atoms placed so far are the first `placed` record atoms,
// which stand in output order.
Atom* FirstPlacedAtom(const std::vector<Atom*>& recordAtoms, std::size_t placed, const Atom* not1) {
    for (std::size_t k = 0; k < placed; ++k)
        if (recordAtoms[k] != not1) return recordAtoms[k];
    return nullptr;
}

} // namespace

// Looks one level deep: atoms in subgroups with other names are not returned. Backbone atoms come
// in where their group stands among the children. No filter is applied, so callers must expect
// atoms that are not in the record.
std::vector<Atom*> ResidueMemberAtoms(const ModelGroup& group) {
    // A residue's backbone atoms sit in its "Backbone" group.
    std::vector<Atom*> members;
    for (ModelObject* child : group.GetChildren()) {
        if (auto* atom = dynamic_cast<Atom*>(child)) members.push_back(atom);
        if (auto* sub = dynamic_cast<ModelGroup*>(child); sub && sub->GetName() == "Backbone")
            for (ModelObject* inner : sub->GetChildren())
                if (auto* atom = dynamic_cast<Atom*>(inner)) members.push_back(atom);
    }
    return members;
}

bool CompareAtomsBySerial(const Atom* a, const Atom* b) {
    return a->GetSerialNumber() < b->GetSerialNumber();
}

bool CompareAtomsByFragment(const Atom* a, const Atom* b) {
    const ModelFragment* fa = a->GetFragment();
    const ModelFragment* fb = b->GetFragment();
    // std::less gives a total order even for pointers into unrelated objects, which plain < does
    // not promise. The order only brings a fragment's atoms together; which fragment comes first
    // depends on addresses.
    if (fa != fb) return std::less<const ModelFragment*>()(fa, fb);
    return a->GetSerialNumber() < b->GetSerialNumber();
}

void OrderRecordAtoms(std::vector<Atom*>& recordAtoms, ViewableModel& model, const ModelFileRecord& record,
                      std::int32_t option) {
    recordAtoms.clear();
    for (Atom* atom : model.GetAtoms())
        if (!Excluded(model, record, atom)) recordAtoms.push_back(atom);
    if (option == 4) return;
    if (option == 5) {
        // Model order, but each residue's atoms at the place of its first: hydrogens added behind a
        // residue's atoms stand with them, so that the residue stays one run.
        std::map<const Atom*, std::int32_t> residueStart;
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy())
            for (ModelGroup* group : hierarchy->GetResidueGroups(nullptr)) {
                const std::vector<Atom*> members = ResidueMemberAtoms(*group);
                // The start is taken over all members, filtered ones included, so hiding a
                // residue's first atom does not move the residue.
                std::int32_t start = std::numeric_limits<std::int32_t>::max();
                for (const Atom* atom : members)
                    start = std::min(start, atom->GetIndex());
                // emplace keeps an existing entry: an atom listed by two residues stays with the
                // first.
                for (const Atom* atom : members)
                    residueStart.emplace(atom, start);
            }
        if (residueStart.empty()) return;
        // An atom in no residue sorts by its own index, which cannot equal the start of a residue,
        // since that is the index of a member. Example: residue A holds atoms 0, 1 and an added
        // hydrogen 5, residue B holds 2, 3, 4. The keys are 0, 0, 0 and 2, 2, 2, and the result is
        // 0, 1, 5, 2, 3, 4.
        auto key = [&](const Atom* atom) {
            auto it = residueStart.find(atom);
            return it != residueStart.end() ? it->second : atom->GetIndex();
        };
        // The sort must be stable: atoms of one residue have equal keys and keep their model order
        // only that way.
        std::stable_sort(recordAtoms.begin(), recordAtoms.end(),
                         [&](const Atom* a, const Atom* b) { return key(a) < key(b); });
        return;
    }
    if (option == 1) {
        std::sort(recordAtoms.begin(), recordAtoms.end(), OutputLess);
    } else if (option == 3) {
        // Fragments in the order of their first atom in the model, so that the order does not depend on
        // where the fragments lie in memory; within one, by serial number.
        std::map<const ModelFragment*, std::int32_t> first;
        // Only the first emplace for a fragment takes effect, so the value is the index of the
        // first atom met. Filtered atoms count too, so fragments keep their relative order
        // whatever is hidden.
        for (const Atom* atom : model.GetAtoms())
            first.emplace(atom->GetFragment(), atom->GetIndex());
        std::stable_sort(recordAtoms.begin(), recordAtoms.end(), [&](const Atom* a, const Atom* b) {
            // The lookup by [] adds nothing, because every record atom came from the same atom
            // list that filled the map.
            const std::int32_t fa = first[a->GetFragment()], fb = first[b->GetFragment()];
            if (fa != fb) return fa < fb;
            return a->GetSerialNumber() < b->GetSerialNumber();
        });
    } else {
        std::sort(recordAtoms.begin(), recordAtoms.end(), CompareAtomsBySerial);
    }
}

// One full scan for each atom placed, so ordering a model takes time that grows with the square of
// its size. A rectification atom is returned only when no other atom is ready.
Atom* PickNextZMatrixAtom(ViewableModel& model, const ModelFileRecord& record) {
    Atom* plain = nullptr;
    Atom* rectifier = nullptr;
    for (Atom* atom : model.GetAtoms()) {
        if (Placed(atom) || Excluded(model, record, atom)) continue;
        bool ready = true;
        // A null reference counts as met, so an atom without references can start the matrix. A
        // reference to an atom the filter leaves out is never met; such an atom is added later by
        // OrderAtomsForZMatrix.
        for (const Atom* r : {atom->GetDistanceAtom(), atom->GetAngleAtom(), atom->GetDihedralAtom()})
            if (r && !Placed(r)) ready = false;
        if (!ready) continue;
        if (!atom->IsRectificationAtom()) {
            if (!plain || atom->GetSerialNumber() < plain->GetSerialNumber()) plain = atom;
        } else if (!rectifier) {
            rectifier = atom;
        } else {
            const Atom* d1 = atom->GetDistanceAtom();
            const Atom* d2 = rectifier->GetDistanceAtom();
            // Rectification atoms go by the serial number of their distance atom first and their
            // own second. Example: one with serial 9 attached to atom 3 goes before one with
            // serial 8 attached to atom 7. Without a distance atom the key is -1.
            const std::int32_t s1 = d1 ? d1->GetSerialNumber() : -1, s2 = d2 ? d2->GetSerialNumber() : -1;
            if (s1 < s2 || (s1 == s2 && atom->GetSerialNumber() < rectifier->GetSerialNumber()))
                rectifier = atom;
        }
    }
    return plain ? plain : rectifier;
}

// Needs record.atomCount to be the filtered count already, since it bounds the loops for option 0.
// Both branches leave every atom they list marked as placed.
bool OrderAtomsForZMatrix(std::vector<Atom*>& recordAtoms, ViewableModel& model,
                          const ModelFileRecord& record, std::int32_t option) {
    model.ClearAtomMarks();
    recordAtoms.clear();
    if (option == 0) {
        for (std::int32_t i = 0; i < record.atomCount; ++i) {
            Atom* next = PickNextZMatrixAtom(model, record);
            if (!next) break;
            // The mark must be set before the next pick: it makes the atom available as a
            // reference and keeps it from being picked again.
            next->workMark = 1;
            recordAtoms.push_back(next);
        }
        // Atoms whose references form a cycle or lie outside the record follow in output order.
        std::vector<Atom*> rest;
        for (Atom* atom : model.GetAtoms())
            if (!Placed(atom) && !Excluded(model, record, atom)) rest.push_back(atom);
        std::sort(rest.begin(), rest.end(), OutputLess);
        for (Atom* atom : rest) {
            if (static_cast<std::int32_t>(recordAtoms.size()) >= record.atomCount) break;
            atom->workMark = 1;
            recordAtoms.push_back(atom);
        }
    } else {
        for (Atom* atom : model.GetAtoms())
            if (!Excluded(model, record, atom)) recordAtoms.push_back(atom);
        // BuildRecordZMatrix relies on this order for the computed options: the first i record
        // atoms are then both the placed ones and sorted, so a scan from the front finds the
        // earliest.
        std::sort(recordAtoms.begin(), recordAtoms.end(), OutputLess);
        for (Atom* atom : recordAtoms)
            atom->workMark = 1;
    }
    return false;
}

Atom* FindDihedralReference(const std::vector<Atom*>& recordAtoms, std::size_t placed, Atom* a, Atom* b) {
    // The placed atoms are the first `placed` record atoms, in output order: the first that is off the line
    // a-b ends the search.
    Atom* straight = nullptr;
    for (std::size_t k = 0; k < placed; ++k) {
        Atom* t = recordAtoms[k];
        if (t == a || t == b) continue;
        // The angle is measured at a, so swapping a and b changes which atom is the vertex.
        if (!NearlyCollinear(t, a, b)) return t;
        if (!straight) straight = t;
    }
    // The caller comes here with at least three placed atoms, two of them a and b, so one is left
    // and the result is not null there.
    return straight;
}

// Writes one entry per record atom. Option 0 copies the references and values stored on the atoms;
// other options measure them from the coordinates, using only atoms earlier in the record as
// references.
void BuildRecordZMatrix(ViewableModel& model, ModelFileRecord& record, const std::vector<Atom*>& recordAtoms,
                        const std::vector<std::int32_t>& map) {
    auto index = [&](const Atom* atom) {
        // -2 means there is no reference atom, while a -1 from the map means there is one but it
        // is not in the record.
        return atom ? map[static_cast<std::size_t>(atom->GetIndex())] : -2;
    };
    // Ordering left all atoms marked. Clearing the marks lets them grow with the loop, so that
    // "placed" means "has a smaller record index than p".
    if (record.internalCoordinateOption != 0) model.ClearAtomMarks();
    for (std::size_t i = 0; i < recordAtoms.size() && i < record.zMatrix.size(); ++i) {
        Atom* p = recordAtoms[i];
        ZMatrixEntry z;
        if (record.internalCoordinateOption == 0) {
            z.distanceAtom = index(p->GetDistanceAtom());
            z.angleAtom = index(p->GetAngleAtom());
            z.thirdAtom = index(p->GetDihedralAtom());
            z.distance = p->GetZMatrixDistance();
            z.angle = p->GetZMatrixAngle();
            z.third = p->GetZMatrixDihedral();
            z.kind = p->GetDihedralKind();
        } else if (i > 0) {
            Atom* e = FirstPlacedNeighbour(p, nullptr, nullptr);
            // With no bonded atom placed yet, as at the start of a separate fragment, the earliest
            // record atom serves as the distance reference.
            if (!e) e = FirstPlacedAtom(recordAtoms, i, p);
            if (e) {
                z.distanceAtom = index(e);
                z.distance = AtomDistance(p, e);
                Atom* g = i >= 2 ? FirstPlacedNeighbour(e, p, nullptr) : nullptr;
                if (i >= 2 && !g) g = FirstPlacedAtom(recordAtoms, i, e);
                if (g && g == p) g = nullptr;
                if (g) {
                    z.angleAtom = index(g);
                    z.angle = AtomAngleDegrees(p, e, g);
                    // Options other than 0, 1 and 2 end with the angle and keep the entry's
                    // default third reference.
                    if (i >= 3 &&
                        (record.internalCoordinateOption == 1 || record.internalCoordinateOption == 2)) {
                        Atom* t = nullptr;
                        // Option 1 prefers a second angle at e over a dihedral. A distance and two
                        // angles fit two mirror-image positions, so z.kind records the side of the
                        // plane through e, g and t on which p lies: 1 above, -1 otherwise.
                        if (record.internalCoordinateOption == 1) {
                            for (int k = 0; k < e->GetNumBonds(); ++k) {
                                Atom* n = e->GetNeighbour(k);
                                // A neighbour on the line e-g would span no plane with it, and the
                                // side of p would have no meaning.
                                if (n == g || n == p || !Placed(n) || NearlyCollinear(n, e, g)) continue;
                                if (!t || OutputLess(n, t)) t = n;
                            }
                        }
                        if (t) {
                            z.thirdAtom = index(t);
                            z.third = AtomAngleDegrees(p, e, t);
                            z.kind = IsFourthAtomAbovePlane(p, e, g, t) ? 1 : -1;
                        } else {
                            // The dihedral about e-g takes its last atom from g's neighbours
                            // first, which follows the bond chain p-e-g-o. Option 2 then tries
                            // another neighbour of e, and both options end with any placed atom.
                            Atom* o = FirstBentPlacedNeighbour(g, e, p);
                            if (!o && record.internalCoordinateOption == 2)
                                o = FirstBentPlacedNeighbour(e, g, p);
                            if (!o) o = FindDihedralReference(recordAtoms, i, e, g);
                            if (o && o != p) {
                                z.thirdAtom = index(o);
                                z.third = DihedralAngleDegrees(p, e, g, o);
                                // Reached only when the search fell back to an atom in line with e
                                // and g. The dihedral then has no defined value, and an exact 180
                                // is written as 0. Both tests are exact, so 179.99 is left as it
                                // is.
                                if (record.internalCoordinateOption == 1 && z.third == 180.0 &&
                                    AtomAngleDegrees(e, g, o) == 180.0)
                                    z.third = 0;
                            }
                        }
                    }
                }
            }
        }
        record.zMatrix[i] = z;
        // Marked only after its own entry is finished, so that p cannot be chosen as a reference
        // for itself.
        p->workMark = 1;
    }
}

// Needs both bond atom lists sized to record.bondCount. It may lower that count, and it reorders
// the bond lists of the model's atoms as a side effect.
void FillRecordBonds(ModelFileRecord& record, ViewableModel& model, const std::vector<Atom*>& recordAtoms,
                     const std::vector<std::int32_t>& map, const std::vector<std::int32_t>& residueIndex) {
    if (!record.bondMarks.empty()) record.bondMarks.assign(static_cast<std::size_t>(record.bondCount), false);
    std::size_t k = 0;
    auto recordIndex = [&](const Atom* a) { return map[static_cast<std::size_t>(a->GetIndex())]; };
    for (Atom* a : recordAtoms) {
        // Written neighbours first, by record index; excluded ones behind. The order stays in the model.
        Atom::BondList& list = a->GetBondList();
        std::vector<Bond*> bonds;
        for (int b = 0; b < a->GetNumBonds(); ++b)
            bonds.push_back(a->GetBond(b));
        // Excluded neighbours all map to -1 and compare equal, so the stable sort leaves them in
        // their former order at the end.
        std::stable_sort(bonds.begin(), bonds.end(), [&](Bond* x, Bond* y) {
            const std::int32_t ix = recordIndex(x->GetOtherAtom(a)), iy = recordIndex(y->GetOtherAtom(a));
            if ((ix < 0) != (iy < 0)) return ix >= 0;
            return ix < iy;
        });
        for (std::size_t b = 0; b < bonds.size(); ++b)
            list.At(static_cast<int>(b)) = bonds[b];
        const std::int32_t i1 = recordIndex(a);
        for (Bond* bond : bonds) {
            const std::int32_t i2 = recordIndex(bond->GetOtherAtom(a));
            // The sort put the excluded neighbours last, so the first one ends the written bonds
            // of this atom.
            if (i2 < 0) break;
            // Without bondFillOption, a bond is left out when both ends lie in residues of known
            // type, even in two different residues. A bond with one end outside such residues is
            // still written.
            if (!record.bondFillOption && residueIndex[static_cast<std::size_t>(i1)] >= 0 &&
                residueIndex[static_cast<std::size_t>(i2)] >= 0)
                continue;
            // Each bond is met from both ends and written from the lower index. Example: a bond
            // between records 2 and 5 is written as (2, 5) at atom 2 and skipped at atom 5. With
            // the sorted neighbours, the list comes out ordered by first and then second atom. The
            // test on k keeps the writes inside the lists.
            if (i1 >= i2 || k >= static_cast<std::size_t>(record.bondCount)) continue;
            record.bondAtoms1[k] = i1;
            record.bondAtoms2[k] = i2;
            if (!record.bondOrders.empty()) {
                std::uint8_t code = 0;
                if (!record.bondOrderByType) {
                    code = static_cast<std::uint8_t>(bond->GetStoredOrder());
                } else if (record.writeBondFlags) {
                    // Delocalization goes into a list of its own here, so the code holds just the
                    // order.
                    code = static_cast<std::uint8_t>(bond->GetOrder());
                    if (k < record.bondFlags.size()) record.bondFlags[k] = bond->IsDelocalized();
                } else {
                    switch (bond->GetBondType()) {
                    case kBondSingle:
                        code = 1;
                        break;
                    case kBondDouble:
                        code = 2;
                        break;
                    case kBondTriple:
                        code = 3;
                        break;
                    case kBondDelocalized:
                        // Delocalized bonds with ringFlag set get 5 and others 4. FillRecord later
                        // derives bondKinds from these codes.
                        code = bond->ringFlag ? 5 : 4;
                        break;
                    default:
                        code = 0;
                    }
                }
                record.bondOrders[k] = code;
            }
            if (k < record.bondMarks.size()) record.bondMarks[k] = bond->selectedMark != 0;
            ++k;
        }
    }
    // Bonds left out above make the first count too high. Only non-empty lists are cut, because
    // growing an empty one would turn an unwanted list into a wanted one.
    if (k < static_cast<std::size_t>(record.bondCount)) {
        record.bondCount = static_cast<std::int32_t>(k);
        for (auto* l : {&record.bondAtoms1, &record.bondAtoms2})
            if (!l->empty()) l->resize(k);
        for (auto* l : {&record.bondOrders, &record.bondKinds})
            if (!l->empty()) l->resize(k);
        for (auto* l : {&record.bondFlags, &record.bondMarks})
            if (!l->empty()) l->resize(k);
    }
    (void)model;
}

// Expects the caller to have marked the wanted lists and set the options on the record. On an
// error the record is left partly filled, so it should not be written.
ErrCode HVWFilter::FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile) {
    atomToRecord.clear();
    recordAtoms.clear();
    record.atomCount = model.GetNumAtoms();
    record.bondCount = model.GetNumBonds();
    const std::vector<Atom*>& atoms = model.GetAtoms();
    const bool filtering = record.visibleOnly || !record.keepLonePairs;
    // With neither filter active Excluded is false for every atom, and the full counts stand.
    if (filtering) {
        for (auto it = atoms.rbegin(); it != atoms.rend(); ++it)
            if (Excluded(model, record, *it)) --record.atomCount;
        // A bond needs both ends in the record, so one excluded end is enough to drop it.
        for (auto it = model.GetBonds().rbegin(); it != model.GetBonds().rend(); ++it)
            if (Excluded(model, record, (*it)->GetFirstAtom()) ||
                Excluded(model, record, (*it)->GetSecondAtom()))
                --record.bondCount;
    }
    const auto nAtoms = static_cast<std::size_t>(record.atomCount);
    const auto nBonds = static_cast<std::size_t>(record.bondCount);
    // Room is made for every frame, but this method writes only the first. Example: 3 frames of 10
    // atoms give 30 positions, of which 0 to 9 are filled below.
    const auto frames = static_cast<std::size_t>(std::max(record.frameCount, 1)) * nAtoms;
    auto size = [](auto& list, std::size_t n) {
        // assign replaces the old contents as well as the size, so values from an earlier fill do
        // not survive in a reused record.
        if (!list.empty()) list.assign(n, typename std::decay_t<decltype(list)>::value_type());
    };
    size(record.positions, frames);
    size(record.zMatrix, frames);
    for (auto* l : {&record.serialNumbers, &record.geometries, &record.groupIndices, &record.massNumbers})
        size(*l, nAtoms);
    for (auto* l : {&record.typeTexts, &record.atomNames})
        size(*l, nAtoms);
    for (auto* l : {&record.charges, &record.covalentRadii})
        size(*l, nAtoms);
    // Asking for one of the three counts brings all of them, which is why the atom loop tests
    // doubleCounts alone.
    if (!record.doubleCounts.empty() || !record.tripleCounts.empty() || !record.delocalizedCounts.empty())
        for (auto* l : {&record.doubleCounts, &record.tripleCounts, &record.delocalizedCounts})
            l->assign(nAtoms, 0);
    size(record.bondKinds, nBonds);
    size(record.bondOrders, nBonds);
    // Asking for bond kinds brings the atom lists too, because the bond step runs only when
    // bondAtoms1 is non-empty.
    if (!record.bondAtoms1.empty() || !record.bondAtoms2.empty() || !record.bondKinds.empty()) {
        record.bondAtoms1.assign(nBonds, 0);
        record.bondAtoms2.assign(nBonds, 0);
    }
    if (record.writeBondFlags) record.bondFlags.assign(nBonds, false);
    record.symbols.assign(nAtoms, std::string());

    atomToRecord.assign(atoms.size(), -1);
    if (!record.zMatrix.empty()) {
        if (OrderAtomsForZMatrix(recordAtoms, model, record, record.internalCoordinateOption))
            return ErrCancelled();
        // The z-matrix replaces the coordinates: cleared here, positions are skipped by the atom
        // loop.
        record.positions.clear();
    } else {
        OrderRecordAtoms(recordAtoms, model, record, record.coordinateOption);
    }
    // Keeps the index within the lists sized from nAtoms. An atom cut off here stays at -1 in the
    // map and counts as left out.
    if (recordAtoms.size() > nAtoms) recordAtoms.resize(nAtoms);
    // The bond step reads the map whatever the lists asked for.
    for (std::size_t i = 0; i < recordAtoms.size(); ++i)
        atomToRecord[static_cast<std::size_t>(recordAtoms[i]->GetIndex())] = static_cast<std::int32_t>(i);
    if (!record.zMatrix.empty()) BuildRecordZMatrix(model, record, recordAtoms, atomToRecord);
    for (std::size_t i = 0; i < recordAtoms.size(); ++i) {
        const Atom* atom = recordAtoms[i];
        if (!record.positions.empty()) record.positions[i] = atom->GetXYZ();
        // The record numbers its atoms 1, 2, 3 in written order, whatever serial numbers they have
        // in the model.
        if (!record.serialNumbers.empty()) record.serialNumbers[i] = static_cast<std::int32_t>(i) + 1;
        record.symbols[i] = atom->GetSymbol();
        if (!record.atomNames.empty()) record.atomNames[i] = atom->nameText;
        if (!record.charges.empty()) record.charges[i] = atom->GetCharge();
        if (!record.massNumbers.empty()) record.massNumbers[i] = atom->GetMassNumber();
        if (!record.geometries.empty())
            record.geometries[i] = atom->GetAtomType() ? atom->GetTypeGeometry() : 0;
        if (!record.doubleCounts.empty()) {
            const AtomTypeEntry* t = atom->GetAtomType();
            record.doubleCounts[i] = static_cast<std::uint8_t>(t ? t->Double : 0);
            record.tripleCounts[i] = static_cast<std::uint8_t>(t ? t->Triple : 0);
            record.delocalizedCounts[i] = static_cast<std::uint8_t>(t ? t->Delocalized : 0);
        }
        if (!record.covalentRadii.empty()) record.covalentRadii[i] = ElementCovalentRadius(atom->GetSymbol());
    }
    if (!record.atomDummyLinkFlags.empty()) {
        record.atomDummyLinkFlags.assign(nAtoms, false);
        for (std::size_t i = 0; i < recordAtoms.size(); ++i) {
            const Atom* atom = recordAtoms[i];
            if (atom->GetSymbol() != "Du") continue;
            for (int b = 0; b < atom->GetNumBonds(); ++b)
                if (atom->GetBond(b)->GetBondType() == kBondNotReal) record.atomDummyLinkFlags[i] = true;
        }
    }
    // Stays -1 throughout when residues are not wanted, and then FillRecordBonds leaves out no
    // bond on their account.
    std::vector<std::int32_t> residueIndex(nAtoms, -1);
    // Here the request is shown by capacity, not size: a list that was only reserved counts as
    // wanted. clear keeps the capacity, so the request outlasts this fill.
    if (record.residueNameList.capacity() > 0) {
        record.residueNameList.clear();
        record.atomResidueNames.assign(nAtoms, std::string());
        record.atomResidueNumbers.assign(nAtoms, -1); // -1: in no residue
        record.atomChainNames.assign(nAtoms, std::string());
        record.atomBackboneFlags.assign(nAtoms, false);
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
            const std::vector<ModelGroup*> groups = hierarchy->GetResidueGroups(nullptr);
            record.residueCount = static_cast<std::int32_t>(groups.size());
            for (std::size_t r = 0; r < groups.size(); ++r) {
                ModelGroup* g = groups[r];
                const ModelGroup* chain = g->FindAncestorByName("Chain");
                // Being known decides two things: the name enters residueNameList, and bonds
                // inside such residues may be left out. The atoms get their residue name, number
                // and chain either way. As residueCount covers all groups, it can exceed the
                // length of the name list.
                const bool known = GetResidueTypeIndex(g->GetName()) <= 42;
                if (known) record.residueNameList.push_back(g->GetName());
                for (Atom* atom : ResidueMemberAtoms(*g)) {
                    const std::int32_t i = atomToRecord[static_cast<std::size_t>(atom->GetIndex())];
                    if (i < 0) continue;
                    const auto k = static_cast<std::size_t>(i);
                    record.atomResidueNames[k] = g->GetName();
                    record.atomResidueNumbers[k] = g->GetNumber();
                    record.atomChainNames[k] = chain ? chain->GetLabel() : std::string();
                    residueIndex[k] = known ? static_cast<std::int32_t>(r) : -1;
                    record.atomBackboneFlags[k] =
                        atom->GetParent() && atom->GetParent()->GetName() == "Backbone";
                }
            }
        }
    }
    // Must follow the residue step, which fills residueIndex.
    if (!record.bondAtoms1.empty()) FillRecordBonds(record, model, recordAtoms, atomToRecord, residueIndex);
    // Only codes 1 and 4 carry over. The rest, including 2, 3 and 5, become 0.
    for (std::size_t k = 0; k < record.bondKinds.size() && k < record.bondOrders.size(); ++k)
        record.bondKinds[k] = record.bondOrders[k] == 1 ? 1 : record.bondOrders[k] == 4 ? 4 : 0;
    record.compound = model.GetCompound();
    if (!record.typeTexts.empty())
        if (ErrCode err = TypeAtomsForFormat(model, record, recordAtoms, tableFile)) return err;
    return 0;
}

ErrCode TypeAtomsForFormat(ViewableModel& model, ModelFileRecord& record,
                           const std::vector<Atom*>& recordAtoms, std::u16string_view tableName) {
    const std::size_t n = std::min(recordAtoms.size(), record.typeTexts.size());
    // The symbols go in first as the fallback, so each early return below with 0 still leaves
    // usable texts.
    for (std::size_t i = 0; i < n; ++i)
        record.typeTexts[i] = recordAtoms[i]->GetSymbol();
    if (tableName.empty()) return 0;
    std::string path;
    if (ErrCode err = SupportTablePath(tableName, path)) return err;
    if (!FileExists(compat::text::Widen(path))) return 0;
    FilterAtomTypeTable table(path);
    if (!table.LoadTypes()) return 0;
    std::vector<const AtomTypeEntry*> types;
    try {
        types = TypeAtomsWithTable(model, table);
    } catch (const std::exception& failure) {
        return SetErrorText(kErrCodeCustomMessage, failure.what());
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The typer's result goes by model index, not record index, as it covers the whole model.
        // The names are taken while the table is still in scope.
        const auto index = static_cast<std::size_t>(recordAtoms[i]->GetIndex());
        if (index < types.size() && types[index]) record.typeTexts[i] = types[index]->Name;
    }
    return 0;
}

// Call it before FillRecord, which gives the lists their real size. Residues, type texts, serial
// numbers and a z-matrix have to be asked for separately.
void WantStructureColumns(ModelFileRecord& record) {
    record.positions.resize(1);
    record.symbols.resize(1);
    record.charges.resize(1);
    record.massNumbers.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    record.bondKinds.resize(1);
}
