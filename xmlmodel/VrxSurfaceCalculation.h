// The surface-valued calculation elements: their common base, a computed surface with its display settings
// and its "surfaceData" and "gridData" children, and the five element kinds built on it. None has a binary
// form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"
#include "xmlmodel/VrxValueForms.h"

class VrxSurfaceData;
class VrxGridData;

// Never an element by itself: the derived classes name the element.
class VrxSurfaceCalculation : public VrxObject {
public:
    VrxSurfaceCalculation(std::uint16_t tag, std::uint32_t id) : VrxObject(tag, id) {}
    // The two child IDs are copied as plain numbers, so the getters of a copy find something only
    // where its children carry those same IDs.
    VrxSurfaceCalculation(const VrxSurfaceCalculation&) = default;

    // The empty body also hides the base class's reading: nothing is taken from the source, and
    // the bytes of the value stay unread.
    void ReadAttribute(PLXDataSource&, std::uint16_t, std::uint32_t) override {}
    void WriteAttributes(PLXDataSink&) const override {}
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;

    // Add the element as a child and record its ID in surfData or surfGridData.
    virtual void SetSurfaceData(std::unique_ptr<VrxSurfaceData> data);
    // The child with the recorded ID, or null.
    virtual VrxSurfaceData* GetSurfaceData() const;
    virtual void SetGridData(std::unique_ptr<VrxGridData> data);
    virtual VrxGridData* GetGridData() const;

    bool surfIsVisible = false;
    std::uint32_t surfGridResolution = 0;
    std::int32_t surfDisplayMode = 0; // VrxSurfaceDisplayMode
    // Only the three colour channels reach the model's settings; FillSurfaceSettings writes the
    // colour back with an opaque alpha. Orbitals and potentials have this colour replaced by their
    // own positive colour on conversion.
    VrxColor surfColor;
    std::int32_t surfColorMapMode = 0; // VrxSurfaceColorMapMode
    // Raw texts here; written only while surfColorMapMode is "AtomPropertyColors".
    std::string colorByAtomPropName;
    std::string colorByAtomPropSrc;
    std::int32_t colorByAtomPropSpectraType = 2;
    double colorByAtomPropRangeLow = -1.0;
    double colorByAtomPropRangeUp = 1.0;
    std::uint32_t surfData = 0;     // ID of the child "surfaceData"
    // On conversion into the model this counts only when the element has a "gridData" child; a
    // molecular surface's value is left aside.
    double surfIsocontour = 0.0;    // the isovalue of a grid surface; written with surfGridData
    std::uint32_t surfGridData = 0; // ID of the child "gridData"
    // Negative means "not given": SettingsFromElement then keeps the surface's own opacity, while
    // 0 is a given value and replaces it. The default of -1.0 thus changes nothing.
    double surfAlphaBlending = -1.0;
    double surfSpecular = -1.0;
};

class VrxMolecularSurface : public VrxSurfaceCalculation {
public:
    static constexpr std::uint16_t kTag = VrxTag::molecularSurface;

    explicit VrxMolecularSurface(std::uint32_t id) : VrxSurfaceCalculation(kTag, id) {}
    VrxMolecularSurface(const VrxMolecularSurface&) = default;

    std::string XMLElementName() const override { return "molecularSurface"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxMolecularSurface>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    // The converter takes 1 as the Connolly surface and 0 as the solvent-accessible one and passes
    // over other values. Without a "surfaceData" child the first gets an empty mesh, the second is
    // marked for recomputation.
    std::int32_t molSurfType = 0; // VrxMolecularSurfaceType
    // SettingsFromElement sees only the base class and does not carry this; VisitMolecularSurface
    // copies it into the settings before storing them.
    double molSurfProbeRadius = 0.0;
};

// The elements of one calculation together form its orbital list: LoadOrbitals collects them from
// the calculation's children, and their number sets the range of valid indices.
class VrxMolecularOrbital : public VrxSurfaceCalculation {
public:
    static constexpr std::uint16_t kTag = VrxTag::molecularOrbital;

    explicit VrxMolecularOrbital(std::uint32_t id) : VrxSurfaceCalculation(kTag, id) {}
    VrxMolecularOrbital(const VrxMolecularOrbital&) = default;

    std::string XMLElementName() const override { return "molecularOrbital"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxMolecularOrbital>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    // When the document names no usable current orbital, the first element with type 1 and a valid
    // index becomes current if its grid holds values.
    std::int32_t molOrbitalType = 0; // VrxOrbitalType
    // Zero-based place in the calculation's list: with 5 orbital elements, 0 to 4 are filed and an
    // element with index 5 or -1 is skipped.
    std::int32_t molOrbitalIndex = 0;
    std::string molOrbitalName;
    double molOrbitalEnergy = 0.0;
    VrxColor molOrbitalPositiveAmplitudeColor;
    VrxColor molOrbitalNegativeAmplitudeColor;
};

class VrxChargeDensity : public VrxSurfaceCalculation {
public:
    static constexpr std::uint16_t kTag = VrxTag::chargeDensity;

    explicit VrxChargeDensity(std::uint32_t id) : VrxSurfaceCalculation(kTag, id) {}
    VrxChargeDensity(const VrxChargeDensity&) = default;

    std::string XMLElementName() const override { return "chargeDensity"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxChargeDensity>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::int32_t chargeDensityMappedOrbital = 0; // index of the orbital mapped onto the density surface
};

// Adds no attributes of its own, so the XML reading and writing of the base class serve it
// unchanged.
class VrxSpinDensity : public VrxSurfaceCalculation {
public:
    static constexpr std::uint16_t kTag = VrxTag::spinDensity;

    explicit VrxSpinDensity(std::uint32_t id) : VrxSurfaceCalculation(kTag, id) {}
    VrxSpinDensity(const VrxSpinDensity&) = default;

    std::string XMLElementName() const override { return "spinDensity"; }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxSpinDensity>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;
};

class VrxElectrostaticPotential : public VrxSurfaceCalculation {
public:
    static constexpr std::uint16_t kTag = VrxTag::electrostaticPotential;

    explicit VrxElectrostaticPotential(std::uint32_t id) : VrxSurfaceCalculation(kTag, id) {}
    VrxElectrostaticPotential(const VrxElectrostaticPotential&) = default;

    std::string XMLElementName() const override { return "electrostaticPotential"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override {
        return std::make_unique<VrxElectrostaticPotential>(*this);
    }
    void Accept(VrxObjectVisitor& visitor) override;

    // On conversion the two colours become the settings' first and second colour, in place of
    // surfColor.
    VrxColor electPotPositiveColor;
    VrxColor electPotNegativeColor;
};
