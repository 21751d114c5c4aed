/*
 * Puts the atoms and bonds of a compound into a model, either as the whole document, in place of
 * some atoms, attached to others, or free beside what is there. RunLabelExpansion collects the
 * replaced atoms and attachment points and passes them to AddCompound, which does the work in a
 * fixed order: placement, creation, bonding, numbering, perception, internal coordinates, building
 * and view refresh. The helpers order the attachment points and turn attachment codes into bonds.
 * Building marks on the replaced atoms carry state between these steps, so they must be set before
 * attachments are ordered or old bonds removed.
 */
#include "model/building/CompoundInsertion.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "model/building/BuildingOperations.h"
#include "model/building/LabelBackbone.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/building/LabelExpansionContext.h"
#include "model/building/VarSwitcher.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/records/ApplyStoredTable.h"
#include "model/records/Compound.h"
#include "platform/FourCC.h"

namespace {

void SetBond(Bond* bond, std::int32_t type, std::int32_t order) {
    bond->SetBondType(type);
    bond->SetStoredOrder(order);
}

// An attachment onto atoms that are bonded already raises the bond instead.
void RaiseBond(Bond* bond, std::uint8_t code) {
    const std::int32_t type = bond->GetBondType();
    const std::int32_t stored = bond->GetStoredOrder();
    // A triple bond is the ceiling: whatever the code, it stays as it is.
    if (type == kBondTriple) return;
    switch (code) {
    case 1:
        // Code 1 goes up one step: single or delocalized becomes double, double becomes triple,
        // and a bond of another type, such as zero order, becomes single.
        if (type == kBondSingle || type == kBondDelocalized)
            SetBond(bond, kBondDouble, 2);
        else if (type == kBondDouble)
            SetBond(bond, kBondTriple, 3);
        else
            SetBond(bond, kBondSingle, 1);
        break;
    case 2:
        // The stored order decides here, not the type: a bond of order 0 becomes double, one that
        // already counts becomes triple.
        stored ? SetBond(bond, kBondTriple, 3) : SetBond(bond, kBondDouble, 2);
        break;
    case 3:
        SetBond(bond, kBondTriple, 3);
        break;
    case 6:
    case 7:
        // Codes 6 and 7 act alike on an existing bond: single becomes double, double or
        // delocalized becomes triple, and a bond of stored order 0 becomes delocalized with order
        // 1.
        if (stored && type != kBondSingle)
            SetBond(bond, kBondTriple, 3);
        else if (stored)
            SetBond(bond, kBondDouble, 2);
        else
            SetBond(bond, kBondDelocalized, 1);
        break;
    case 8:
        if (type == kBondNotReal) bond->SetBondType(kBondZeroOrder);
        break;
    default:
        break;
    }
}

// Whether a neighbour of `first` that carries the replaced mark is bonded to `second`.
bool SharesReplacedNeighbour(const Atom* first, const Atom* second) {
    for (int i = 0; i < first->GetNumBonds(); ++i) {
        const Atom* neighbour = first->GetNeighbour(i);
        // Relies on the replaced atoms being marked already and still having their bonds to the
        // atoms around them.
        if (neighbour && neighbour->buildingMark != 0 && FindBondBetween(neighbour, second)) return true;
    }
    return false;
}

// From its third entry on, an attachment that shares no replaced neighbour with any entry before it moves
// to just after the first entry (from the second on) that does, so that the attachments of one replaced
// atom follow each other.
void OrderAttachments(const ConnectionTable& model, std::vector<std::int32_t>& attachTo) {
    auto atom = [&](std::size_t k) { return model.FindAtomAt(attachTo[k]); };
    auto sharesWithEarlier = [&](std::size_t k) {
        const Atom* a = atom(k);
        for (std::size_t j = 0; a && j < k; ++j)
            if (const Atom* b = atom(j); b && SharesReplacedNeighbour(b, a)) return true;
        return false;
    };
    // The first two entries never move. With entries A, B, C, D where B and C share a replaced
    // neighbour with an earlier entry and D does not, k = 3 stops at m = 1 and gives A, B, D, C.
    // The entries pushed up have been examined already, so going on with k + 1 skips none. The
    // order matters because AddCompound pairs attachment records with these entries by position.
    for (std::size_t k = 2; k < attachTo.size(); ++k) {
        if (sharesWithEarlier(k)) continue;
        for (std::size_t m = 1; m < k; ++m) {
            if (!sharesWithEarlier(m)) continue;
            const std::int32_t moved = attachTo[k];
            attachTo.erase(attachTo.begin() + static_cast<std::ptrdiff_t>(k));
            attachTo.insert(attachTo.begin() + static_cast<std::ptrdiff_t>(m + 1), moved);
            break;
        }
    }
}

// A building option byte of the model, to switch for a scope (the options are the model's own record).
std::uint8_t& OptionByte(const std::uint8_t& byte) {
    // Casting const away is valid only because the options belong to a model that is not itself
    // const; do not use it on a constant object.
    return const_cast<std::uint8_t&>(byte);
}

} // namespace

// Gives the type and stored order of a new bond for an attachment code. For a code outside the
// list, such as 0, 4 or 5, it returns false and leaves both outputs untouched, and AddCompound
// then makes no bond.
bool AttachmentBondOfCode(std::uint8_t code, std::int32_t& type, std::int32_t& order) {
    switch (code) {
    case 1:
        type = kBondSingle, order = 1;
        return true;
    case 2:
        type = kBondDouble, order = 2;
        return true;
    case 3:
        type = kBondTriple, order = 3;
        return true;
    case 6:
        // Codes 6 and 7 both give a delocalized bond and differ only in the stored order, 1
        // against 2.
        type = kBondDelocalized, order = 1;
        return true;
    case 7:
        type = kBondDelocalized, order = 2;
        return true;
    case 8:
        type = kBondZeroOrder, order = 0;
        return true;
    case 9:
        type = kBondNotReal, order = 0;
        return true;
    default:
        return false;
    }
}

ErrCode ConnectionTable::AddCompound(const ICompound& compound, const std::vector<std::int32_t>& replacedIn,
                                     const std::vector<std::int32_t>& attachIn, bool keepStructure,
                                     bool keepViewFocus, bool keepCoordinates) {
    std::vector<std::int32_t> replaced = replacedIn;
    // A copy, because OrderAttachments rearranges the list and the caller's must stay as it was.
    std::vector<std::int32_t> attachTo = attachIn;
    const auto* stored = dynamic_cast<const Compound*>(&compound);
    const std::int32_t firstNew = GetNumAtoms();
    // Decided by count alone: an empty model with nothing replaced (0 == 0) is a whole document,
    // and so is a model of 5 atoms with 5 replaced, while 5 atoms with none replaced is an
    // insertion.
    const bool wholeModel = static_cast<std::int32_t>(replaced.size()) == firstNew;
    // A whole document with stored electronic-structure results is taken as it is: no rectification.
    const std::uint8_t& autoRectify = GetBuildingOptions().autoRectify;
    const bool storedResults = stored && wholeModel && stored->HasChunk(MakeFourCC("pEsC"));
    VarSwitcher<std::uint8_t> rectify(OptionByte(autoRectify), storedResults ? 0 : autoRectify);
    LabelExpansionContext context(*this);
    std::vector<AttachmentEntry> records;
    if (compound.HasAttachments())
        if (ErrCode err = compound.GetAttachments(records)) return err;
    // May be null for a model without groups, so the uses below test it first.
    ModelGroupHierarchy* hierarchy = GetGroupHierarchy();

    // Where the compound goes, the group its atoms join and the serial number they count from.
    Point3D offset(0, 0, 0);
    std::int32_t serial = 1;
    ModelGroup* parent = nullptr;
    // The first replaced atom gives its own position, serial number and fragment; failing that,
    // the first attachment atom gives its position and fragment, and numbering starts one after
    // it.
    if (!replaced.empty() && !wholeModel && FindAtomAt(replaced.front())) {
        const Atom* anchor = FindAtomAt(replaced.front());
        offset = anchor->GetXYZ();
        serial = anchor->GetSerialNumber();
        parent = anchor->GetFragment();
    } else if (!attachTo.empty() && FindAtomAt(attachTo.front())) {
        const Atom* anchor = FindAtomAt(attachTo.front());
        offset = anchor->GetXYZ();
        serial = anchor->GetSerialNumber() + 1;
        parent = anchor->GetFragment();
    } else if (!wholeModel) {
        // Starting from minus infinity finds the true maximum even when all x values are negative.
        // With a largest x of 3.5 the offset becomes (5.5, 0, 0).
        double largest = -std::numeric_limits<double>::infinity();
        for (const Atom* atom : GetAtoms())
            largest = std::max(largest, atom->GetXYZ().x);
        offset = Point3D(largest + 2.0, 0, 0);
        if (hierarchy) parent = hierarchy->CreateFragment("", "", false);
    }
    if (!wholeModel && compound.HasCartesianCoordinates()) {
        std::vector<Point3D> points;
        if (ErrCode err = compound.GetCartesianCoordinates(points)) return err;
        // The lead atom is the one that should land on the chosen spot: the atom of the first
        // attachment record, or without records the one with the smallest x, the first of equals.
        // A negative record index counts as 0.
        std::size_t lead = 0;
        if (!records.empty())
            lead = static_cast<std::size_t>(std::max(records.front().atom, 0));
        else
            for (std::size_t i = 1; i < points.size(); ++i)
                if (points[i].x < points[lead].x) lead = i;
        // Subtracting the lead's own position turns the target into a shift: target x 5.5 and lead
        // x 1.5 give 4.0, which brings the lead to 5.5. An index past the points leaves the offset
        // alone.
        if (lead < points.size()) offset = offset - points[lead];
    }
    // Comes last so that it overrides the placement above; the parent group and the starting
    // serial number stay as chosen.
    if (keepCoordinates) offset = Point3D(0, 0, 0);

    if (ErrCode err = compound.CreateAtoms(*this, offset)) return err;
    if (ErrCode err = compound.CreateBonds(*this, firstNew)) return err;
    const std::int32_t added = GetNumAtoms() - firstNew;
    // Holding pointers keeps k the compound's own atom index, whatever place the atom has in the
    // model's list later.
    std::vector<Atom*> newAtoms(m_atoms.begin() + firstNew, m_atoms.end());
    // Gives null for an index outside the compound, negative ones included; the attachment and
    // reference lookups below depend on that.
    auto newAt = [&](std::int32_t k) {
        return k >= 0 && k < static_cast<std::int32_t>(newAtoms.size())
                   ? newAtoms[static_cast<std::size_t>(k)]
                   : nullptr;
    };
    if (added > 0) {
        for (std::int32_t k = 0; k < added; ++k) {
            Atom* atom = newAt(k);
            atom->SetSubstructure(nullptr);
            atom->secondCode = k;
            // An atom that already has a parent after creation keeps it.
            if (hierarchy && parent && !atom->GetParent())
                hierarchy->AddObject(atom, compound.GroupForAtom(*this, parent, atom));
        }
        PerceiveLabelBackbone(*this, added);
        MarkAtomsFrom(firstNew);
        if (records.empty() || attachTo.empty())
            if (ErrCode err = context.ApplyStoredAtomTypes(compound, firstNew)) return err;
        if (!keepStructure) {
            if (hierarchy) hierarchy->UpdateFragments();
            // The marks must be set first: OrderAttachments reads them, and the bond loop below
            // uses them to tell bonds within the replaced group from bonds leading out of it.
            for (std::int32_t index : replaced)
                if (Atom* atom = FindAtomAt(index)) atom->buildingMark = 1;
            // Must run before the bonds are removed, since it finds shared replaced atoms through
            // those very bonds.
            OrderAttachments(*this, attachTo);
            for (std::int32_t index : replaced) {
                Atom* atom = FindAtomAt(index);
                if (!atom) continue;
                // Runs backwards because RemoveBond shortens the list being walked. Only bonds to
                // unmarked atoms go; those between two replaced atoms stay.
                for (int b = atom->GetNumBonds() - 1; b >= 0; --b) {
                    Bond* bond = atom->GetBond(b);
                    const Atom* other = bond->GetOtherAtom(atom);
                    if (other && !other->buildingMark) RemoveBond(bond);
                }
            }
            context.MarkReplacedAtoms(replaced, attachTo);
            if (!records.empty() && !replaced.empty() && !wholeModel) {
                Atom* old = FindAtomAt(replaced.front());
                Atom* lead = newAt(records.front().atom);
                if (old && lead) {
                    // Ties the first replaced atom to the lead atom that takes over its serial
                    // number. The sourceAtom link also keeps that number from being cleared in the
                    // numbering step below.
                    old->secondLink = lead;
                    lead->sourceAtom = old;
                    lead->SetSerialNumber(old->GetSerialNumber());
                }
            }
            // Record r belongs to attachment r, and the shorter list ends the pairing.
            for (std::size_t r = 0; r < records.size() && r < attachTo.size(); ++r) {
                Atom* mine = newAt(records[r].atom);
                Atom* theirs = FindAtomAt(attachTo[r]);
                if (!mine || !theirs || mine == theirs) continue;
                // Two records may join the same pair of atoms: with code 1 twice, the first
                // creates a single bond and the second finds it and raises it to double.
                if (Bond* bond = FindBondBetween(mine, theirs)) {
                    RaiseBond(bond, records[r].count);
                    continue;
                }
                std::int32_t type = 0, order = 0;
                if (!AttachmentBondOfCode(records[r].count, type, order)) continue;
                Bond* bond = CreateBond(mine, theirs);
                if (!bond) return 1;
                SetBond(bond, type, order);
            }
        }
    }

    // Serial numbers: the free ones from the start for an insertion, else the stored ones.
    if (!wholeModel) {
        // Clears the new atoms' numbers to -1 before RenumberNewAtoms runs, except on an atom that
        // took its number from a replaced one.
        for (Atom* atom : newAtoms)
            if (!atom->sourceAtom) atom->SetSerialNumber(-1);
        context.RenumberNewAtoms(firstNew, serial);
    } else {
        std::vector<std::int32_t> serials;
        if (compound.HasSerialNumbers())
            if (ErrCode err = compound.GetSerialNumbers(serials)) return err;
        if (!serials.empty()) {
            // A stored list that is too short is filled up by position: with firstNew 0, five
            // atoms and three stored numbers, the last two get 4 and 5.
            for (std::int32_t k = 0; k < added; ++k)
                newAt(k)->SetSerialNumber(static_cast<std::size_t>(k) < serials.size()
                                              ? serials[static_cast<std::size_t>(k)]
                                              : firstNew + k + 1);
        } else {
            for (std::int32_t i = 0; i < GetNumAtoms(); ++i)
                GetAtom(i)->SetSerialNumber(i + 1);
        }
    }
    RebuildFreeSerialNumbers();
    // Ring data must be marked out of date after the bond changes and before perception, so that
    // the new bonds are taken into account.
    MarkRingsDirty(*this);
    PerceiveRingAtoms(*this);
    // A document read as it is stored keeps its atoms' types, charges and colours.
    const bool asStored = wholeModel && keepStructure;
    if (GetBuildingOptions().autoCleanup && !asStored) {
        if (ErrCode err = TypeAtomsFrom(firstNew)) return err;
        if (!keepStructure) {
            m_perceptionNeeded = true;
            if (ErrCode err = PerceiveModel()) return err;
        }
    }

    // Internal coordinates of a whole document; a table in which an atom comes before a reference of its
    // own cannot be used as it is.
    bool complete = false;
    if (wholeModel && compound.HasInternalCoordinates()) {
        std::vector<InternalCoordinateRecord> table;
        if (ErrCode err = compound.GetInternalCoordinates(table)) return err;
        complete = true;
        // Maps each atom to its row in the table; -1 stays for an atom without a row, which then
        // cannot serve as a valid reference.
        std::vector<std::int32_t> order(newAtoms.size(), -1);
        for (std::size_t p = 0; p < table.size(); ++p)
            if (table[p].atom >= 0 && static_cast<std::size_t>(table[p].atom) < order.size())
                order[static_cast<std::size_t>(table[p].atom)] = static_cast<std::int32_t>(p);
        // The index -2 stands for no reference and passes. Any other reference must be an atom of
        // the compound with an earlier row: an atom in row 3 that refers to one in row 5 fails.
        auto before = [&](std::int32_t reference, std::int32_t atom) {
            if (reference == -2) return true;
            return newAt(reference) && order[static_cast<std::size_t>(reference)] >= 0 &&
                   order[static_cast<std::size_t>(reference)] < order[static_cast<std::size_t>(atom)];
        };
        for (const InternalCoordinateRecord& r : table) {
            Atom* atom = newAt(r.atom);
            if (!atom) continue;
            atom->SetDistanceAtom(newAt(r.distanceAtom));
            atom->SetAngleAtom(newAt(r.angleAtom));
            atom->SetDihedralAtom(newAt(r.dihedralAtom));
            atom->SetDihedralKind(static_cast<std::int16_t>(r.kind));
            // A value is written only where its reference atom exists, since without one it
            // measures nothing.
            if (newAt(r.distanceAtom)) atom->SetZMatrixDistance(r.distance);
            if (newAt(r.angleAtom)) atom->SetZMatrixAngle(r.angle);
            if (newAt(r.dihedralAtom)) atom->SetZMatrixDihedral(r.dihedral);
            // One row out of order spoils the table as a whole, but its references and values have
            // been set all the same; the flag goes to BuildNewAtoms, inverted.
            if (!before(r.distanceAtom, r.atom) || !before(r.angleAtom, r.atom) ||
                !before(r.dihedralAtom, r.atom))
                complete = false;
        }
    }
    if (stored) {
        if (ErrCode err = ApplyStoredTable(*this, MakeFourCC("GRUP"), firstNew, *stored)) return err;
        if (ErrCode err = ApplyStoredTable(*this, MakeFourCC("cMSR"), firstNew, *stored)) return err;
    }

    if (firstNew > 0 && added > 0) {
        // Building starts at the first old atom whose build mark is not clear, or at the first new
        // atom if there is none. With 10 old atoms and a mark on index 4 it starts at 4, otherwise
        // at 10.
        std::int32_t start = firstNew;
        for (std::int32_t i = 0; i < firstNew; ++i)
            if (!GetAtom(i)->IsBuildMarkClear()) {
                start = i;
                break;
            }
        if (ErrCode err = context.BuildNewAtoms(firstNew, start, !replaced.empty(), keepStructure, !complete,
                                                true, false))
            return err;
    }
    {
        InternalCoordinateBuilder filler(*this);
        if (ErrCode err = filler.FillAllOpenValences(firstNew == 0)) return err;
    }
    if (!keepStructure && !keepCoordinates) PlaceBesideExisting(*this, newAtoms);

    m_derivedAtoms.clear();
    UpdateViewAfterBuild(false, !keepViewFocus && !keepCoordinates);
    {
        const std::uint8_t& centre = GetBuildingOptions().autoCenter;
        // Automatic centring is off for this refresh when the view focus is to be kept; the inner
        // block limits the switch to the refresh.
        VarSwitcher<std::uint8_t> focus(OptionByte(centre), keepViewFocus ? 0 : centre);
        if (ErrCode err = RefreshAfterBuild()) return err;
    }
    if (wholeModel && stored) {
        // The compound came in as const, so the model data is read from a copy.
        Compound settings = *stored;
        return ReadModelData(settings, 1);
    }
    return 0;
}

// Replaces the atoms that CollectReplacedAtoms names with the compound and joins it to the
// attachment points found with them. Passing false for keepStructure makes AddCompound cut the old
// bonds and create the new ones. If the collected atoms are the entire model, AddCompound treats
// the compound as a whole document.
ErrCode ConnectionTable::RunLabelExpansion(const ICompound& compound, bool keepCoordinates) {
    std::vector<std::int32_t> replaced;
    std::vector<std::int32_t> attachments;
    if (ErrCode err =
            CollectReplacedAtoms(*this, replaced, attachments, GetBuildingOptions().autoRectify != 0))
        return err;
    return AddCompound(compound, replaced, attachments, false, false, keepCoordinates);
}
