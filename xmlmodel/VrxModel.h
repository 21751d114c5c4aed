// The "model" element: the model's settings for display, colouring, background, labels and building, with its
// fragments, view, calculations, surfaces, spectra, atom properties, measurements and attachments as
// children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxModelObject.h"

class VrxModel : public VrxModelObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::model;

    explicit VrxModel(std::uint32_t id) : VrxModelObject(kTag, id) {}
    VrxModel(const VrxModel&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "model"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxModel>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    bool isSubstructure = false;
    std::int32_t colorByMode = 1; // VrxColorByMode
    // Written only while colorByMode is "ColorByAtomProp".
    std::string colorByAtomPropName;
    std::string colorByAtomPropSrc;
    std::int32_t colorByAtomPropSpectraType = 2;
    double colorByAtomPropRangeLow = -1.0;
    double colorByAtomPropRangeUp = 1.0;
    VrxColor backgroundColor;
    std::int32_t backgroundShape = 0;
    VrxColor backgroundShapeColor;
    std::string backgroundPic; // the picture's bytes
    std::int32_t backgroundPicAlign = 0;
    std::int32_t backgroundPicOffsetX = 0;
    std::int32_t backgroundPicOffsetY = 0;
    std::uint8_t backgroundPicAlpha = 255;
    bool backgroundPicTransparent = false;
    VrxColor backgroundPicTransColor;
    VrxColor selectedColor;
    VrxColor alphaHelixColor;
    VrxColor betaSheetColor;
    VrxColor coilColor;
    VrxColor nucleicAcidColor;
    std::string labelFontName;
    std::uint32_t labelFontSize = 0;
    VrxColor labelFontColor;
    std::int32_t sphereSizeBy = 0; // VrxSizeByMode
    std::uint16_t sphereSizeScale = 0;
    std::int32_t dotsSizeBy = 0; // VrxSizeByMode
    std::uint16_t dotsDensity = 0;
    bool buildingAutoRectify = false;
    bool buildingAutoCleanupAtomTypes = false;
    bool buildingAutoApplyStandards = false;
    bool buildingAutoCenter = false;
    bool macroMol = false;
    std::uint16_t buildingBondProximatePercent = 0;
    std::string comments;                     // line text; XML only
    std::string dihedraldriverdata;           // raw text; XML only
    std::int32_t hydrogenAtomDisplayMode = 2; // VrxHydrogenDisplayMode; XML only
    std::int32_t hydrogenBondDisplayMode = 0; // VrxHydrogenBondDisplayMode; XML only
    std::int32_t lonePairDisplayMode = 1;     // VrxLonePairDisplayMode; XML only
    bool showResidueLabels = false;           // XML only
    bool displayDelocalizedSystems = false;
};
