/*
 * Moves a substructure between three forms: an XML model document, the flat lists of CSubstructure
 * and the native records of a compound. Reading walks the element tree; atoms enter the lists
 * first and their identifiers go into a map, through which bonds, attachment points and attachment
 * coordinates turn identifiers into list indices. Writing goes the other way, building a temporary
 * document with fresh identifiers. Filling from a compound needs no map, since its records already
 * carry indices that only have to be range-checked.
 */
#include "forcefield/library/Substructure.h"

#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXObject.h"
#include "model/records/Compound.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAttachmentPoint.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"
#include "xmlmodel/VrxModel.h"

namespace {

// Nesting deeper than this is no model of ours; such elements are not descended into.
constexpr int kDeepestElement = 1000;
// Atom references are 16-bit: atoms past this index cannot be referred to and are not taken.
constexpr int kMostAtoms = std::numeric_limits<std::int16_t>::max() + 1;

} // namespace

// Empties the lists only; the identifier map and modelRead_ belong to a document read and are
// reset in ReadTree.
void CSubstructure::Clear() {
    atomSymbols.clear();
    atomPositions.clear();
    attachmentCoordinates.clear();
    bonds.clear();
    attachmentPoints.clear();
    atomCharges.clear();
}

// Indices start at 0, so callers take any negative answer as "no such atom".
int CSubstructure::AtomOfId(std::uint32_t id) const {
    const auto it = atomOfId_.find(id);
    return it == atomOfId_.end() ? -1 : it->second;
}

// False means that the parser gave no root. The lists are cleared when a model element is reached,
// not here, so a failed parse leaves the earlier contents in place.
bool CSubstructure::ReadFromStream(std::istream& in) {
    const std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in);
    if (!root) return false;
    ReadElement(*root);
    atomOfId_.clear();
    return true;
}

void CSubstructure::ReadElement(const PLXObject& element) {
    ReadTree(element, 0);
}

// The root has depth 0. An element at depth 1000 is still read itself, but its children are not,
// which bounds the recursion.
void CSubstructure::ReadChildren(const PLXObject& element, int depth) {
    if (depth >= kDeepestElement) return;
    // Children come by tag: within one parent atoms before bonds before attachment points before their
    // coordinates, so every atom of a parent is known before its bonds are read.
    for (const auto& [tag, child] : element.children) {
        ReadTree(*child, depth + 1);
        // Stops at the first model among the root's children; a model met elsewhere in the tree is
        // turned away by the modelRead_ test in ReadTree.
        if (element.GetTag() == VrxTag::VrxML && modelRead_) break;
    }
}

void CSubstructure::ReadTree(const PLXObject& element, int depth) {
    switch (element.GetTag()) {
    case VrxTag::VrxML:
        // Lets the same object read another document: without the reset, the flag left by the
        // previous one would make its model be skipped.
        modelRead_ = false;
        ReadChildren(element, depth);
        return;
    case VrxTag::model:
        // Only the first model of a document is read.
        if (modelRead_) return;
        // Set before the children are read, so a model nested in this one is ignored instead of
        // clearing the lists halfway.
        modelRead_ = true;
        atomOfId_.clear();
        Clear();
        ReadChildren(element, depth);
        return;
    case VrxTag::atom: {
        const auto* atom = dynamic_cast<const VrxAtom*>(&element);
        // With 32768 atoms at most, the highest index is 32767, which still fits 16 bits. An atom
        // turned away here gets no map entry, so records that name it are dropped as well.
        if (!atom || GetNumAtoms() >= kMostAtoms) return;
        const int index = GetNumAtoms();
        // emplace keeps the first entry: an atom repeating an identifier still gets its own place
        // in the lists, but references resolve to the earlier atom.
        atomOfId_.emplace(element.GetID(), index);
        atomSymbols.push_back(atom->symbol);
        atomPositions.push_back(atom->cartCoords);
        if (atom->charge != 0.0) atomCharges.push_back({static_cast<std::int16_t>(index), atom->charge});
        return;
    }
    // A record naming an atom the document has not given is dropped: it would otherwise point at an
    // atom that is not there, or at the wrong one.
    case VrxTag::bond: {
        const auto* bond = dynamic_cast<const VrxBond*>(&element);
        if (!bond) return;
        const int a1 = AtomOfId(bond->bondAtom1), a2 = AtomOfId(bond->bondAtom2);
        if (a1 < 0 || a2 < 0) return;
        bonds.push_back({static_cast<std::int16_t>(a1), static_cast<std::int16_t>(a2),
                         static_cast<std::uint8_t>(bond->bondOrder), bond->bondOrderType});
        return;
    }
    case VrxTag::attachmentPoint: {
        const auto* point = dynamic_cast<const VrxAttachmentPoint*>(&element);
        if (!point) return;
        const int atom = AtomOfId(point->attAtom);
        if (atom < 0) return;
        attachmentPoints.push_back({static_cast<std::int16_t>(atom), point->attBondOrder, 0});
        return;
    }
    case VrxTag::attachmentCoordinates: {
        const auto* cord = dynamic_cast<const VrxAttachmentCord*>(&element);
        if (!cord) return;
        AttachmentCoordinates record;
        // Each identifier is paired with the field it fills. Identifier 0 leaves the field at its
        // initial value, while a non-zero one that resolves to no atom drops the whole record,
        // including fields already set.
        for (auto [id, field] : {std::pair{cord->attAttAtom, &record.attachedAtom},
                                 std::pair{cord->attAngleAtom, &record.angleAtom},
                                 std::pair{cord->attThirdAtom, &record.thirdAtom},
                                 std::pair{cord->attOtherAtom, &record.otherAtom}}) {
            if (id == 0) continue; // none
            const int atom = AtomOfId(id);
            if (atom < 0) return;
            *field = static_cast<std::int16_t>(atom);
        }
        record.angle = cord->attAngle;
        record.angleType = static_cast<std::uint8_t>(cord->attAngleType);
        attachmentCoordinates.push_back(record);
        return;
    }
    default:
        // Groups, fragments and the rest: atoms and bonds may sit inside them.
        ReadChildren(element, depth);
    }
}

// Identifiers run on from the model's 1: three atoms get 2, 3 and 4, and the first bond gets 5.
// Atoms must be created first, because the other elements refer to them by the identifiers they
// were given.
bool CSubstructure::WriteToStream(std::ostream& out) const {
    VrxDocument document(0);
    auto* model = new VrxModel(1);
    model->isSubstructure = true;
    document.AddChild(model);
    std::uint32_t nextId = 2;
    std::vector<VrxAtom*> atoms;
    for (std::size_t i = 0; i < atomSymbols.size(); ++i) {
        auto* atom = new VrxAtom(nextId++);
        atom->symbol = atomSymbols[i];
        // The lists are public and can differ in length; an atom without a position keeps the
        // coordinates it was constructed with.
        if (i < atomPositions.size()) atom->cartCoords = atomPositions[i];
        model->AddChild(atom);
        atoms.push_back(atom);
    }
    // The identifier of the atom element of an index; 0 (none) for an index outside the atoms.
    auto idOf = [&](std::int16_t index) -> std::uint32_t {
        return index >= 0 && static_cast<std::size_t>(index) < atoms.size()
                   ? atoms[static_cast<std::size_t>(index)]->GetID()
                   : 0;
    };
    for (const AtomCharge& charge : atomCharges)
        if (charge.atom >= 0 && static_cast<std::size_t>(charge.atom) < atoms.size())
            atoms[static_cast<std::size_t>(charge.atom)]->charge = charge.charge;
    for (const SubstructureBond& b : bonds) {
        auto* bond = new VrxBond(nextId++);
        bond->bondAtom1 = idOf(b.atom1);
        bond->bondAtom2 = idOf(b.atom2);
        bond->bondOrder = static_cast<std::int8_t>(b.order);
        bond->bondOrderType = b.orderType;
        model->AddChild(bond);
    }
    for (const AttachmentPoint& p : attachmentPoints) {
        auto* point = new VrxAttachmentPoint(nextId++);
        point->attAtom = idOf(p.atom);
        point->attBondOrder = p.bondOrder;
        model->AddChild(point);
    }
    for (const AttachmentCoordinates& c : attachmentCoordinates) {
        auto* cord = new VrxAttachmentCord(nextId++);
        cord->attAttAtom = idOf(c.attachedAtom);
        cord->attAngleAtom = idOf(c.angleAtom);
        cord->attThirdAtom = idOf(c.thirdAtom);
        cord->attOtherAtom = idOf(c.otherAtom);
        cord->attAngle = c.angle;
        cord->attAngleType = static_cast<std::int8_t>(c.angleType);
        model->AddChild(cord);
    }
    // Has to be a named object, so that it lives until the write below has finished.
    const VrxMLLineEndScope lineEnd("\n");
    try {
        return WriteVrxMLDocument(out, document) == 0;
    } catch (const std::runtime_error&) {
        return false; // a symbol that is not text
    }
}

// Sums what the attachment points contribute: orders 1 to 3 count as themselves, 8 and 9 as one,
// and unlisted orders add nothing. Orders 6 and 7 share one counter and add 1, 2, 1, 2 in turn, so
// the orders 2, 6, 7, 6 give 2 + 1 + 2 + 1 = 6.
int CSubstructure::GetAttachmentValence() const {
    int valence = 0;
    int alternating = 0;
    for (const AttachmentPoint& p : attachmentPoints) {
        switch (p.bondOrder) {
        case 1:
        case 2:
        case 3:
            valence += p.bondOrder;
            break;
        case 6:
        case 7:
            valence += (alternating++ % 2 == 0) ? 1 : 2;
            break;
        case 8:
        case 9:
            valence += 1;
            break;
        default:
            break;
        }
    }
    return valence;
}

namespace {

// Reading a typed chunk: a chunk the compound lacks adds nothing, any other failure fails the fill.
bool Readable(ErrCode err) {
    return err == 0 || err == ErrNotFound();
}

} // namespace

// The atoms come first because the range check of the later records needs their number. When false
// is returned, the lists keep whatever was filled before the failing chunk.
bool FillSubstructureRecord(const Compound& compound, CSubstructure& s) {
    s.Clear();
    if (compound.HasSymbols()) compound.GetSymbols(s.atomSymbols);
    // Cut to the number of atoms a 16-bit index can reach; records naming an atom beyond the cut
    // then fail the range check.
    if (s.atomSymbols.size() > static_cast<std::size_t>(kMostAtoms)) s.atomSymbols.resize(kMostAtoms);
    const int atoms = s.GetNumAtoms();
    if (compound.HasCartesianCoordinates()) compound.GetCartesianCoordinates(s.atomPositions);
    // Keeps one position per symbol: missing ones are value-initialised and surplus ones cut off.
    s.atomPositions.resize(s.atomSymbols.size());
    // An index the compound's atoms do not cover (or -1 where `none` allows it) names no atom.
    auto atom = [atoms](std::int32_t index, bool noneAllowed, std::int16_t& out) {
        // With 3 atoms, indices 0 to 2 pass and 3 fails; -1 passes only where the caller allows an
        // absent atom.
        if (noneAllowed && index == -1) {
            out = -1;
            return true;
        }
        if (index < 0 || index >= atoms) return false;
        out = static_cast<std::int16_t>(index);
        return true;
    };

    std::vector<CompoundCharge> charges;
    if (!Readable(compound.ReadCharges(MakeFourCC("achg"), charges))) return false;
    for (const CompoundCharge& q : charges) {
        AtomCharge charge{-1, q.charge};
        if (q.charge != 0.0 && atom(q.atom, false, charge.atom)) s.atomCharges.push_back(charge);
    }
    std::vector<CompoundBond> bonds;
    if (!Readable(compound.ReadBonds(MakeFourCC("bond"), bonds))) return false;
    for (const CompoundBond& b : bonds) {
        SubstructureBond bond{-1, -1, static_cast<std::uint8_t>(b.order), static_cast<std::uint8_t>(b.type)};
        if (atom(b.atom1, false, bond.atom1) && atom(b.atom2, false, bond.atom2)) s.bonds.push_back(bond);
    }
    std::vector<AttachmentGeometry> geometry;
    if (!Readable(compound.ReadAttachmentGeometry(MakeFourCC("attc"), geometry))) return false;
    for (const AttachmentGeometry& g : geometry) {
        AttachmentCoordinates c;
        c.angle = g.value;
        c.angleType = g.kind;
        // The attached atom is required, the other three may be absent. The record is a local
        // copy, so one that fails partway leaves nothing in the list.
        if (atom(g.atoms[0], false, c.attachedAtom) && atom(g.atoms[1], true, c.angleAtom) &&
            atom(g.atoms[2], true, c.thirdAtom) && atom(g.atoms[3], true, c.otherAtom))
            s.attachmentCoordinates.push_back(c);
    }
    std::vector<AttachmentEntry> entries;
    if (compound.HasAttachments()) compound.GetAttachments(entries);
    for (const AttachmentEntry& e : entries) {
        // The entry's count becomes the bond order, the value GetAttachmentValence later switches
        // on.
        AttachmentPoint p{-1, e.count, 0};
        if (atom(e.atom, false, p.atom)) s.attachmentPoints.push_back(p);
    }
    return true;
}
