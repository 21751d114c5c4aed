/*
 * Carries the display attributes between their fields and two outside forms, tagged binary
 * attributes and XML text. Each reader switches on the id, fills one field and hands an id it
 * doesn't know to VrxObject, so every id has one owner. Both writers let VrxObject go first and
 * then mostly leave out fields that still hold their initial value; a reader that meets no such
 * attribute leaves the field as it was. A new attribute therefore needs a case in the readers, a
 * line in the writers and a place in the id range of HandlesXMLAttribute.
 */
#include "xmlmodel/VrxModelObject.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"
#include "xmlmodel/VrxElementNames.h"

// Takes one binary attribute whose id and value length the caller has already read.
// showGroupLabels has no case here and no line in WriteAttributes, so an attribute with its id
// goes to the base class like an unknown one.
void VrxModelObject::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::showObject:
        showObject = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::showAtomSymbol:
        showAtomSymbol = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::showAtomSerialNumber:
        showAtomSerialNumber = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::showAtomDots:
        showAtomDots = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::showAtomSpheres:
        showAtomSpheres = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::objectColorIsApplied:
        // Only the value 1 counts as true, which is what WriteAttributes puts; a 2, for example,
        // reads as false.
        objectColorIsApplied = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::objectColor:
        // The length isn't passed on: the colour form itself decides how many bytes are taken from
        // the source.
        objectColor = GetVrxColor(source);
        break;
    case VrxAttr::objectDisplayMode:
        objectDisplayMode = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::defaultColor:
        defaultColor = GetVrxColor(source);
        break;
    case VrxAttr::objectAtomSizeIsApplied:
        objectAtomSizeIsApplied = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::objectAtomSize:
        // Sizes are read as signed numbers, so the unsigned cast in WriteAttributes loses nothing:
        // -5 goes out as 4294967291 in four bytes and comes back as -5.
        objectAtomSize = source.GetSigned(length);
        break;
    case VrxAttr::objectAtomDefaultSize:
        objectAtomDefaultSize = source.GetSigned(length);
        break;
    case VrxAttr::objectBondSizeIsApplied:
        objectBondSizeIsApplied = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::objectBondSize:
        objectBondSize = source.GetSigned(length);
        break;
    case VrxAttr::objectBondDefaultSize:
        objectBondDefaultSize = source.GetSigned(length);
        break;
    default:
        VrxObject::ReadAttribute(source, tag, length);
        break;
    }
}

// Each value is tested on its own here, without the pair rule that XMLWriteAttributes has for
// atoms and bonds. An atom with size 30 and default size 30 thus writes both in binary form but
// neither in XML.
void VrxModelObject::WriteAttributes(PLXDataSink& sink) const {
    VrxObject::WriteAttributes(sink);
    // 2 is the initial value of the show modes, so leaving it out gives the same field after
    // reading into a new element. The test must change together with the initial value in the
    // class.
    if (showObject != 2) sink.PutUINT32Attribute(VrxAttr::showObject, static_cast<std::uint32_t>(showObject));
    if (showAtomSymbol != 2)
        sink.PutUINT32Attribute(VrxAttr::showAtomSymbol, static_cast<std::uint32_t>(showAtomSymbol));
    if (showAtomSerialNumber != 2)
        sink.PutUINT32Attribute(VrxAttr::showAtomSerialNumber,
                                static_cast<std::uint32_t>(showAtomSerialNumber));
    if (showAtomDots != 2)
        sink.PutUINT32Attribute(VrxAttr::showAtomDots, static_cast<std::uint32_t>(showAtomDots));
    if (showAtomSpheres != 2)
        sink.PutUINT32Attribute(VrxAttr::showAtomSpheres, static_cast<std::uint32_t>(showAtomSpheres));
    if (!objectColor.IsBlackRGB()) PutVrxColorAttribute(sink, VrxAttr::objectColor, objectColor);
    // The flag doesn't depend on the colour: it is written even when the colour is black and was
    // left out above.
    if (objectColorIsApplied) sink.PutUINT8Attribute(VrxAttr::objectColorIsApplied, 1);
    // -2 is the initial display mode and is left out; 0 and -1 are ordinary values here and are
    // written.
    if (objectDisplayMode != -2)
        sink.PutUINT32Attribute(VrxAttr::objectDisplayMode, static_cast<std::uint32_t>(objectDisplayMode));
    if (!defaultColor.IsBlackRGB()) PutVrxColorAttribute(sink, VrxAttr::defaultColor, defaultColor);
    if (objectAtomSizeIsApplied) sink.PutUINT8Attribute(VrxAttr::objectAtomSizeIsApplied, 1);
    if (objectAtomSize != 0)
        sink.PutUINT32Attribute(VrxAttr::objectAtomSize, static_cast<std::uint32_t>(objectAtomSize));
    if (objectAtomDefaultSize != 0)
        sink.PutUINT32Attribute(VrxAttr::objectAtomDefaultSize,
                                static_cast<std::uint32_t>(objectAtomDefaultSize));
    if (objectBondSizeIsApplied) sink.PutUINT8Attribute(VrxAttr::objectBondSizeIsApplied, 1);
    if (objectBondSize != 0)
        sink.PutUINT32Attribute(VrxAttr::objectBondSize, static_cast<std::uint32_t>(objectBondSize));
    if (objectBondDefaultSize != 0)
        sink.PutUINT32Attribute(VrxAttr::objectBondDefaultSize,
                                static_cast<std::uint32_t>(objectBondDefaultSize));
}

void VrxModelObject::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // The two arrays run in parallel: entry k of one belongs to entry k of the other. A further
    // mode must go at the same position in both, and the loop bound of 6 must grow with them.
    const std::int32_t shows[] = {showObject,      showAtomSymbol, showAtomSerialNumber,
                                  showGroupLabels, showAtomDots,   showAtomSpheres};
    const std::uint16_t showIDs[] = {VrxAttr::showObject,           VrxAttr::showAtomSymbol,
                                     VrxAttr::showAtomSerialNumber, VrxAttr::showGroupLabels,
                                     VrxAttr::showAtomDots,         VrxAttr::showAtomSpheres};
    for (int k = 0; k < 6; ++k)
        if (shows[k] != 2) XMLPutVrxEnumAttribute(out, showIDs[k], VrxShowMode, shows[k]);

    // An atom writes its colour and atom-size pairs, and a bond its bond-size pair, only when the two differ
    // (both then); every other element writes each value of a pair that is not 0.
    const bool isAtom = GetTag() == VrxTag::atom;
    const bool isBond = GetTag() == VrxTag::bond;
    if (isAtom) {
        // Comparing the two colours, not testing for black, means a black colour is written when
        // its partner differs, and two equal colours are left out even when they aren't black.
        if (!objectColor.SameRGB(defaultColor)) {
            XMLPutVrxColorAttribute(out, VrxAttr::objectColor, objectColor);
            XMLPutVrxColorAttribute(out, VrxAttr::defaultColor, defaultColor);
        }
    } else {
        if (!objectColor.IsBlackRGB()) XMLPutVrxColorAttribute(out, VrxAttr::objectColor, objectColor);
        if (!defaultColor.IsBlackRGB()) XMLPutVrxColorAttribute(out, VrxAttr::defaultColor, defaultColor);
    }
    if (objectColorIsApplied) XMLPutVrxBoolAttribute(out, VrxAttr::objectColorIsApplied, true);
    if (objectDisplayMode != -2)
        XMLPutVrxEnumAttribute(out, VrxAttr::objectDisplayMode, VrxDisplayMode, objectDisplayMode);

    // Writes a size and its default size. With size 50 and default 0, the pair rule writes both 50
    // and 0, while the other rule writes only the 50. With 30 and 30, the pair rule writes nothing
    // and the other rule writes both.
    auto putSizes = [&out](bool pairRule, std::uint16_t sizeID, std::int32_t size, std::uint16_t defaultID,
                           std::int32_t defaultSize) {
        if (pairRule) {
            if (size == defaultSize) return;
            XMLPutVrxIntAttribute(out, sizeID, size);
            XMLPutVrxIntAttribute(out, defaultID, defaultSize);
            return;
        }
        if (size != 0) XMLPutVrxIntAttribute(out, sizeID, size);
        if (defaultSize != 0) XMLPutVrxIntAttribute(out, defaultID, defaultSize);
    };
    // The pair rule follows the element's own kind of size: an atom's bond sizes and a bond's atom
    // sizes still go by the test for 0.
    putSizes(isAtom, VrxAttr::objectAtomSize, objectAtomSize, VrxAttr::objectAtomDefaultSize,
             objectAtomDefaultSize);
    if (objectAtomSizeIsApplied) XMLPutVrxBoolAttribute(out, VrxAttr::objectAtomSizeIsApplied, true);
    putSizes(isBond, VrxAttr::objectBondSize, objectBondSize, VrxAttr::objectBondDefaultSize,
             objectBondDefaultSize);
    if (objectBondSizeIsApplied) XMLPutVrxBoolAttribute(out, VrxAttr::objectBondSizeIsApplied, true);
}

// Each case converts the text to the field's type; attributes may come in any order, since no case
// looks at another field.
void VrxModelObject::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::showObject:
        showObject = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::showAtomSymbol:
        showAtomSymbol = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::showAtomSerialNumber:
        showAtomSerialNumber = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::showGroupLabels:
        showGroupLabels = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::showAtomDots:
        showAtomDots = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::showAtomSpheres:
        showAtomSpheres = ReadVrxEnum(VrxShowMode, value);
        break;
    case VrxAttr::objectColorIsApplied:
        objectColorIsApplied = ReadVrxBool(value);
        break;
    case VrxAttr::objectColor:
        objectColor = ReadVrxColor(value);
        // Records that a colour was present in the XML, which the colour value alone doesn't tell.
        // Either colour sets it, nothing here clears it, and the binary reader leaves it alone.
        colorsGiven = true;
        break;
    case VrxAttr::objectDisplayMode:
        objectDisplayMode = ReadVrxEnum(VrxDisplayMode, value);
        break;
    case VrxAttr::defaultColor:
        defaultColor = ReadVrxColor(value);
        colorsGiven = true;
        break;
    case VrxAttr::objectBondSizeIsApplied:
        objectBondSizeIsApplied = ReadVrxBool(value);
        break;
    case VrxAttr::objectBondSize:
        objectBondSize = ReadVrxInt(value);
        break;
    case VrxAttr::objectBondDefaultSize:
        objectBondDefaultSize = ReadVrxInt(value);
        break;
    case VrxAttr::objectAtomSizeIsApplied:
        objectAtomSizeIsApplied = ReadVrxBool(value);
        break;
    case VrxAttr::objectAtomSize:
        objectAtomSize = ReadVrxInt(value);
        break;
    case VrxAttr::objectAtomDefaultSize:
        objectAtomDefaultSize = ReadVrxInt(value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

// VrxObject asks this before writing a kept raw attribute, so it must be true for each id this
// class writes in XML, or that attribute could appear twice. The test relies on the ids lying in
// one run from showObject to objectAtomDefaultSize; an id outside that run needs its own test.
bool VrxModelObject::HandlesXMLAttribute(std::uint16_t id) const {
    return (id >= VrxAttr::showObject && id <= VrxAttr::objectAtomDefaultSize) ||
           VrxObject::HandlesXMLAttribute(id);
}
