// Small questions about a node of an exchange document that several structure formats ask: its label,
// its valence and the free direction around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PLXNode;

// The plain text of the node's only text child (up to a zero byte); otherwise its generic nickname when
// it is a generic-nickname node; else empty.
std::string GetNodeLabelText(const PLXNode& node);
// The hydrogen count (when given) plus the bond orders, truncated; with `elementValence`, for a node of a
// known element with no hydrogen count and a normal valence, the element's valence that the sum selects.
std::int32_t GetNodeValence(const PLXNode& node, bool elementValence);
// The valence that a bond-order sum selects for an element at an integer charge: the first valence of the
// list of the element with the same electron count that is not below the sum, but at least that element's
// first-listed valence; 0 for an element without data.
std::int32_t ElementValenceForSum(std::uint16_t element, int charge, std::int32_t bondOrderSum);
// The smallest valence of the ascending list not below the sum, but at least the first-listed valence
// (0 for an empty list).
std::int32_t SelectValence(const std::vector<std::int32_t>& valences, std::int32_t firstListed,
                           std::int32_t bondOrderSum);
// The direction (radians, in [0, 2pi)) in the middle of the widest angular gap between the node's
// neighbours; `medianDistance` gets the median neighbour distance (exchange units), `gap` the gap's width.
// A node without neighbours gives 0, a median of 0 and a gap of 2pi.
double WidestGapDirection(const PLXNode& node, std::int32_t* medianDistance = nullptr, double* gap = nullptr);
