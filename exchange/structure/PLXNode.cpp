/*
 * Carries a node's attributes between its fields and two document forms, tagged binary and XML.
 * Two tables, one of enumerated bytes and one of flags, map tags to members; both readers try them
 * first, then the substituent tags, then a switch, and pass what is left to the base class. Both
 * writers start with the base class and leave out values equal to the field defaults, which a
 * freshly made node already holds. The links to bonds and neighbours take no part in either form.
 */
#include "exchange/structure/PLXNode.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXValueLists.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kNodeType = 0x0400,
    kLabelDisplay = 0x0401,
    kElement = 0x0402,
    kElementList = 0x0403,
    kIsotope = 0x0420,
    kCharge = 0x0421,
    kRadical = 0x0422,
    kFreeSites = 0x0423,
    kImplicitHydrogens = 0x0424,
    kRingBondCount = 0x0425,
    kUnsaturatedBonds = 0x0426,
    kRxnChange = 0x0427,
    kRxnStereo = 0x0428,
    kAbnormalValence = 0x0429,
    kNumHydrogens = 0x042B,
    kHDot = 0x042E,
    kHDash = 0x042F,
    kGeometry = 0x0430,
    kBondOrdering = 0x0431,
    kAttachments = 0x0432,
    kGenericNickname = 0x0433,
    kAltGroupID = 0x0434,
    kSubstituentsUpTo = 0x0435,
    kSubstituentsExactly = 0x0436,
    kAtomStereo = 0x0437,
    kTranslation = 0x0438,
    kAtomNumber = 0x0439,
    kLinkCountLow = 0x043D,
    kLinkCountHigh = 0x043E,
    kIsotopicAbundance = 0x043F,
    kExternalConnectionType = 0x0440,
    kGenericList = 0x0441,
    kEnhancedStereoType = 0x0446,
    kEnhancedStereoGroupNum = 0x0447,
    kNeedsClean = 0x0448,
};

// One unit of charge in the fixed-point field: +1 is held as 16777216 and a half charge as
// 8388608.
constexpr std::int32_t kOneCharge = 1 << 24;
constexpr std::int32_t kElementNode = 1;
constexpr std::int32_t kLinkNode = 13;

// Enumerated attributes of one byte: written when they differ from `unset`, named by their table in XML.
struct Enumerated {
    std::uint16_t tag;
    std::int32_t PLXNode::*member;
    const PLXMLValueTable* table;
    std::int32_t unset;
    bool unsignedRead; // read as UINT rather than INT
};
// One row serves four methods, the two readers and the two writers. A new row is read at once, but
// it is written only when both writers also name its tag. Each unset value must equal the member's
// default in the class, or a fresh node would write the attribute or a reader would miss a
// left-out one; this is why ring bond count has -1.
const Enumerated kEnumerated[] = {
    {kRadical, &PLXNode::radical, &PLXMLValues::Radical, 0, true},
    {kRingBondCount, &PLXNode::ringBondCount, &PLXMLValues::RingBondCount, -1, false},
    {kUnsaturatedBonds, &PLXNode::unsaturatedBonds, &PLXMLValues::Unsaturation, 0, false},
    {kRxnStereo, &PLXNode::rxnStereo, &PLXMLValues::ReactionStereo, 0, false},
    {kTranslation, &PLXNode::translation, &PLXMLValues::Translation, 0, false},
    {kIsotopicAbundance, &PLXNode::isotopicAbundance, &PLXMLValues::Abundance, 0, false},
    {kExternalConnectionType, &PLXNode::externalConnectionType, &PLXMLValues::ExternalConnectionType, 0,
     false},
    {kGeometry, &PLXNode::geometry, &PLXMLValues::AtomGeometry, 0, false},
    {kAtomStereo, &PLXNode::atomStereo, &PLXMLValues::AtomStereo, 0, false},
    {kLabelDisplay, &PLXNode::labelDisplay, &PLXMLValues::LabelDisplay, 0, false},
    {kEnhancedStereoType, &PLXNode::enhancedStereoType, &PLXMLValues::EnhancedStereoType, 0, false},
};

// Null means that the tag is not an enumerated attribute, and the readers then go on to the other
// kinds.
const Enumerated* FindEnumerated(std::uint16_t tag) {
    for (const Enumerated& e : kEnumerated)
        if (e.tag == tag) return &e;
    return nullptr;
}

// Marks set by their presence: written with length 0, "yes" in XML.
struct Flag {
    std::uint16_t tag;
    bool PLXNode::*member;
};
// As with the enumerated table, a row is enough for reading, while each writer must name the tag
// itself.
constexpr Flag kFlags[] = {
    {kImplicitHydrogens, &PLXNode::implicitHydrogens},
    {kAbnormalValence, &PLXNode::abnormalValence},
    {kRxnChange, &PLXNode::rxnChange},
    {kNeedsClean, &PLXNode::needsClean},
};

const Flag* FindFlag(std::uint16_t tag) {
    for (const Flag& f : kFlags)
        if (f.tag == tag) return &f;
    return nullptr;
}

// These three tags share one pair of fields: the tag goes into substituentRestriction and the
// number into substituentValue. A node thus holds one such restriction at a time, and the last one
// read wins.
bool IsSubstituentTag(std::uint16_t tag) {
    return tag == kFreeSites || tag == kSubstituentsUpTo || tag == kSubstituentsExactly;
}

// A nickname or atom number: a plain text, or a styled string whose head (run count and runs) is dropped.
std::string WithoutStyledHead(std::string bytes) {
    // A zero second byte is taken as the high byte of a run count below 256, which plain text
    // would not have there. With one run the head is 10 * 1 + 2 = 12 bytes, so the bytes 01 00,
    // ten bytes of run and "Me" leave "Me". Plain "Me" has 'e' as its second byte and stays whole.
    if (bytes.size() >= 2 && bytes[1] == '\0') {
        const std::size_t head = 10 * std::size_t(static_cast<unsigned char>(bytes[0])) + 2;
        // The limit keeps a count that promises more runs than there are bytes from reaching past
        // the end; the result is then empty.
        bytes.erase(0, std::min(head, bytes.size()));
    }
    return bytes;
}

// Writes the text with a run count of zero. The two extra bytes in the length are that count, and
// WithoutStyledHead drops them again on reading.
void PutStyledText(PLXDataSink& sink, std::uint16_t tag, const std::string& text) {
    sink.PutAttributeHeader(tag, text.size() + 2);
    sink.PutUINT16(0);
    sink.PutBytes(text);
}

// Text written into XML as its bytes must already be UTF-8: other bytes would make the document unreadable.
void PutUnconvertedText(std::ostream& out, std::uint16_t tag, const std::string& text) {
    // The converted text is thrown away; the call matters only because it throws on bytes that are
    // not UTF-8. It comes before the output, so a failing text writes nothing of its attribute.
    try {
        UTF8ToUTF16(text);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Text cannot be converted to Unicode");
    }
    XMLPutTextAttribute(out, tag, text);
}

// A signed 16-bit count whose sign marks a negated list.
std::uint16_t ListCount(std::size_t size, bool negated) {
    // The sign takes one bit, so 32767 entries is the most the count can express.
    if (size > 0x7FFF) throw PLXWriteError("Too many list entries to write");
    const auto count = static_cast<std::int16_t>(size);
    // Three entries of a negated list give -3, stored as 0xFFFD; the reader casts it back to a
    // signed 16-bit number and finds both the sign and the three.
    return static_cast<std::uint16_t>(negated ? -count : count);
}

// "NOT" at the start of an XML list: sets the negation and is skipped.
std::string_view TakeNegation(std::string_view text, bool& negated) {
    // The flag is left as it was when the word is absent. The returned view points into the
    // caller's text, which must outlive it; "NOT 6 7" gives " 6 7", whose leading blank the
    // callers have to cope with.
    if (text.substr(0, 3) != "NOT") return text;
    negated = true;
    return text.substr(3);
}

} // namespace

// The members are copied by hand, so a field added to the class needs a line here too, or clones
// silently carry its default. The two link vectors are not in the list and start empty; the
// fragment that owns the copy connects them anew.
PLXNode::PLXNode(const PLXNode& other) : PLXGraphicObject(other) {
    // Copy every field, then drop the links: they point into the source's document.
    charge = other.charge;
    nodeType = other.nodeType;
    element = other.element;
    numHydrogens = other.numHydrogens;
    isotope = other.isotope;
    radical = other.radical;
    substituentRestriction = other.substituentRestriction;
    substituentValue = other.substituentValue;
    ringBondCount = other.ringBondCount;
    unsaturatedBonds = other.unsaturatedBonds;
    rxnStereo = other.rxnStereo;
    translation = other.translation;
    implicitHydrogens = other.implicitHydrogens;
    abnormalValence = other.abnormalValence;
    rxnChange = other.rxnChange;
    isotopicAbundance = other.isotopicAbundance;
    externalConnectionType = other.externalConnectionType;
    geometry = other.geometry;
    atomStereo = other.atomStereo;
    altGroupID = other.altGroupID;
    labelDisplay = other.labelDisplay;
    hydrogenDotOrDash = other.hydrogenDotOrDash;
    genericNickname = other.genericNickname;
    atomNumber = other.atomNumber;
    bondOrdering = other.bondOrdering;
    attachments = other.attachments;
    elementList = other.elementList;
    genericList = other.genericList;
    listNegated = other.listNegated;
    linkCountLow = other.linkCountLow;
    linkCountHigh = other.linkCountHigh;
    enhancedStereoType = other.enhancedStereoType;
    enhancedStereoGroupNum = other.enhancedStereoGroupNum;
    needsClean = other.needsClean;
}

// Reads one binary attribute of the given length into its field. Single values overwrite the
// field, but ID, element and generic lists are appended to, so reading a list twice into one node
// would hold both.
void PLXNode::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Enumerated* e = FindEnumerated(attribTag)) {
        this->*(e->member) = e->unsignedRead ? static_cast<std::int32_t>(source.GetUnsigned(length))
                                             : source.GetSigned(length);
        return;
    }
    if (const Flag* f = FindFlag(attribTag)) {
        // An empty attribute means true by its presence alone; one with a value is true unless the
        // value is zero, so a flag can also be cleared explicitly.
        this->*(f->member) = length == 0 || source.GetUnsigned(length) != 0;
        return;
    }
    if (IsSubstituentTag(attribTag)) {
        substituentValue = static_cast<std::int8_t>(source.GetSigned(length));
        substituentRestriction = attribTag;
        return;
    }
    switch (attribTag) {
    case kNodeType:
        nodeType = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kElement:
        element = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kNumHydrogens:
        numHydrogens = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kCharge: {
        // The byte 0xFF stands for -1: shifted by 24 bits it becomes 0xFF000000, which is
        // -16777216, or -1 times 2^24. The shift is done on an unsigned number because shifting a
        // negative one left was not defined before C++20.
        const std::int32_t v = source.GetSigned(length);
        // One byte holds a whole charge; wider values are the fixed-point charge itself.
        charge = length == 1 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 24) : v;
        break;
    }
    case kIsotope:
        isotope = static_cast<std::int16_t>(source.GetSigned(length));
        break;
    case kAltGroupID:
        altGroupID = static_cast<std::uint32_t>(source.GetSigned(length));
        break;
    case kBondOrdering:
        PLXAppendIDList(source, length, bondOrdering);
        break;
    case kGenericNickname:
        genericNickname = WithoutStyledHead(source.GetString(length));
        break;
    case kAtomNumber:
        atomNumber = WithoutStyledHead(source.GetString(length));
        break;
    case kAttachments:
        // Two layouts are told apart by length alone. IDs take four bytes each, so a bare list is
        // a multiple of four, while a leading 16-bit count leaves a remainder of two. Three IDs
        // take 12 bytes bare and 14 with the count, and 14 % 4 is 2.
        if (length % 4 == 2) {
            const std::uint32_t count = source.GetUINT16();
            // A count that disagrees with the length is an error here, unlike in the element and
            // generic lists, which take what fits.
            if (length != 4 * std::uint64_t(count) + 2)
                throw std::runtime_error("kPLXProp_Node_Attachments: size does not match count");
            PLXAppendIDList(source, length - 2, attachments);
        } else {
            PLXAppendIDList(source, length, attachments);
        }
        break;
    case kElementList: {
        // Without two bytes there is no count, and the list stays as it is.
        if (length < 2) break;
        // The count is widened to 32 bits before its sign is changed, so even -32768 can be
        // negated without overflow.
        std::int32_t count = static_cast<std::int16_t>(source.GetUINT16());
        if (count < 0) {
            listNegated = true;
            count = -count;
        }
        // Only the numbers that lie within the attribute are taken.
        const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(count), (length - 2) / 2);
        for (std::uint32_t i = 0; i < n; ++i)
            elementList.push_back(source.GetUINT16());
        break;
    }
    // Each item is a 16-bit item length, a 16-bit run count, the runs of ten bytes each and then
    // the text. The item length covers everything after itself. "Alkyl" without runs has item
    // length 7 and run count 0, so its text length is 7 - 0 - 2 = 5.
    case kGenericList: {
        if (length < 2) break;
        std::int32_t count = static_cast<std::int16_t>(source.GetUINT16());
        if (count < 0) {
            listNegated = true;
            count = -count;
        }
        std::uint64_t remaining = length - 2;
        // The count is only an upper bound: reading also ends when no more than an item's four
        // leading bytes could remain.
        for (std::int32_t i = 0; i < count && remaining > 4; ++i) {
            const std::uint32_t itemLength = source.GetUINT16();
            const std::uint32_t runs = source.GetUINT16();
            remaining -= 4;
            const std::uint64_t runBytes = 10 * std::uint64_t(runs);
            // These tests must come before the subtractions that follow, which are unsigned and
            // would wrap to huge lengths. An item that does not fit ends the list, and the items
            // before it are kept.
            if (remaining < runBytes || itemLength < runBytes + 2) break;
            const std::uint64_t textLength = itemLength - runBytes - 2;
            if (remaining - runBytes < textLength) break;
            source.Skip(runBytes); // the items' styles are not kept
            genericList.push_back(source.GetString(textLength));
            remaining -= runBytes + textLength;
        }
        break;
    }
    case kHDot:
    case kHDash:
        // Dot and dash share one field that holds the tag itself, so the later one replaces the
        // earlier. An explicit zero changes nothing, and does not undo a mark that is already set.
        if (length == 0 || source.GetSigned(length) != 0) hydrogenDotOrDash = attribTag;
        break;
    case kLinkCountLow:
        linkCountLow = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kLinkCountHigh:
        linkCountHigh = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kEnhancedStereoGroupNum:
        // Just the low byte counts, taken as signed: 5 stays 5, and 0xFF becomes -1, which the
        // writers then leave out because they write positive numbers only.
        enhancedStereoGroupNum = static_cast<std::int8_t>(source.GetSigned(length) & 0xFF);
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

// Writes the binary form, which ReadAttribute must be able to take back. Attributes with a size
// limit are checked before their header is put, so an attribute that is too large throws without
// leaving a header behind, though earlier attributes are already in the sink.
void PLXNode::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    auto putEnumerated = [&](std::uint16_t tag) {
        // The lookup result is used without a test, so a tag passed here must have a row in the
        // table; the flag helper below has the same precondition.
        const Enumerated& e = *FindEnumerated(tag);
        const std::int32_t v = this->*(e.member);
        if (v != e.unset) sink.PutUINT8Attribute(tag, static_cast<std::uint8_t>(v));
    };
    auto putFlag = [&](std::uint16_t tag) {
        if (this->*(FindFlag(tag)->member)) sink.PutFlagAttribute(tag);
    };
    if (nodeType != kElementNode) sink.PutUINT16Attribute(kNodeType, static_cast<std::uint16_t>(nodeType));
    // An element number is written for element and link nodes only, and 6 is implied when it is
    // missing. A number held by a node of another type is not stored.
    if ((nodeType == kElementNode || nodeType == kLinkNode) && element != 6)
        sink.PutUINT16Attribute(kElement, element);
    if (numHydrogens != 0xFFFF) sink.PutUINT16Attribute(kNumHydrogens, numHydrogens);
    if (charge != 0) {
        // When the low 24 bits are zero the charge is whole and fits one byte: -1 is 0xFF000000
        // and is written as 0xFF. A half charge, 0x00800000, needs all four bytes. The reader
        // tells the two apart by the length.
        if ((charge & (kOneCharge - 1)) == 0)
            sink.PutUINT8Attribute(kCharge, static_cast<std::uint8_t>(charge >> 24));
        else
            sink.PutUINT32Attribute(kCharge, static_cast<std::uint32_t>(charge));
    }
    putEnumerated(kRadical);
    if (isotope != 0) sink.PutUINT16Attribute(kIsotope, static_cast<std::uint16_t>(isotope));
    // The field holds the tag under which its value is written, so the restriction needs no
    // switch; zero means there is none.
    if (substituentRestriction != 0)
        sink.PutUINT8Attribute(substituentRestriction, static_cast<std::uint8_t>(substituentValue));
    putEnumerated(kRingBondCount);
    putEnumerated(kUnsaturatedBonds);
    putEnumerated(kRxnStereo);
    putEnumerated(kTranslation);
    putEnumerated(kIsotopicAbundance);
    putFlag(kImplicitHydrogens);
    putEnumerated(kExternalConnectionType);
    putFlag(kAbnormalValence);
    putFlag(kRxnChange);
    putFlag(kNeedsClean);
    putEnumerated(kGeometry);
    putEnumerated(kAtomStereo);
    if (altGroupID != 0) sink.PutUINT32Attribute(kAltGroupID, altGroupID);
    if (!bondOrdering.empty()) PLXPutIDListAttribute(sink, kBondOrdering, bondOrdering);
    putEnumerated(kLabelDisplay);
    if (!genericNickname.empty()) PutStyledText(sink, kGenericNickname, genericNickname);
    if (!atomNumber.empty()) PutStyledText(sink, kAtomNumber, atomNumber);
    if (!attachments.empty()) {
        // The count ahead of the IDs has 16 bits, and a longer list would be written with a wrong
        // one.
        if (attachments.size() > 0xFFFF) throw PLXWriteError("Too many attachments to write");
        sink.PutAttributeHeader(kAttachments, 2 + 4 * std::uint64_t(attachments.size()));
        sink.PutUINT16(static_cast<std::uint16_t>(attachments.size()));
        for (std::uint32_t a : attachments)
            sink.PutUINT32(a);
    }
    if (!elementList.empty()) {
        // The count is made before the header is put because ListCount can throw.
        const std::uint16_t count = ListCount(elementList.size(), listNegated);
        sink.PutAttributeHeader(kElementList, 2 + 2 * std::uint64_t(elementList.size()));
        sink.PutUINT16(count);
        for (std::uint16_t e : elementList)
            sink.PutUINT16(e);
    }
    if (!genericList.empty()) {
        const std::uint16_t count = ListCount(genericList.size(), listNegated);
        // The header needs the full length in advance, so a first pass adds it up and checks the
        // items. It starts at 2 for the count and adds four bytes and the text for each item:
        // "Alkyl" and "Aryl" give 2 + 9 + 8 = 19.
        std::uint64_t length = 2;
        for (const std::string& item : genericList) {
            if (item.size() + 2 > 0xFFFF) throw PLXWriteError("Generic list item too long to write");
            length += item.size() + 4;
        }
        sink.PutAttributeHeader(kGenericList, length);
        sink.PutUINT16(count);
        for (const std::string& item : genericList) {
            // The item length includes the two bytes of the run count that follows but not its own
            // two, which is what the reader subtracts.
            sink.PutUINT16(static_cast<std::uint16_t>(item.size() + 2));
            sink.PutUINT16(0);
            sink.PutBytes(item);
        }
    }
    if (hydrogenDotOrDash != 0) sink.PutFlagAttribute(hydrogenDotOrDash);
    // Link counts have a meaning for link nodes only, and a missing one is read as the default of
    // 1.
    if (nodeType == kLinkNode && linkCountLow != 1) sink.PutUINT16Attribute(kLinkCountLow, linkCountLow);
    if (nodeType == kLinkNode && linkCountHigh != 1) sink.PutUINT16Attribute(kLinkCountHigh, linkCountHigh);
    putEnumerated(kEnhancedStereoType);
    // The group number is written just for the stereo types 3 and 4, and only when positive; for
    // other types a number left in the field is dropped.
    if ((enhancedStereoType == 3 || enhancedStereoType == 4) && enhancedStereoGroupNum > 0)
        sink.PutUINT16Attribute(kEnhancedStereoGroupNum, static_cast<std::uint16_t>(enhancedStereoGroupNum));
}

// Applies the same tests for leaving out a value as WriteAttributes, so a change to one belongs in
// the other as well. What differs is the form: names from the tables, decimal numbers and lists as
// text.
void PLXNode::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    auto putEnumerated = [&](std::uint16_t tag) {
        const Enumerated& e = *FindEnumerated(tag);
        const std::int32_t v = this->*(e.member);
        if (v != e.unset) XMLPutEnumAttribute(out, tag, *e.table, v);
    };
    auto putFlag = [&](std::uint16_t tag) {
        if (this->*(FindFlag(tag)->member)) XMLPutBoolAttribute(out, tag, true);
    };
    if (nodeType != kElementNode) XMLPutEnumAttribute(out, kNodeType, PLXMLValues::NodeType, nodeType);
    if ((nodeType == kElementNode || nodeType == kLinkNode) && element != 6)
        XMLPutIntAttribute(out, kElement, element);
    if (numHydrogens != 0xFFFF) XMLPutIntAttribute(out, kNumHydrogens, numHydrogens);
    // The fixed-point value becomes a plain number: 25165824 / 16777216 is written as 1.5, and
    // reading multiplies it back.
    if (charge != 0) XMLPutDoubleAttribute(out, kCharge, charge / double(kOneCharge));
    putEnumerated(kRadical);
    if (isotope != 0) XMLPutIntAttribute(out, kIsotope, isotope);
    if (substituentRestriction != 0) XMLPutIntAttribute(out, substituentRestriction, substituentValue);
    putEnumerated(kRingBondCount);
    putEnumerated(kUnsaturatedBonds);
    putEnumerated(kRxnStereo);
    putEnumerated(kTranslation);
    putEnumerated(kIsotopicAbundance);
    putEnumerated(kExternalConnectionType);
    putFlag(kImplicitHydrogens);
    putFlag(kAbnormalValence);
    putFlag(kRxnChange);
    putFlag(kNeedsClean);
    putEnumerated(kGeometry);
    putEnumerated(kAtomStereo);
    if (altGroupID != 0) XMLPutIntAttribute(out, kAltGroupID, altGroupID);
    if (!bondOrdering.empty()) XMLPutAttribute(out, kBondOrdering, PLXIDListText(bondOrdering, false));
    putEnumerated(kLabelDisplay);
    if (!genericNickname.empty()) PutUnconvertedText(out, kGenericNickname, genericNickname);
    if (!atomNumber.empty()) PutUnconvertedText(out, kAtomNumber, atomNumber);
    if (!attachments.empty()) XMLPutAttribute(out, kAttachments, PLXIDListText(attachments, false));
    if (!elementList.empty()) {
        XMLPutAttributeStart(out, PLXMLAttributeName(kElementList));
        if (listNegated) out << "NOT ";
        for (std::size_t i = 0; i < elementList.size(); ++i) {
            if (i) out << ' ';
            // The numbers go out as signed, to match the range the XML reader accepts: 0xFFFF is
            // written as -1, and the reader's cast turns -1 into 0xFFFF again.
            XMLPut(out, static_cast<std::int16_t>(elementList[i]));
        }
        XMLPutAttributeEnd(out);
    }
    if (!genericList.empty()) {
        // The items are joined by single blanks, the character at which the reader splits them.
        // Building the whole string first lets it be checked as UTF-8 once, before anything of the
        // attribute is written.
        std::string joined = listNegated ? "NOT " : "";
        for (std::size_t i = 0; i < genericList.size(); ++i) {
            if (i) joined += ' ';
            joined += genericList[i];
        }
        PutUnconvertedText(out, kGenericList, joined);
    }
    if (hydrogenDotOrDash != 0) XMLPutBoolAttribute(out, hydrogenDotOrDash, true);
    if (nodeType == kLinkNode && linkCountLow != 1) XMLPutIntAttribute(out, kLinkCountLow, linkCountLow);
    if (nodeType == kLinkNode && linkCountHigh != 1) XMLPutIntAttribute(out, kLinkCountHigh, linkCountHigh);
    putEnumerated(kEnhancedStereoType);
    if ((enhancedStereoType == 3 || enhancedStereoType == 4) && enhancedStereoGroupNum > 0)
        XMLPutIntAttribute(out, kEnhancedStereoGroupNum, enhancedStereoGroupNum);
}

// Takes one attribute in its XML form, in the same order of lookups as the binary reader. Lists
// are replaced here rather than appended to.
void PLXNode::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Enumerated* e = FindEnumerated(attribTag)) {
        this->*(e->member) = e->table->CodeOf(value);
        return;
    }
    if (const Flag* f = FindFlag(attribTag)) {
        this->*(f->member) = ParseXMLBool(value);
        return;
    }
    if (IsSubstituentTag(attribTag)) {
        substituentValue = static_cast<std::int8_t>(PLXMLLeadingInt(value));
        substituentRestriction = attribTag;
        return;
    }
    switch (attribTag) {
    case kNodeType:
        nodeType = PLXMLValues::NodeType.CodeOf(value);
        break;
    case kElement:
        element = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kNumHydrogens:
        numHydrogens = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kCharge:
        // "1.5" becomes 1.5 * 16777216 = 25165824, the form the binary reader also produces.
        charge = PLXMLScaledInt(PLXMLLeadingNumber(value), kOneCharge);
        break;
    case kIsotope:
        isotope = static_cast<std::int16_t>(PLXMLLeadingInt(value));
        break;
    case kAltGroupID:
        altGroupID = PLXMLLeadingID(value);
        break;
    case kBondOrdering:
        bondOrdering = PLXParseIDList(value);
        break;
    case kGenericNickname:
        genericNickname = value;
        break;
    case kAtomNumber:
        atomNumber = value;
        break;
    case kAttachments:
        attachments = PLXParseIDList(value);
        break;
    case kElementList: {
        const std::string_view numbers = TakeNegation(value, listNegated);
        elementList.clear();
        // Numbers in the signed 16-bit range, up to the first that is not one.
        for (std::int32_t v : PLXParseIntList(numbers)) {
            if (v < -32768 || v > 32767) break;
            elementList.push_back(static_cast<std::uint16_t>(v));
        }
        break;
    }
    case kGenericList: {
        const std::string_view words = TakeNegation(value, listNegated);
        genericList.clear();
        std::size_t p = 0;
        // Splits at blanks and skips empty pieces, so the blank left after "NOT" and doubled
        // blanks add no items. For " Alkyl  Aryl" the pieces at 0 and 7 are empty, and those at 1
        // and 8 give the two names.
        while (p < words.size()) {
            const std::size_t blank = words.find(' ', p);
            const std::size_t end = blank == std::string_view::npos ? words.size() : blank;
            if (end > p) genericList.emplace_back(words.substr(p, end - p));
            // Steps over the blank; after the last word this lies one past the size, which ends
            // the loop.
            p = end + 1;
        }
        break;
    }
    case kHDot:
    case kHDash:
        // A false value leaves the field alone, so it does not erase the other mark.
        if (ParseXMLBool(value)) hydrogenDotOrDash = attribTag;
        break;
    case kLinkCountLow:
        linkCountLow = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kLinkCountHigh:
        linkCountHigh = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kEnhancedStereoGroupNum:
        // Keeps 16 bits, where the binary reader keeps eight.
        enhancedStereoGroupNum = static_cast<std::int16_t>(PLXMLLeadingInt(value));
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
