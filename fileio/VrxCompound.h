// The compound operations answered from an XML model document instead of from tagged chunks, so that a
// pasted or dropped document is inserted into a model exactly as a compound is. The document is only read;
// the caller owns it and keeps it alive as long as this object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/records/Compound.h"

class PLXObject;
class VrxAtom;
class VrxAttachmentCord;
class VrxAttachmentPoint;
class VrxBond;
class VrxGroup;
class VrxModel;
class VrxObject;

class VrxCompound : public ICompound {
public:
    // Gathers the atoms, bonds and attachment elements of the document's first model element (and of any
    // element outside a model); the atoms sorted by serial number. A null document gives an empty compound.
    explicit VrxCompound(const VrxObject* document);
    VrxCompound(const VrxCompound&) = delete;
    VrxCompound& operator=(const VrxCompound&) = delete;

    std::int32_t GetAtomCount() const override { return static_cast<std::int32_t>(atoms.size()); }
    std::int32_t GetBondCount() const override { return static_cast<std::int32_t>(bonds.size()); }
    bool HasCartesianCoordinates() const override { return true; }
    ErrCode GetCartesianCoordinates(std::vector<Point3D>& points) const override;
    bool HasInternalCoordinates() const override { return false; }
    ErrCode GetInternalCoordinates(std::vector<InternalCoordinateRecord>&) const override { return 0; }
    bool HasAttachments() const override { return !attachmentPoints.empty(); }
    // One entry per attachment point whose atom is in the document; the others are skipped.
    ErrCode GetAttachments(std::vector<AttachmentEntry>& entries) const override;
    bool HasSymbols() const override { return true; }
    ErrCode GetSymbols(std::vector<std::string>& symbols) const override;
    bool HasSerialNumbers() const override { return true; }
    ErrCode GetSerialNumbers(std::vector<std::int32_t>& numbers) const override;
    bool HasAtomTypeNames() const override { return hasAtomTypeNames; }
    ErrCode GetAtomTypeNames(std::vector<std::string>& names) const override;
    // Creates one atom per atom element, its display record from the element's display attributes. An atom
    // position outside +/-2000 stops with the coordinates error; atoms made before a failure stay in the set.
    ErrCode CreateAtoms(ModelObjectSet& set, const Point3D& offset) const override;
    // Creates the bond elements' bonds between the set's atoms counted from `firstAtom`. A bond whose atom is
    // not in the document or not in the set, or that joins an atom to itself, stops with error 1; bonds
    // made before stay.
    ErrCode CreateBonds(ModelObjectSet& set, std::int32_t firstAtom) const override;
    // The model group an atom made here goes into: a model group for each group element around the atom's
    // element, nested under `group` (fragment elements add no level); `group` itself otherwise.
    ModelGroup* GroupForAtom(ConnectionTable& model, ModelGroup* group, Atom* atom) const override;
    ErrCode ReadViewSettings(ViewableModel&, bool) const override { return 0; }

private:
    void Gather(const PLXObject* document);
    ModelGroup* MakeGroup(ConnectionTable& model, ModelGroup* top, const PLXObject* element) const;

    bool hasAtomTypeNames = false;
    const VrxModel* model = nullptr;
    std::map<std::uint32_t, std::size_t> atomIndexById;
    // Filled as atoms and groups are made.
    mutable std::map<const Atom*, const VrxAtom*> elementByAtom;
    mutable std::map<const VrxGroup*, ModelGroup*> groupByElement;
    std::vector<const VrxAtom*> atoms;
    std::vector<const VrxBond*> bonds;
    std::vector<const VrxAttachmentPoint*> attachmentPoints;
    std::vector<const VrxAttachmentCord*> attachmentCoordinates;
};
