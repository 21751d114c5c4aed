/*
 * Moves a reaction step's ID lists and atom maps between binary records, XML text and memory. Two
 * tables pair each tag with the member that holds its data, and the reading and writing methods
 * walk these tables instead of switching on tags. A tag found in neither table goes to PLXObject.
 * Both writers put the base class's attributes first and then the lists that are not empty, so the
 * order of the table rows is the order of the output.
 */
#include "exchange/drawing/PLXReactionStep.h"

#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

// The ID lists in their writing order, with their reading errors.
struct IDListAttribute {
    std::uint16_t tag;
    // A pointer to member names a field without an object; this->*member then picks that field of
    // the step at hand, so one constant table serves every step.
    PLXIDList PLXReactionStep::*member;
    // The two messages are used by binary reading only; XML reading parses the text without them.
    const char* badLength;
    const char* negativeID;
};
constexpr IDListAttribute kIDLists[] = {
    {0x0C01, &PLXReactionStep::reactants, "Bad reactants attribute", "Illegal obj# in reactants map"},
    {0x0C02, &PLXReactionStep::products, "Bad products attribute", "Illegal obj# in products map"},
    {0x0C03, &PLXReactionStep::plusses, "Bad plusses attribute", "Illegal obj# in plusses map"},
    {0x0C04, &PLXReactionStep::arrows, "Bad arrows attribute", "Illegal obj# in arrows map"},
    {0x0C05, &PLXReactionStep::objectsAboveArrow, "Bad objects above arrow attribute",
     "Illegal obj# in objects above arrow map"},
    {0x0C06, &PLXReactionStep::objectsBelowArrow, "Bad objects below arrow attribute",
     "Illegal obj# in objects below arrow map"},
};

// The atom-atom maps in their writing order.
struct MapAttribute {
    std::uint16_t tag;
    PLXAtomMap PLXReactionStep::*member;
};
constexpr MapAttribute kMaps[] = {
    {0x0C00, &PLXReactionStep::atomMap},
    {0x0C07, &PLXReactionStep::atomMapManual},
    {0x0C08, &PLXReactionStep::atomMapAuto},
};

// Replaces the map with pairs of 8 bytes each: a length of 24 gives three pairs, 0 leaves the map
// empty, and 20 throws before the old map is cleared. A negative number throws midway, with the
// earlier pairs already stored.
void ReadMap(PLXDataSource& source, std::uint32_t length, PLXAtomMap& map) {
    if (length % 8 != 0) throw std::runtime_error("Bad atom-atom map attribute");
    map.clear();
    for (std::uint32_t i = 0; i < length / 8; ++i) {
        PLXAtomMapPair pair;
        pair.first = static_cast<std::int32_t>(source.GetUINT32());
        pair.second = static_cast<std::int32_t>(source.GetUINT32());
        // The numbers are read unsigned and cast, so 0x80000000 or above shows up here as
        // negative. Zero passes.
        if (pair.first < 0 || pair.second < 0) throw std::runtime_error("Illegal obj# in atom-atom map");
        map.push_back(pair);
    }
}

// Every number gets a space before it, so the text starts with one: the pairs (3, 7) and (4, 8)
// give " 3 7 4 8".
std::string MapText(const PLXAtomMap& map) {
    std::string text;
    for (const PLXAtomMapPair& pair : map) {
        text += ' ';
        text += std::to_string(pair.first);
        text += ' ';
        text += std::to_string(pair.second);
    }
    return text;
}

// Pairs of the numbers in order; an odd number at the end is dropped.
PLXAtomMap ParseMap(std::string_view text) {
    const std::vector<std::int32_t> numbers = PLXParseIntList(text);
    PLXAtomMap map;
    // Testing i + 1 against the size, not i against size - 1, keeps the unsigned arithmetic from
    // wrapping on an empty list. Five numbers give two pairs, at i = 0 and 2.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        map.push_back({numbers[i], numbers[i + 1]});
    return map;
}

} // namespace

void PLXReactionStep::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    for (const IDListAttribute& a : kIDLists)
        if (a.tag == attribTag)
            return PLXReadCheckedIDList(source, length, this->*(a.member), a.badLength, a.negativeID);
    for (const MapAttribute& m : kMaps)
        if (m.tag == attribTag) return ReadMap(source, length, this->*(m.member));
    PLXObject::ReadAttribute(source, attribTag, length);
}

void PLXReactionStep::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    for (const IDListAttribute& a : kIDLists)
        if (!(this->*(a.member)).empty()) PLXPutIDListAttribute(sink, a.tag, this->*(a.member));
    for (const MapAttribute& m : kMaps) {
        const PLXAtomMap& map = this->*(m.member);
        if (map.empty()) continue;
        // The header needs the byte count before the pairs follow: three pairs announce 24, which
        // ReadMap divides by 8 again. Widening to 64 bits comes before the multiplication, so the
        // product is not cut to 32 bits.
        sink.PutAttributeHeader(m.tag, 8 * std::uint64_t(map.size()));
        for (const PLXAtomMapPair& pair : map) {
            sink.PutUINT32(static_cast<std::uint32_t>(pair.first));
            sink.PutUINT32(static_cast<std::uint32_t>(pair.second));
        }
    }
}

std::string PLXReactionStep::XMLElementName() const {
    return "step";
}

void PLXReactionStep::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    for (const IDListAttribute& a : kIDLists)
        if (!(this->*(a.member)).empty()) XMLPutAttribute(out, a.tag, PLXIDListText(this->*(a.member), true));
    for (const MapAttribute& m : kMaps)
        if (!(this->*(m.member)).empty()) XMLPutAttribute(out, m.tag, MapText(this->*(m.member)));
}

std::unique_ptr<PLXObject> PLXReactionStep::Clone() const {
    return std::make_unique<PLXReactionStep>(*this);
}

void PLXReactionStep::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    for (const IDListAttribute& a : kIDLists)
        if (a.tag == attribTag) {
            this->*(a.member) = PLXParseIDList(value);
            return;
        }
    for (const MapAttribute& m : kMaps)
        if (m.tag == attribTag) {
            this->*(m.member) = ParseMap(value);
            return;
        }
    PLXObject::XMLReadAttribute(attribTag, value);
}
