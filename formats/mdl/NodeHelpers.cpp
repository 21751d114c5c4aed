/*
 * Answers questions about a document node from its text children, bonds, element data and
 * neighbours. GetNodeValence adds up hydrogens and bond orders and, for a plain element node,
 * hands the sum to ElementValenceForSum, which finds the valence list for the charge and lets
 * SelectValence pick from it. WidestGapDirection stands apart and works on positions alone. The
 * valence functions load the shared periodic table before they ask it anything.
 */
#include "formats/mdl/NodeHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "hvutil/PeriodicTable.h"

std::string GetNodeLabelText(const PLXNode& node) {
    const auto [first, last] = node.GetChildrenByTag(kPLXTextTag);
    // Exactly one text child is required; with two or more, none of them is preferred and the
    // nickname rule below decides.
    if (first != last && std::next(first) == last) {
        const auto* text = dynamic_cast<const PLXText*>(first->second);
        if (text) {
            const std::string& plain = text->text.text;
            return plain.substr(0, plain.find('\0'));
        }
    }
    return node.nodeType == 7 ? node.genericNickname : std::string();
}

namespace {
// The order is a code of flag bits, not a number to add up, so 4 counts as 3.0 and 128 as 1.5. 130
// is the combination 128 + 2 and counts as a double bond. An unlisted code counts as a single
// bond.
double OrderWeight(std::int32_t order) {
    switch (order) {
    case 1:
        return 1.0;
    case 2:
        return 2.0;
    case 130:
        return 2.0;
    case 4:
        return 3.0;
    case 8:
        return 4.0;
    case 16:
        return 5.0;
    case 32:
        return 6.0;
    case 64:
        return 0.5;
    case 128:
        return 1.5;
    case 256:
        return 2.5;
    case 512:
        return 3.5;
    case 1024:
        return 4.5;
    case 2048:
        return 5.5;
    case 8192:
        return 0.0;
    case 16384:
        return 0.0;
    default:
        return 1.0;
    }
}
} // namespace

std::int32_t GetNodeValence(const PLXNode& node, bool elementValence) {
    // 0xFFFF means that no hydrogen count is given, so it must not enter the sum.
    double sum = node.numHydrogens == 0xFFFF ? 0.0 : node.numHydrogens;
    for (const PLXBond* bond : node.bonds)
        if (bond) sum += OrderWeight(bond->order);
    // Cut once, after the addition, so that half orders can complete each other: two bonds of 1.5
    // give 3, three give 4.
    const auto truncated = static_cast<std::int32_t>(sum);
    hv::gPeriodicTable->EnsureLoaded();
    if (!elementValence || node.numHydrogens != 0xFFFF || node.abnormalValence ||
        !hv::gPeriodicTable->HasElementData(node.element))
        return truncated;
    // The whole charge sits above the low 24 bits, so 0x01000000 is passed on as 1.
    return ElementValenceForSum(node.element, node.charge >> 24, truncated);
}

std::int32_t ElementValenceForSum(std::uint16_t element, int charge, std::int32_t bondOrderSum) {
    hv::gPeriodicTable->EnsureLoaded();
    if (!hv::gPeriodicTable->HasElementData(element)) return 0;
    const hv::hvElement& record = hv::gPeriodicTable->GetElementByIndex(element);
    const std::vector<std::int32_t>& valences = hv::hvElement::GetValences(&record, charge);
    // The first-listed valence belongs to the element whose list GetValences chose.
    std::int32_t firstListed = record.defaultValence;
    if (charge != 0 && !record.valences.empty()) {
        // The atomic number minus the charge names the element with the same electron count:
        // nitrogen (7) at +1 gives 6, carbon. With no such element the first-listed valence is 0.
        const std::int64_t other = std::int64_t(record.number) - charge;
        firstListed =
            (other > 0 && hv::gPeriodicTable->HasElementData(static_cast<std::int32_t>(other)))
                ? hv::gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(other)).defaultValence
                : 0;
    }
    return SelectValence(valences, firstListed, bondOrderSum);
}

std::int32_t SelectValence(const std::vector<std::int32_t>& valences, std::int32_t firstListed,
                           std::int32_t bondOrderSum) {
    // For the list {3, 5} with 3 listed first, a sum of 4 selects 5. A sum of 6 finds nothing, and
    // the -1 then loses to the first-listed 3.
    std::int32_t chosen = -1;
    for (std::int32_t valence : valences)
        if (valence >= bondOrderSum) {
            chosen = valence;
            break;
        }
    return std::max(chosen, valences.empty() ? 0 : firstListed);
}

double WidestGapDirection(const PLXNode& node, std::int32_t* medianDistance, double* gap) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    if (node.neighbours.empty()) {
        if (medianDistance) *medianDistance = 0;
        if (gap) *gap = kTwoPi;
        return 0.0;
    }
    std::vector<double> squared;
    std::vector<double> angles;
    const bool own = node.Has(PLXGraphicObject::kHasPosition);
    for (const PLXNode* neighbour : node.neighbours) {
        double dx = 0.0, dy = 0.0;
        // A missing position leaves both differences at zero, so that neighbour counts with angle
        // 0 and distance 0.
        if (own && neighbour && neighbour->Has(PLXGraphicObject::kHasPosition)) {
            dx = double(neighbour->position.x) - double(node.position.x);
            dy = double(neighbour->position.y) - double(node.position.y);
        }
        squared.push_back(dx * dx + dy * dy);
        angles.push_back(std::atan2(dy, dx));
    }
    std::sort(angles.begin(), angles.end());
    // Repeating the smallest angle one turn later closes the circle. Neighbours at 0 and pi/2 then
    // give gaps of pi/2 and 3pi/2, and the direction is 5pi/4. A single neighbour gives the
    // direction opposite to it.
    angles.push_back(angles.front() + kTwoPi);
    std::size_t best = 0;
    double widest = -1.0;
    for (std::size_t i = 0; i + 1 < angles.size(); ++i)
        if (angles[i + 1] - angles[i] > widest) {
            widest = angles[i + 1] - angles[i];
            best = i;
        }
    double direction = (angles[best] + angles[best + 1]) / 2.0;
    if (direction >= kTwoPi) direction -= kTwoPi;
    if (direction < 0.0) direction += kTwoPi;
    if (gap) *gap = widest;
    if (medianDistance) {
        // Squares sort like distances, so one root is enough. With an even count this is the upper
        // of the two middle values.
        std::sort(squared.begin(), squared.end());
        *medianDistance = static_cast<std::int32_t>(std::sqrt(squared[squared.size() / 2]));
    }
    return direction;
}
