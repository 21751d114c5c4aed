// The element base of the XML model document. Every element is an exchange object (tag, ID, children by tag
// and by ID, kept raw attributes and attributes kept by name) with the operations of the exchange base; an
// element class reads and writes its own attributes and passes every other one to its base class, which keeps
// it: under its id when the name is one of the format's, else under its name (the parser does that).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"

class VrxDocument;
class VrxModel;
class VrxView;
class VrxSpectrum;
class VrxFragment;
class VrxGroup;
class VrxAtom;
class VrxBond;
class VrxAttachmentPoint;
class VrxAttachmentCord;
class VrxSurfaceData;
class VrxGridData;
class VrxElectStructureCalc;
class VrxMolecularSurface;
class VrxWaveFunction;
class VrxMolecularOrbital;
class VrxChargeDensity;
class VrxSpinDensity;
class VrxElectrostaticPotential;
class VrxMeasurementsTable;
class VrxAtomProperty;
class VrxAtomPropertyItem;

// One operation per visited element kind. Accept does not descend: a visitor walks the children itself.
class VrxObjectVisitor {
public:
    virtual ~VrxObjectVisitor() = default;
    virtual void VisitDocument(VrxDocument& element) = 0;
    virtual void VisitModel(VrxModel& element) = 0;
    virtual void VisitView(VrxView& element) = 0;
    virtual void VisitSpectrum(VrxSpectrum& element) = 0;
    virtual void VisitFragment(VrxFragment& element) = 0;
    virtual void VisitGroup(VrxGroup& element) = 0;
    virtual void VisitAtom(VrxAtom& element) = 0;
    virtual void VisitBond(VrxBond& element) = 0;
    virtual void VisitAttachmentPoint(VrxAttachmentPoint& element) = 0;
    virtual void VisitAttachmentCoordinates(VrxAttachmentCord& element) = 0;
    virtual void VisitSurfaceData(VrxSurfaceData& element) = 0;
    virtual void VisitGridData(VrxGridData& element) = 0;
    virtual void VisitElectronicStructureCalculation(VrxElectStructureCalc& element) = 0;
    virtual void VisitMolecularSurface(VrxMolecularSurface& element) = 0;
    virtual void VisitWaveFunction(VrxWaveFunction& element) = 0;
    virtual void VisitMolecularOrbital(VrxMolecularOrbital& element) = 0;
    virtual void VisitChargeDensity(VrxChargeDensity& element) = 0;
    virtual void VisitSpinDensity(VrxSpinDensity& element) = 0;
    virtual void VisitElectrostaticPotential(VrxElectrostaticPotential& element) = 0;
    virtual void VisitMeasurementsTable(VrxMeasurementsTable& element) = 0;
    virtual void VisitAtomProperty(VrxAtomProperty& element) = 0;
    virtual void VisitAtomPropertyItem(VrxAtomPropertyItem& element) = 0;
};

class VrxObject : public PLXObject {
public:
    VrxObject(std::uint16_t tag, std::uint32_t id) : PLXObject(tag, id) {}
    VrxObject(const VrxObject&) = default;

    // The kept raw attributes in the binary form, ascending by id. Ids with the object-tag bit set (the
    // shared ids from 0x8018 on) are left out: a binary reader takes such a frame for a child element.
    void WriteAttributes(PLXDataSink& sink) const override;
    // The kept attributes: each raw one under its attribute name with the value "|x|" and its bytes in
    // hexadecimal, ascending by id, then those kept by name. A raw attribute under an id the element writes
    // itself (possible only after a binary read) is left out, so no attribute is written twice.
    void XMLWriteAttributes(std::ostream& out) const override;

    // True when the element's class reads and writes the attribute id in XML. Base: none.
    virtual bool HandlesXMLAttribute(std::uint16_t id) const;
    virtual void Accept(VrxObjectVisitor& visitor) = 0;
};

// The first "model" (or "view") element of a subtree, depth first in child order: the element itself when it
// is one, else each child's subtree in turn; null when there is none.
VrxModel* FindFirstVrxModel(PLXObject* element);
VrxView* FindFirstVrxView(PLXObject* element);
