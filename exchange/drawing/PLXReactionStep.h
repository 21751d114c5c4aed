// A reaction step (tag 0x800E, element "step"): by object ID, the reactants, products, plus signs, arrows and
// the objects above and below the arrow of one step, and its atom-atom maps (reactant node, product node).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXValueLists.h"

// A reactant node and the product node it becomes.
struct PLXAtomMapPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool operator==(const PLXAtomMapPair&) const = default;
};
using PLXAtomMap = std::vector<PLXAtomMapPair>;

class PLXReactionStep : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x800E;

    explicit PLXReactionStep(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXReactionStep(const PLXReactionStep& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    PLXIDList reactants;         // 0x0C01 ReactionStepReactants
    PLXIDList products;          // 0x0C02 ReactionStepProducts
    PLXIDList plusses;           // 0x0C03 ReactionStepPlusses
    PLXIDList arrows;            // 0x0C04 ReactionStepArrows
    PLXIDList objectsAboveArrow; // 0x0C05 ReactionStepObjectsAboveArrow
    PLXIDList objectsBelowArrow; // 0x0C06 ReactionStepObjectsBelowArrow
    PLXAtomMap atomMap;          // 0x0C00 ReactionStepAtomMap
    PLXAtomMap atomMapManual;    // 0x0C07 ReactionStepAtomMapManual
    PLXAtomMap atomMapAuto;      // 0x0C08 ReactionStepAtomMapAuto
};
