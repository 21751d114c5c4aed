/*
 * Carries display settings between a document element and a model object's display record, in both
 * directions. On the way in, a local setter converts a value to the type of its field and then
 * notifies the owner, so observers see a series of single changes. On the way out the values are
 * plain assignments without notification. The record's own "as parent" values are written out
 * unchanged, and reading such an element back leaves the target's value alone.
 */
#include "xmlmodel/VrxDisplayAttributes.h"

#include <cstdint>
#include <type_traits>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/ModelObject.h"
#include "xmlmodel/VrxModelObject.h"

namespace {

RGBBytes ToRGB(const VrxColor& c) {
    return RGBBytes{c.c[0], c.c[1], c.c[2]};
}

} // namespace

void ApplyVrxDisplayAttributes(const VrxModelObject& element, ModelObject& object) {
    ModelDisplayProperties& d = object.GetDisplayProperties();
    // Each change is told to the observers of model objects, when there are any.
    const bool notify = ModelObjectObserver::AnyRegistered();
    // The field is stored before the owner is told, so an observer that looks at the record sees
    // the new value, while fields set further down still hold their old ones.
    auto set = [&d, notify](auto& field, auto value) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        if (notify) d.NotifyOwner();
    };
    // A 0 or 1 is stored and notified; a 2 neither changes the field nor notifies.
    auto setSwitch = [&set](std::uint8_t& field, std::int32_t value) {
        if (value != 2) set(field, value);
    };
    setSwitch(d.visibility, element.showObject);
    set(d.color, ToRGB(element.objectColor));
    set(d.defaultColor, ToRGB(element.defaultColor));
    set(d.colorApplied, element.objectColorIsApplied);
    set(d.atomSize, element.objectAtomSize);
    set(d.defaultAtomSize, element.objectAtomDefaultSize);
    set(d.atomSizeApplied, element.objectAtomSizeIsApplied);
    set(d.bondSize, element.objectBondSize);
    set(d.defaultBondSize, element.objectBondDefaultSize);
    set(d.bondSizeApplied, element.objectBondSizeIsApplied);
    // The display mode marks "as parent" with its own constant, so setSwitch, which tests for 2,
    // cannot be used for it.
    if (element.objectDisplayMode != ModelDisplayProperties::kModeAsParent)
        set(d.displayMode, element.objectDisplayMode);
    setSwitch(d.symbolLabel, element.showAtomSymbol);
    setSwitch(d.serialLabel, element.showAtomSerialNumber);
    setSwitch(d.groupLabels, element.showGroupLabels);
    setSwitch(d.atomDots, element.showAtomDots);
    setSwitch(d.atomSpheres, element.showAtomSpheres);
}

void ReadVrxDisplayAttributes(ModelObject& object, VrxModelObject& element) {
    const ModelDisplayProperties& d = object.GetDisplayProperties();
    auto colour = [](const RGBBytes& c) {
        VrxColor out;
        out.c[0] = c.red;
        out.c[1] = c.green;
        out.c[2] = c.blue;
        return out;
    };
    element.showObject = d.visibility;
    element.objectColor = colour(d.color);
    element.defaultColor = colour(d.defaultColor);
    element.objectColorIsApplied = d.colorApplied;
    element.objectAtomSize = d.atomSize;
    element.objectAtomDefaultSize = d.defaultAtomSize;
    element.objectAtomSizeIsApplied = d.atomSizeApplied;
    element.objectBondSize = d.bondSize;
    element.objectBondDefaultSize = d.defaultBondSize;
    element.objectBondSizeIsApplied = d.bondSizeApplied;
    element.objectDisplayMode = d.displayMode;
    element.showAtomSymbol = d.symbolLabel;
    element.showAtomSerialNumber = d.serialLabel;
    // A 3 goes out as 2, which ApplyVrxDisplayAttributes skips, so it does not come back as 3;
    // other values pass unchanged.
    element.showGroupLabels = d.groupLabels == 3 ? 2 : d.groupLabels;
    element.showAtomDots = d.atomDots;
    element.showAtomSpheres = d.atomSpheres;
}
