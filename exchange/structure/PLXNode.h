// The atom of an exchange document: one vertex of a structure with its element, charge, isotope and radical,
// the query restrictions a drawing can put on it, stereo and reaction marks, the ordering of its bonds, the
// attachments of a multi- or variable-attachment node, element and generic lists and the counts of a link
// node. Its bonds and neighbours are linked when its fragment finishes reading; those links are not written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXValueLists.h"

class PLXBond;

constexpr std::uint16_t kPLXNodeTag = 0x8004;

class PLXNode : public PLXGraphicObject {
public:
    explicit PLXNode(std::uint32_t id) : PLXGraphicObject(kPLXNodeTag, id) {}
    // Copies every attribute and list; the copy is linked to no bond.
    PLXNode(const PLXNode& other);

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "n"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXNode>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t charge = 0; // charge x 2^24
    std::int32_t nodeType = 1;
    std::uint16_t element = 6;
    std::uint16_t numHydrogens = 0xFFFF; // 0xFFFF: unspecified
    std::int16_t isotope = 0;
    std::int32_t radical = 0;
    std::uint16_t substituentRestriction = 0; // 0x0423, 0x0435 or 0x0436; 0 for none
    std::int8_t substituentValue = 0;
    std::int32_t ringBondCount = -1;
    std::int32_t unsaturatedBonds = 0;
    std::int32_t rxnStereo = 0;
    std::int32_t translation = 0;
    bool implicitHydrogens = false;
    bool abnormalValence = false;
    bool rxnChange = false;
    std::int32_t isotopicAbundance = 0;
    std::int32_t externalConnectionType = 0;
    std::int32_t geometry = 0;
    std::int32_t atomStereo = 0;
    std::uint32_t altGroupID = 0;
    std::int32_t labelDisplay = 0;
    std::uint16_t hydrogenDotOrDash = 0; // 0x042E dot, 0x042F dash, 0 neither
    std::string genericNickname;
    std::string atomNumber;
    std::vector<PLXBond*> bonds;      // linked by PLXBond::Connect; not owned
    std::vector<PLXNode*> neighbours; // the other ends of `bonds`; not owned
    PLXIDList bondOrdering;
    PLXIDList attachments;
    std::vector<std::uint16_t> elementList;
    std::vector<std::string> genericList;
    bool listNegated = false; // the element or generic list means "NOT" these
    std::uint16_t linkCountLow = 1;
    std::uint16_t linkCountHigh = 1;
    std::int32_t enhancedStereoType = 0;
    std::int16_t enhancedStereoGroupNum = 0;
    bool needsClean = false;
};
