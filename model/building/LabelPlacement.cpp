// The placement run of a label expansion or compound insertion: the label builders order the new atoms so
// that they copy the topology of the substructure they come from, every new atom gets its references and
// values, its side or dihedral where the values leave it open, and its position.
#include <algorithm>
#include <cmath>

#include "model/building/BuiltAtomAngles.h"
#include "model/building/BuiltAtomDihedrals.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/building/LabelExpansionContext.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"

namespace {

bool IsReleasedWithoutOrigin(const Atom* atom) {
    return atom && IsReleasedSubstructure(atom->GetSubstructure()) && !atom->sourceAtom;
}

// One is the other's distance reference.
bool InTreeRelation(const Atom* a, const Atom* b) {
    return a && b && (a->GetDistanceAtom() == b || b->GetDistanceAtom() == a);
}

// A placed neighbour of the proposing atom that belongs to the candidate's label unit but does not stand
// for the same atom.
bool IsUnitPartner(const Atom* neighbour, const Atom* atom) {
    return CalcSortBuilder::IsPlaced(neighbour) && SameLabelUnit(neighbour, atom) &&
           !SameOrigin(neighbour, atom);
}

// Counts the placed unit partners among the neighbours of `of`. `first` may be null; otherwise it
// receives the first partner found and stays as it was when there is none.
int CountUnitPartners(const Atom* of, const Atom* atom, const Atom** first) {
    int count = 0;
    for (int i = 0; i < of->GetNumBonds(); ++i) {
        const Atom* neighbour = of->GetNeighbour(i);
        if (!neighbour || neighbour == of || !IsUnitPartner(neighbour, atom)) continue;
        if (count++ == 0 && first) *first = neighbour;
    }
    return count;
}

// Places the atom from its distance, angle and dihedral. Degenerate references can give a NaN or
// infinite coordinate, and atoms placed from this one later would inherit it, so in that case the
// earlier position is put back.
void FinitePlace(Atom* atom) {
    const Point3D before = atom->GetXYZ();
    atom->PlaceFromInternalCoordinates();
    const Point3D& after = atom->GetXYZ();
    if (!std::isfinite(after.x) || !std::isfinite(after.y) || !std::isfinite(after.z)) atom->SetXYZ(before);
}

} // namespace

// The parts of the priority are kept apart by size. The top bit goes to atoms with a clear
// building mark. The list key moves in steps of 8192, so position 10 gives 65525 x 8192 =
// 536780800. The unit bonuses reach at most 4096 + 2048 = 6144, less than one step, so they cannot
// lift an atom past one that stands for an earlier position.
std::uint32_t CalcSortExpandLabelBuilder::GetPriority(Atom* atom, Atom* from) {
    std::uint32_t priority = atom->buildingMark ? 0u : 0x80000000u;
    if (labelOrder)
        priority += LabelOrderKey(atom->GetIndex());
    else if (atom->sourceAtom)
        priority += LabelOrderKey(atom->sourceAtom->GetIndex());
    if (from && SameLabelUnit(atom, from)) {
        priority += 4096;
        const Atom* first = nullptr;
        const int partners = CountUnitPartners(from, atom, &first);
        priority += 1024u * static_cast<std::uint32_t>(std::min(partners, 2));
        // A single partner that itself has three or more partners counts 1024 + 512 = 1536, which
        // is still below the 2048 given for two partners.
        if (partners == 1 && CountUnitPartners(first, atom, nullptr) >= 3) priority += 512;
    }
    return priority + CalcSortBuilder::GetPriority(atom, from);
}

bool CalcSortExpandLabelBuilder::IsCollinearReference(Atom* c, Atom* a, Atom* b) {
    if (!c || !a || !b || !SameLabelUnit(c, a) || !SameLabelUnit(c, b)) return false;
    return CalcSortBuilder::IsCollinearReference(c, a, b);
}

// True when `c` should replace `cur` as the reference being chosen. The tests run from strongest
// to weakest: special cases first, then membership of the atom's label unit, then agreement with
// the references of the origin atom, and last the general rule of the base class.
bool CalcSortExpandLabelBuilder::CompareReferenceBonds(Atom* c, Atom* cur, Atom* atom, std::int32_t kind,
                                                       bool& tie) {
    tie = false;
    if (!cur) return true;
    Atom* d = atom->GetDistanceAtom();
    Atom* a = atom->GetAngleAtom();
    const Atom* picked[2] = {nullptr, nullptr};
    switch (kind) {
    case 0:
        picked[0] = atom;
        break;
    case 1:
        picked[0] = d;
        break;
    case 2:
        picked[0] = a;
        break;
    default:
        picked[0] = d, picked[1] = a;
        break;
    }
    // Atoms of a released substructure that stand for no other atom have no origin to copy, so the
    // candidates are reported as equal. An empty slot in `picked` counts as false here.
    if (IsReleasedWithoutOrigin(picked[0]) || IsReleasedWithoutOrigin(picked[1])) {
        tie = true;
        return true;
    }
    // `cur` was itself defined from the same distance and angle references with `c` as its third
    // one, so it is kept.
    if (kind == 3 && cur->GetDistanceAtom() == d && cur->GetAngleAtom() == a && cur->GetDihedralAtom() == c)
        return false;
    // The references of `r` are the pattern to copy: those of the origin atom when there is one,
    // otherwise the atom's own.
    const Atom* r = atom->sourceAtom ? atom->sourceAtom : atom;
    if (HasLabelLink(r) || HasLabelLink(atom)) {
        bool inC, inCur;
        if (kind == 0) {
            inC = SameLabelUnit(c, atom);
            inCur = SameLabelUnit(cur, atom);
        } else {
            inC = SameLabelUnit(c, atom) && SameLabelUnit(c, d);
            // For the later kinds `cur` is looked at only once `c` is known to be in the unit.
            // When `c` is outside it, membership decides nothing and the origin's references below
            // do.
            inCur = inC && SameLabelUnit(cur, d);
        }
        if (inC && !inCur) return true;
        if (kind == 0 && inCur && !inC) return false;
        // With both in the unit, the candidate must be directly linked by a distance reference, in
        // either direction, to the atom it hangs on. It loses without that link and wins when only
        // `cur` lacks its own.
        if (inC && inCur) {
            if (kind == 3) {
                if (!InTreeRelation(c, d)) return false;
                if (!InTreeRelation(cur, a)) return true;
            } else if (kind == 2) {
                if (!InTreeRelation(c, a)) return false;
                if (!InTreeRelation(cur, a)) return true;
            }
        }
        const Atom* forC = nullptr;
        const Atom* forCur = nullptr;
        switch (kind) {
        case 0:
            forC = forCur = r->GetDistanceAtom();
            break;
        case 1:
            forC = forCur = r->GetAngleAtom();
            break;
        case 2:
            forC = forCur = r->GetDihedralAtom();
            break;
        default:
            forCur = r->GetAngleAtom();
            forC = r->GetDihedralAtom();
            break;
        }
        const bool cMatches = forC && SameOrigin(c, forC);
        const bool curMatches = forCur && SameOrigin(cur, forCur);
        // Only a one-sided match settles the choice. When both or neither stand for the origin's
        // reference, the base class decides.
        if (cMatches != curMatches) return cMatches;
    }
    return CalcSortBuilder::CompareReferenceBonds(c, cur, atom, kind, tie);
}

Atom* LabelExpansionContext::OrderAllAtoms() {
    ConnectionTable& model = Model();
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->UpdateFragments();
    PerceiveRingAtoms(model);
    model.ClearAtomMarks();
    CalcSortBuilder builder(model, m_mode);
    builder.SeedCandidates();
    for (std::int32_t i = 0; i < model.GetNumAtoms(); ++i) {
        Atom* from = nullptr;
        Atom* atom = builder.NextAtom(i, from);
        if (!atom) break;
        // The chosen atom is swapped into position i, so the list order becomes the building order
        // and the atoms before i are the ones already handled.
        model.SwapAtoms(i, atom->GetIndex());
        builder.AssignReferenceAtoms(atom, from);
        builder.UpdateClosureStates(atom);
        atom->ComputeInternalCoordinates();
        atom->workMark = 1;
    }
    return nullptr;
}

// Works in two passes. The first orders the atoms and gives them references and values, leaving
// some sides and dihedrals open. The second goes through the finished order, settles what was left
// open and computes the positions. Atoms before `first` count as built and are not placed again.
Atom* LabelExpansionContext::PlaceExpandedAtoms(std::int32_t first, bool onlyWhenAttached, bool labelOrder) {
    ConnectionTable& model = Model();
    const std::int32_t count = model.GetNumAtoms();
    first = std::clamp<std::int32_t>(first, 0, count);
    // With `onlyWhenAttached`, one bond between a selected and an unselected atom is enough to
    // turn adjustment on. While it stays off, the run still sets the order, references and values
    // but moves no atom.
    bool doAdjust = !onlyWhenAttached;
    for (const Bond* bond : model.GetBonds())
        if ((bond->GetAtom1()->selectedMark != 0) != (bond->GetAtom2()->selectedMark != 0)) doAdjust = true;
    PerceiveRingAtoms(model);
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->UpdateFragments();
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    model.ClearAtomMarks();
    for (std::int32_t i = 0; i < first; ++i)
        model.GetAtom(i)->workMark = 1;

    // The first atom of a whole model: the atom that takes over the first one's place, or the first new
    // atom that stands for nothing.
    std::int32_t position = first;
    if (first == 0 && count > 0) {
        CalcSortExpandLabelFirstAtomBuilder firstBuilder(model, m_mode);
        firstBuilder.labelOrder = labelOrder;
        Atom* head = model.GetAtom(0);
        Atom* arrived = nullptr;
        if (head->secondLink && head->secondLink->GetIndex() >= 0 && head->secondLink->GetIndex() < count) {
            arrived = head->secondLink;
        } else if (!head->IsBuildMarkClear()) {
            for (std::int32_t i = 1; i < count && !arrived; ++i) {
                Atom* atom = model.GetAtom(i);
                if (atom->IsBuildMarkClear() && !HasLabelLink(atom)) arrived = atom;
            }
        }
        if (arrived) {
            model.SwapAtoms(0, arrived->GetIndex());
            // The first atom has no proposing atom, hence the null. The main loop then starts at
            // position 1; if no atom was found here, it starts at 0 and picks the first atom
            // itself.
            firstBuilder.AssignReferenceAtoms(arrived, nullptr);
            arrived->workMark = 1;
            position = 1;
        }
    }

    CalcSortExpandLabelBuilder builder(model, m_mode);
    builder.labelOrder = labelOrder;
    builder.SeedCandidates();
    for (std::int32_t i = position; i < count; ++i) {
        Atom* from = nullptr;
        Atom* atom = builder.NextAtom(i, from);
        // GetPriority ranks atoms with a clear mark above the others, so the first marked atom
        // offered ends the ordering.
        if (!atom || !atom->IsBuildMarkClear()) break;
        model.SwapAtoms(i, atom->GetIndex());
        builder.AssignReferenceAtoms(atom, from);
        builder.UpdateClosureStates(atom);
        AssignLabelValues(atom, false);
        // Kind 3 means that the side is still undecided.
        if (atom->selectedMark && atom->GetDihedralKind() == 3) {
            if (!atom->sourceAtom && atom->spareMark) {
                std::int32_t side = DecideSide(atom, atom->GetDistanceAtom(), atom->GetAngleAtom(),
                                               atom->GetDihedralAtom(), true);
                if (side != 3) {
                    // The side is stored before the sibling test so that the test sees the
                    // complete definition. If a sibling already has the same one, the sign is
                    // reversed, +1 becoming -1, because two atoms with equal values and references
                    // would land on one point.
                    atom->SetDihedralKind(side);
                    if (SiblingHasSameDefinition(atom)) side = -side;
                }
                atom->SetDihedralKind(side);
            } else {
                // The recorded side is 3 when a position is missing, which leaves the choice to
                // the second pass.
                atom->SetDihedralKind(RecordedSide(atom, atom->GetDistanceAtom(), atom->GetAngleAtom(),
                                                   atom->GetDihedralAtom()));
            }
        }
        atom->workMark = 1;
    }

    if (doAdjust) AdjustLabelAngles(*this, first);

    // The marks start afresh, so that in the second pass too an atom is marked only after its
    // values are final and it has been placed.
    model.ClearAtomMarks();
    for (std::int32_t i = 0; i < first; ++i)
        model.GetAtom(i)->workMark = 1;
    for (std::int32_t i = first; i < model.GetNumAtoms(); ++i) {
        Atom* atom = model.GetAtom(i);
        if (!atom->IsBuildMarkClear()) break;
        Atom* d = atom->GetDistanceAtom();
        if (atom->GetDihedralKind() == 3) {
            ResolveSideFromNeighbours(model, atom);
            if (atom->GetDihedralKind() == 3 && d) {
                int rectifiers = 0;
                for (int k = 0; k < d->GetNumBonds(); ++k)
                    if (d->GetBond(k)->IsRealBond() && d->GetNeighbour(k)->rectificationFlag) ++rectifiers;
                const int geometry = d->GetTypeGeometry();
                // With more than one rectifying neighbour on the centre, +1 is taken without a
                // warning. Otherwise a tetrahedral centre with differing branches, or a pyramidal
                // one, is reported, since there the two sides are different stereoisomers.
                if (rectifiers > 1) {
                    atom->SetDihedralKind(1);
                } else if ((geometry == kGeometryTetrahedral && !AreBranchesEquivalent(atom, d)) ||
                           geometry == kGeometryTrigonalPyramidal) {
                    ReportBuildWarning(model, "Warning: Stereochemistry ambiguous at", d);
                    atom->SetDihedralKind(1);
                }
            }
            // Either side gives the same arrangement here (a planar centre, equivalent branches); the
            // placement needs one.
            if (atom->GetDihedralKind() == 3) atom->SetDihedralKind(1);
        }
        if (atom->GetDihedralKind() == 0 && atom->GetDihedralAtom() &&
            atom->GetZMatrixDihedral() == InternalCoordinateBuilder::kNoValue) {
            // The first atom of the run keeps the dihedral its present coordinates show; later
            // atoms get a chosen one.
            if (i == first)
                atom->SetZMatrixDihedral(
                    DihedralAngleDegrees(atom, d, atom->GetAngleAtom(), atom->GetDihedralAtom()));
            else
                ChooseLabelDihedral(atom);
        }
        if (doAdjust) PresetDihedralForLonePairs(atom);
        if (doAdjust && atom->GetDihedralKind() != 0 && atom->GetDihedralAtom())
            FlipHandednessIfCrowded(atom, nullptr);
        // Only pairs that lie wholly in the atom's unit and have no shown bond between them are
        // measured again. This has to come before the placement below, because the measurement
        // uses the position the atom still holds.
        if (first > 0 && !HasLabelLink(atom)) {
            RemeasureChangedValues(atom, [atom](const Atom* p, const Atom* q) {
                const Bond* bond = FindBondBetween(p, q);
                return (bond && bond->IsShownBond()) || !(SameLabelUnit(p, atom) && SameLabelUnit(q, atom));
            });
        }
        if (doAdjust && d) {
            BalancePlanarCentreFor(*this, d, atom);
            // The model is told before the coordinates change. The atom's references stand earlier
            // in the order, so their positions are already final when this one is computed from
            // them.
            model.WillMoveAtom(atom);
            FinitePlace(atom);
        }
        atom->workMark = 1;
    }
    return nullptr;
}

// Measures from the current coordinates, and a change is passed down the definition: a new
// distance also forces the angle and the dihedral to be measured, since both involve the same atom
// pair. It stops at the first missing reference.
void LabelExpansionContext::RemeasureChangedValues(Atom* atom, const PairTest& keepGiven) {
    Atom* d = atom->GetDistanceAtom();
    if (!d) return;
    auto keep = [&](const Atom* p, const Atom* q) {
        if (keepGiven) return keepGiven(p, q);
        const Bond* bond = FindBondBetween(p, q);
        return bond && bond->IsShownBond();
    };
    const bool distChanged = !keep(atom, d);
    if (distChanged) atom->SetZMatrixDistance(AtomDistance(atom, d));
    Atom* a = atom->GetAngleAtom();
    if (!a) return;
    bool angleChanged = false;
    if (distChanged || !keep(d, a)) {
        atom->SetZMatrixAngle(AtomAngleDegrees(atom, d, a));
        angleChanged = true;
    }
    Atom* t = atom->GetDihedralAtom();
    if (!t) return;
    // With a side set, the dihedral slot holds a second angle, atom-d-t, so the pair to test is d
    // and t instead of a and t. The side depends on all the references and is taken anew when any
    // of the values was.
    if (atom->GetDihedralKind() != 0) {
        const bool thirdFails = !keep(d, t);
        if (distChanged || thirdFails) atom->SetZMatrixDihedral(AtomAngleDegrees(atom, d, t));
        if (distChanged || angleChanged || thirdFails)
            atom->SetDihedralKind(IsFourthAtomAbovePlane(atom, d, a, t));
    } else if (distChanged || !keep(d, a) || !keep(a, t)) {
        atom->SetZMatrixDihedral(DihedralAngleDegrees(atom, d, a, t));
    }
}
