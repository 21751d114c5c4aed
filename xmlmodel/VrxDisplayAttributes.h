// Carrying an element's object display attributes (visibility, colours, sizes, display mode and the label
// and drawing switches) onto the display record of a model object.
#pragma once

class ModelObject;
class VrxModelObject;

// Copies the element's display attributes onto the object's display record, notifying the object after
// each change. Visibility, display mode and the switches are copied only when they do not leave the value
// to the parent (2, or -2 for the display mode); colours, sizes and their set flags always.
void ApplyVrxDisplayAttributes(const VrxModelObject& element, ModelObject& object);

// The inverse: the object's display record written into the element's display attributes.
void ReadVrxDisplayAttributes(ModelObject& object, VrxModelObject& element);
