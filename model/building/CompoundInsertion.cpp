// Adding a stored structure to a model: its atoms and bonds, placed at the atom they replace or attach to
// (or to the right of the model), bonded through the compound's attachment points, with its stored
// serial numbers, atom types, internal coordinates, groups and measurements.
#include "model/building/CompoundInsertion.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "forcefield/params/ParameterSet.h"
#include "model/building/LabelBackbone.h"
#include "model/building/LabelExpansionContext.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ApplyStoredTable.h"
#include "model/records/Compound.h"
#include "platform/FourCC.h"

namespace {

void SetBond(Bond* bond, std::int32_t type, std::int32_t order) {
    bond->SetBondType(type);
    bond->SetStoredOrder(order);
}

// A new attachment bond of the record's order code; false for a code that makes no bond.
bool OrderOfCode(std::uint8_t code, std::int32_t& type, std::int32_t& order) {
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

// An attachment onto atoms that are bonded already raises the bond instead.
void RaiseBond(Bond* bond, std::uint8_t code) {
    const std::int32_t type = bond->GetBondType();
    const std::int32_t stored = bond->GetStoredOrder();
    if (type == kBondTriple) return;
    switch (code) {
    case 1:
        if (type == kBondSingle || type == kBondDelocalized)
            SetBond(bond, kBondDouble, 2);
        else if (type == kBondDouble)
            SetBond(bond, kBondTriple, 3);
        else
            SetBond(bond, kBondSingle, 1);
        break;
    case 2:
        stored ? SetBond(bond, kBondTriple, 3) : SetBond(bond, kBondDouble, 2);
        break;
    case 3:
        SetBond(bond, kBondTriple, 3);
        break;
    case 6:
    case 7:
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

} // namespace

void RenumberNewAtoms(ConnectionTable& model, std::int32_t firstNew, std::int32_t start) {
    std::vector<bool> taken;
    auto take = [&](std::int32_t n) {
        if (n < 0) return;
        if (taken.size() <= static_cast<std::size_t>(n)) taken.resize(static_cast<std::size_t>(n) + 1);
        taken[static_cast<std::size_t>(n)] = true;
    };
    for (const Atom* atom : model.GetAtoms())
        if (atom->IsBuildMarkClear()) take(atom->GetSerialNumber());
    auto classOf = [](const Atom* atom) {
        const std::string& s = atom->GetSymbol();
        return s == "H" || s == "D" ? 1 : s == "Du" ? 2 : s == "Lp" ? 3 : 0;
    };
    std::int32_t next = std::max(start, 1);
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t i = firstNew; i < model.GetNumAtoms(); ++i) {
            Atom* atom = model.GetAtom(i);
            if (atom->GetSerialNumber() >= 0 || classOf(atom) != pass) continue;
            while (static_cast<std::size_t>(next) < taken.size() && taken[static_cast<std::size_t>(next)])
                ++next;
            atom->SetSerialNumber(next);
            take(next);
        }
}

ErrCode ApplyStoredAtomTypes(ConnectionTable& model, const ICompound& compound, std::int32_t firstNew) {
    if (!compound.HasAtomTypeNames() || !gBuildingAtomTypeTable) return 0;
    std::vector<std::string> names;
    if (ErrCode err = compound.GetAtomTypeNames(names)) return err;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int64_t at = firstNew + static_cast<std::int64_t>(i);
        if (at >= model.GetNumAtoms() || names[i].empty()) continue;
        const AtomTypeEntry* type =
            LookupOrReport([&] { return gBuildingAtomTypeTable->FindByName(names[i]); },
                           static_cast<const AtomTypeEntry*>(nullptr));
        if (type) model.SetAtomTypeAndApply(model.GetAtom(static_cast<std::int32_t>(at)), type);
    }
    model.UpdateRectificationFlags();
    return 0;
}

ErrCode ConnectionTable::AddCompound(const ICompound& compound, const std::vector<std::int32_t>& replacedIn,
                                     const std::vector<std::int32_t>& attachIn, bool keepStructure,
                                     bool keepCoordinates) {
    std::vector<std::int32_t> replaced = replacedIn;
    std::vector<std::int32_t> attachTo = attachIn;
    const std::int32_t firstNew = GetNumAtoms();
    auto atomAt = [&](std::int32_t index) {
        return index >= 0 && index < GetNumAtoms() ? GetAtom(index) : nullptr;
    };
    std::vector<AttachmentEntry> records;
    if (compound.HasAttachments())
        if (ErrCode err = compound.GetAttachments(records)) return err;
    const bool wholeModel = static_cast<std::int32_t>(replaced.size()) == firstNew;

    // Where the compound goes, and the serial number its atoms count from.
    Point3D offset(0, 0, 0);
    std::int32_t serial = 1;
    if (!replaced.empty() && !wholeModel && atomAt(replaced.front())) {
        offset = atomAt(replaced.front())->GetXYZ();
        serial = atomAt(replaced.front())->GetSerialNumber();
    } else if (!attachTo.empty() && atomAt(attachTo.front())) {
        offset = atomAt(attachTo.front())->GetXYZ();
        serial = atomAt(attachTo.front())->GetSerialNumber() + 1;
    } else if (!wholeModel) {
        double largest = -std::numeric_limits<double>::infinity();
        for (const Atom* atom : GetAtoms())
            largest = std::max(largest, atom->GetXYZ().x);
        offset = Point3D(largest + 2.0, 0, 0);
    }
    if (!wholeModel && compound.HasCartesianCoordinates()) {
        std::vector<Point3D> points;
        if (ErrCode err = compound.GetCartesianCoordinates(points)) return err;
        std::size_t lead = 0;
        if (!records.empty())
            lead = static_cast<std::size_t>(std::max(records.front().atom, 0));
        else
            for (std::size_t i = 1; i < points.size(); ++i)
                if (points[i].x < points[lead].x) lead = i;
        if (lead < points.size()) offset = offset - points[lead];
    }
    if (keepCoordinates) offset = Point3D(0, 0, 0);

    if (ErrCode err = compound.CreateAtoms(*this, offset)) return err;
    if (ErrCode err = compound.CreateBonds(*this, firstNew)) return err;
    const std::int32_t added = GetNumAtoms() - firstNew;
    auto newAt = [&](std::int32_t k) { return k >= 0 && k < added ? GetAtom(firstNew + k) : nullptr; };
    if (added > 0) {
        for (std::int32_t k = 0; k < added; ++k)
            newAt(k)->SetSubstructure(nullptr);
        PerceiveLabelBackbone(*this, added);
        if (records.empty() || attachTo.empty())
            if (ErrCode err = ApplyStoredAtomTypes(*this, compound, firstNew)) return err;
        if (!keepStructure) {
            for (std::int32_t index : replaced)
                if (Atom* atom = atomAt(index)) atom->buildingMark = 1;
            for (std::int32_t index : replaced) {
                Atom* atom = atomAt(index);
                if (!atom) continue;
                for (int b = atom->GetNumBonds() - 1; b >= 0; --b) {
                    Bond* bond = atom->GetBond(b);
                    const Atom* other = bond->GetOtherAtom(atom);
                    if (other && !other->buildingMark) RemoveBond(bond);
                }
            }
            LabelExpansionContext(*this).MarkReplacedAtoms(replaced, attachTo);
            if (!records.empty() && !replaced.empty() && !wholeModel) {
                Atom* old = atomAt(replaced.front());
                Atom* lead = newAt(records.front().atom);
                if (old && lead) {
                    old->secondLink = lead;
                    lead->sourceAtom = old;
                    lead->SetSerialNumber(old->GetSerialNumber());
                }
            }
            for (std::size_t r = 0; r < records.size() && r < attachTo.size(); ++r) {
                Atom* mine = newAt(records[r].atom);
                Atom* theirs = atomAt(attachTo[r]);
                if (!mine || !theirs || mine == theirs) continue;
                if (Bond* bond = FindBondBetween(mine, theirs)) {
                    RaiseBond(bond, records[r].count);
                    continue;
                }
                std::int32_t type = 0, order = 0;
                if (!OrderOfCode(records[r].count, type, order)) continue;
                Bond* bond = CreateBond(mine, theirs);
                if (!bond) return 1;
                SetBond(bond, type, order);
            }
        }
    }

    // Serial numbers: the free ones from the start for an insertion, else the stored ones.
    if (!wholeModel) {
        for (std::int32_t k = 0; k < added; ++k)
            if (!newAt(k)->sourceAtom) newAt(k)->SetSerialNumber(-1);
        RenumberNewAtoms(*this, firstNew, serial);
    } else {
        std::vector<std::int32_t> serials;
        if (compound.HasSerialNumbers())
            if (ErrCode err = compound.GetSerialNumbers(serials)) return err;
        for (std::int32_t k = 0; k < added; ++k)
            newAt(k)->SetSerialNumber(static_cast<std::size_t>(k) < serials.size()
                                          ? serials[static_cast<std::size_t>(k)]
                                          : firstNew + k + 1);
    }
    MarkRingsDirty(*this);
    PerceiveRingAtoms(*this);

    if (wholeModel && compound.HasInternalCoordinates()) {
        std::vector<InternalCoordinateRecord> table;
        if (ErrCode err = compound.GetInternalCoordinates(table)) return err;
        for (const InternalCoordinateRecord& r : table) {
            Atom* atom = newAt(r.atom);
            if (!atom) continue;
            atom->SetDistanceAtom(newAt(r.distanceAtom));
            atom->SetAngleAtom(newAt(r.angleAtom));
            atom->SetDihedralAtom(newAt(r.dihedralAtom));
            atom->SetDihedralKind(static_cast<std::int16_t>(r.kind));
            if (newAt(r.distanceAtom)) atom->SetZMatrixDistance(r.distance);
            if (newAt(r.angleAtom)) atom->SetZMatrixAngle(r.angle);
            if (newAt(r.dihedralAtom)) atom->SetZMatrixDihedral(r.dihedral);
        }
    }
    if (const auto* stored = dynamic_cast<const Compound*>(&compound)) {
        if (ErrCode err = ApplyStoredTable(*this, MakeFourCC("GRUP"), firstNew, *stored)) return err;
        if (ErrCode err = ApplyStoredTable(*this, MakeFourCC("cMSR"), firstNew, *stored)) return err;
    }
    RebuildFreeSerialNumbers();
    return 0;
}
