/*
 * Moves a view's state between memory and two formats, a tagged binary form and XML attributes,
 * and lets a visitor act on the view. The binary pair carries only scale, transform, depth fading,
 * perspective, field of view and stereo mode, so window size, axes, focus and offset survive only
 * through XML. Readers take one attribute per call and pass tags they don't know to the base
 * class; writers emit the base attributes first. An attribute that never arrives leaves its field
 * untouched, so reading relies on a freshly constructed view for defaults.
 */
#include "xmlmodel/VrxView.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"

void VrxView::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::viewScaleFactor:
        viewScaleFactor = source.GetDouble();
        break;
    case VrxAttr::viewTransform:
        // Consumes the matrix in array order, the same order WriteAttributes uses; length is not
        // consulted, so the payload must hold every element.
        for (double& v : viewTransform.m)
            v = source.GetDouble();
        break;
    case VrxAttr::depthFading:
        // Only the exact value 1 turns the flag on; 0, 2 or 255 all read as false.
        depthFading = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::perspective:
        perspective = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::fieldOfView:
        fieldOfView = source.GetDouble();
        break;
    case VrxAttr::stereoMode:
        stereoMode = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    default:
        VrxObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxView::WriteAttributes(PLXDataSink& sink) const {
    VrxObject::WriteAttributes(sink);
    PutVrxDoubleAttribute(sink, VrxAttr::viewScaleFactor, viewScaleFactor);
    // The header announces the byte size of the whole array, so the loop below must put out every
    // element or later attributes would be misaligned.
    sink.PutAttributeHeader(VrxAttr::viewTransform, sizeof viewTransform.m);
    for (double v : viewTransform.m)
        sink.PutDouble(v);
    // A false flag is left out, which reads back correctly because the field starts as false.
    if (depthFading) PutVrxBoolAttribute(sink, VrxAttr::depthFading, true);
    if (perspective) PutVrxBoolAttribute(sink, VrxAttr::perspective, true);
    PutVrxDoubleAttribute(sink, VrxAttr::fieldOfView, fieldOfView);
    // The cast keeps the bits, so -1 goes out as 0xFFFFFFFF and the cast in ReadAttribute restores
    // it.
    sink.PutUINT32Attribute(VrxAttr::stereoMode, static_cast<std::uint32_t>(stereoMode));
}

void VrxView::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    XMLPutVrxRealAttribute(out, VrxAttr::viewScaleFactor, viewScaleFactor);
    XMLPutVrxRealAttribute(out, VrxAttr::viewWidthPixels, viewWidthPixels);
    XMLPutVrxRealAttribute(out, VrxAttr::viewHeightPixels, viewHeightPixels);
    XMLPutVrxTransformAttribute(out, VrxAttr::viewTransform, viewTransform);
    if (depthFading) XMLPutVrxBoolAttribute(out, VrxAttr::depthFading, true);
    if (perspective) XMLPutVrxBoolAttribute(out, VrxAttr::perspective, true);
    if (showModelAxes) XMLPutVrxBoolAttribute(out, VrxAttr::showModelAxes, true);
    if (showViewAxes) XMLPutVrxBoolAttribute(out, VrxAttr::showViewAxes, true);
    XMLPutVrxRealAttribute(out, VrxAttr::fieldOfView, fieldOfView);
    // A number outside the table is written as "Disabled" and so returns as 0, whereas the binary
    // form keeps the number itself.
    XMLPutVrxEnumAttribute(out, VrxAttr::stereoMode, VrxStereoMode, stereoMode);
    XMLPutVrxPointAttribute(out, VrxAttr::viewFocusCenter, viewFocusCenter);
    XMLPutVrxPointAttribute(out, VrxAttr::viewOffset, viewOffset);
}

void VrxView::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::viewScaleFactor:
        viewScaleFactor = ReadVrxReal(value);
        break;
    case VrxAttr::viewWidthPixels:
        viewWidthPixels = ReadVrxReal(value);
        break;
    case VrxAttr::viewHeightPixels:
        viewHeightPixels = ReadVrxReal(value);
        break;
    case VrxAttr::viewTransform:
        viewTransform = ReadVrxTransform(value);
        break;
    case VrxAttr::depthFading:
        depthFading = ReadVrxBool(value);
        break;
    case VrxAttr::perspective:
        perspective = ReadVrxBool(value);
        break;
    case VrxAttr::showModelAxes:
        showModelAxes = ReadVrxBool(value);
        break;
    case VrxAttr::showViewAxes:
        showViewAxes = ReadVrxBool(value);
        break;
    case VrxAttr::fieldOfView:
        fieldOfView = ReadVrxReal(value);
        break;
    case VrxAttr::stereoMode:
        stereoMode = ReadVrxEnum(VrxStereoMode, value);
        break;
    case VrxAttr::viewFocusCenter:
        viewFocusCenter = ReadVrxPoint(value);
        // Records that a focus was given, which the point's coordinates alone cannot show.
        focusSet = true;
        break;
    case VrxAttr::viewOffset:
        viewOffset = ReadVrxPoint(value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxView::HandlesXMLAttribute(std::uint16_t id) const {
    // The inclusive range depends on the numeric order of the tag constants; a view attribute
    // numbered outside it needs its own test here as well as a case in XMLReadAttribute.
    return (id >= VrxAttr::viewScaleFactor && id <= VrxAttr::viewOffset) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxView::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitView(*this);
}
