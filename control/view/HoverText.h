// The texts of the hover popup: what the view shows about the atom or bond under the pointer (identity,
// coordinates, atom type, charges, the bond's length and order, and measurements against the selected atoms),
// lines joined by a carriage return and a line feed, numbers in the "C" form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Atom;
class Bond;
class ViewableModel;

// The width in pixels of a line in the popup's font.
using HoverTextMeasure = std::function<std::int32_t(const std::string&)>;

// Appends the line (after a line break when the text is not empty) and raises the widest width.
void AddHoverLine(std::string& text, const std::string& line, std::int32_t& widest,
                  const HoverTextMeasure& measure);
// "C-O: 1.234Å" ("," between atoms that are not bonded).
std::string FormatDistanceText(const Atom& a, const Atom& b);
// "C-C-O: 109.5°": the vertex in the middle.
std::string FormatAngleText(const Atom& a, const Atom& vertex, const Atom& c);
// "C(1)-C(2)-C(3)-O(4): -60.0°".
std::string FormatDihedralText(const Atom& a, const Atom& b, const Atom& c, const Atom& d);

// Empty when the popup is switched off ("Popup Show").
std::string BuildAtomHoverText(ViewableModel& model, Atom& atom, std::int32_t& widest,
                               const HoverTextMeasure& measure);
std::string BuildBondHoverText(ViewableModel& model, Bond& bond, std::int32_t& widest,
                               const HoverTextMeasure& measure);
