// The "view" element: the model's view with its scale, window size, orientation, depth cues, stereo mode and
// focus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hvutil/Point3D.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"
#include "xmlmodel/VrxValueForms.h"

class VrxView : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::view;

    explicit VrxView(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxView(const VrxView&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "view"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxView>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    double viewScaleFactor = 0.0;
    double viewWidthPixels = 0.0;  // XML only
    double viewHeightPixels = 0.0; // XML only
    VrxTransform viewTransform;
    bool depthFading = false;
    bool perspective = false;
    bool showModelAxes = false; // XML only
    bool showViewAxes = false;  // XML only
    double fieldOfView = 0.0;
    std::int32_t stereoMode = 0; // VrxStereoMode
    Point3D viewFocusCenter;     // XML only
    Point3D viewOffset;          // XML only
    // Set when viewFocusCenter was read; not an attribute itself.
    bool focusSet = false;
};
