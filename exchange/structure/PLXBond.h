// The bond of an exchange document: its two end nodes by object ID, the order bits, two drawing styles, the
// double-bond position, query restrictions, stereo, the circular ordering of bonds, the bonds crossing it and
// an attachment number at each end. After reading, both ends must be given; the fragment links the bond to
// its nodes (Connect), and those links are not written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXValueLists.h"

class PLXNode;

constexpr std::uint16_t kPLXBondTag = 0x8005;

class PLXBond : public PLXGraphicObject {
public:
    explicit PLXBond(std::uint32_t id) : PLXGraphicObject(kPLXBondTag, id) {}
    // Copies every attribute and both ID lists; the copy is linked to no node.
    PLXBond(const PLXBond& other);

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    // Throws std::runtime_error "Bonds must have a Begin and an End" when either end ID is 0.
    void FinishReading() override;
    // A bond without both ends (a drawing's bond to a node that is not drawn) is not written: every reader
    // refuses it.
    bool IsWritable() const override { return beginNodeID != 0 && endNodeID != 0; }
    std::string XMLElementName() const override { return "b"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXBond>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    // Stores both nodes; when both are given, takes their IDs as the ends and links the bond into both nodes'
    // bond lists and each node into the other's neighbours.
    void Connect(PLXNode* begin, PLXNode* end);

    std::uint32_t beginNodeID = 0;
    std::uint32_t endNodeID = 0;
    std::int32_t order = 1; // order bits; -1 any
    std::int32_t display = 0;
    std::int32_t display2 = 0;
    std::int32_t doublePosition = 0; // 0 to 2 automatic, 256 to 258 set by the user
    std::int32_t topology = 0;
    std::int32_t rxnParticipation = 0;
    std::int32_t bondStereo = 0;
    PLXNode* beginNode = nullptr; // not owned
    PLXNode* endNode = nullptr;   // not owned
    PLXIDList circularOrdering;
    PLXIDList crossingBonds;
    std::int16_t beginAttach = -1; // -1 none
    std::int16_t endAttach = -1;
};
