// Creators of the standard exchange classes, one per family of objects. Each answers the object of its
// family for `tag`, or null when the tag is not one of its family; together they cover every standard tag.
#pragma once

#include <cstdint>
#include <memory>

class PLXObject;

// Node, bond, text and fragment.
std::unique_ptr<PLXObject> PLXCreateStructureObject(std::uint16_t tag, std::uint32_t id);
// Graphic, curve, embedded object, reaction scheme and step, groups, definitions, template grid, 3D objects,
// page.
std::unique_ptr<PLXObject> PLXCreateDrawingObject(std::uint16_t tag, std::uint32_t id);
// Annotations, arrow, biology, TLC, stoichiometry grid, table, splitter, brackets, crossing bonds, borders,
// R-logic and spectrum.
std::unique_ptr<PLXObject> PLXCreateAnnotationObject(std::uint16_t tag, std::uint32_t id);
