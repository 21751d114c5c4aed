// The conversions between an XML model document and the control's model: the document's first "model"
// element read into a model, and a model written as a new document.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ViewableModel;
class VrxDocument;
class VrxObject;

// What a conversion left out of the model, one line per item: atoms and values in document order, then
// bonds in ID order.
struct VrxConversionReport {
    std::vector<std::string> dropped;
};

// Converts the first "model" child of the document into the model: groups, fragments, atoms, bonds, named
// values, per-atom property columns and measurements; for an empty model also the model element's settings
// when the document has a view. A bond, property value or measurement that names an ID no "atom" element of
// the model element carries is dropped and listed in the report (no empty atom is made for it). Runs the
// group hierarchy's refresh and the ring perception afterwards. Returns 1 when a "model" element was
// converted, 0 otherwise. Exceptions of the model pass through; the caller undoes a failed conversion.
int ConvertVrxToModel(VrxObject& document, ViewableModel& model, VrxConversionReport* report = nullptr);
// The same for a document the caller gives up: it is deleted once its elements are converted, before the
// group hierarchy's refresh and the perception, so that a large document is not alive beside the whole
// model. No document converts nothing (0).
int ConvertVrxToModel(std::unique_ptr<VrxDocument> document, ViewableModel& model,
                      VrxConversionReport* report = nullptr);

// A new document ("VrxML", version "11.0") holding one "model" element (ID 1) with the model's settings,
// the "Backbone" (when in use) and "Main" groups with their fragments, groups, atoms and bonds, the per-atom
// property columns and the measurements; a "view" element first when the model has a view attached. The
// caller owns the document. The model is not changed.
std::unique_ptr<VrxDocument> ConvertModelToVrx(ViewableModel& model);
