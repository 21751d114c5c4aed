/*
 * Moves the model's settings between memory and two stored forms, tagged binary attributes and XML
 * attributes. Each form has a writer that puts the fields out in a fixed order and a reader that
 * is called for one attribute at a time and picks the field by its id, so reading does not depend
 * on that order. The base class writes its attributes first and receives the ids that have no case
 * here. A new setting has to be added to the writer and the reader of each form that carries it,
 * with the same value form on both sides.
 */
#include "xmlmodel/VrxModel.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"

namespace {

// The value is fetched unsigned and then cast, which undoes the cast in WriteAttributes: -1 is
// written as 0xFFFFFFFF and comes back as -1.
std::int32_t GetInt(PLXDataSource& source, std::uint32_t length) {
    return static_cast<std::int32_t>(source.GetUnsigned(length));
}

// Only the value 1 counts as true; 0, 2 or 255 all give false. The length comes from the
// attribute, so flags stored in different widths are read alike.
bool GetBool(PLXDataSource& source, std::uint32_t length) {
    return source.GetUnsigned(length) == 1;
}

} // namespace

// Handles one attribute per call, with the source standing at the start of its value and length
// giving the value's size. Integers, flags, texts and the picture are read by that length, while
// doubles, colours and the offset pair have a form of their own and do not use it. A field whose
// attribute never arrives keeps the value it had, which for a new object is the default in the
// class.
void VrxModel::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::isSubstructure:
        isSubstructure = GetBool(source, length);
        break;
    case VrxAttr::colorByMode:
        colorByMode = GetInt(source, length);
        break;
    case VrxAttr::colorByAtomPropName:
        colorByAtomPropName = GetVrxText(source, length);
        break;
    case VrxAttr::colorByAtomPropSrc:
        colorByAtomPropSrc = GetVrxText(source, length);
        break;
    case VrxAttr::colorByAtomPropSpectraType:
        colorByAtomPropSpectraType = GetInt(source, length);
        break;
    case VrxAttr::colorByAtomPropRangeLow:
        colorByAtomPropRangeLow = source.GetDouble();
        break;
    case VrxAttr::colorByAtomPropRangeUp:
        colorByAtomPropRangeUp = source.GetDouble();
        break;
    case VrxAttr::backgroundColor:
        backgroundColor = GetVrxColor(source);
        break;
    case VrxAttr::backgroundShape:
        backgroundShape = GetInt(source, length);
        break;
    case VrxAttr::backgroundShapeColor:
        backgroundShapeColor = GetVrxColor(source);
        break;
    case VrxAttr::backgroundPic:
        // The length is the only thing that bounds the picture, since its bytes may include zeros;
        // they are kept as they come, without the text handling that GetVrxText gives the names.
        backgroundPic = source.GetString(length);
        break;
    case VrxAttr::backgroundPicAlign:
        backgroundPicAlign = GetInt(source, length);
        break;
    case VrxAttr::backgroundPicOffset:
        // The binary form holds Y before X, so the order of these two reads matters. An offset of
        // X 10 and Y 20 is stored as 20, 10; swapping the lines would move the picture to X 20 and
        // Y 10.
        backgroundPicOffsetY = static_cast<std::int32_t>(source.GetUINT32());
        backgroundPicOffsetX = static_cast<std::int32_t>(source.GetUINT32());
        break;
    case VrxAttr::backgroundPicAlpha:
        backgroundPicAlpha = static_cast<std::uint8_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::backgroundPicTransparent:
        backgroundPicTransparent = GetBool(source, length);
        break;
    case VrxAttr::backgroundPicTransColor:
        backgroundPicTransColor = GetVrxColor(source);
        break;
    case VrxAttr::selectedColor:
        selectedColor = GetVrxColor(source);
        break;
    case VrxAttr::alphaHelixColor:
        alphaHelixColor = GetVrxColor(source);
        break;
    case VrxAttr::betaSheetColor:
        betaSheetColor = GetVrxColor(source);
        break;
    case VrxAttr::coilColor:
        coilColor = GetVrxColor(source);
        break;
    case VrxAttr::nucleicAcidColor:
        nucleicAcidColor = GetVrxColor(source);
        break;
    case VrxAttr::labelFontName:
        labelFontName = GetVrxText(source, length);
        break;
    case VrxAttr::labelFontSize:
        labelFontSize = source.GetUnsigned(length);
        break;
    case VrxAttr::labelFontColor:
        labelFontColor = GetVrxColor(source);
        break;
    case VrxAttr::sphereSizeBy:
        sphereSizeBy = GetInt(source, length);
        break;
    case VrxAttr::sphereSizeScale:
        sphereSizeScale = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::dotsSizeBy:
        dotsSizeBy = GetInt(source, length);
        break;
    case VrxAttr::dotsDensity:
        dotsDensity = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::buildingAutoRectify:
        buildingAutoRectify = GetBool(source, length);
        break;
    case VrxAttr::buildingAutoCleanupAtomTypes:
        buildingAutoCleanupAtomTypes = GetBool(source, length);
        break;
    case VrxAttr::buildingAutoApplyStandards:
        buildingAutoApplyStandards = GetBool(source, length);
        break;
    case VrxAttr::buildingAutoCenter:
        buildingAutoCenter = GetBool(source, length);
        break;
    case VrxAttr::macroMol:
        macroMol = GetBool(source, length);
        break;
    case VrxAttr::buildingBondProximatePercent:
        buildingBondProximatePercent = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::displayDelocalizedSystems:
        displayDelocalizedSystems = GetBool(source, length);
        break;
    default:
        // Nothing has been taken from the source at this point, so the base class finds the value
        // untouched and gets the same length.
        VrxModelObject::ReadAttribute(source, tag, length);
        break;
    }
}

// Writes the binary form, base class attributes first. Signed fields are cast to unsigned for the
// sink and cast back by GetInt on reading. The comments, the dihedral driver data, the three
// display modes for hydrogens, hydrogen bonds and lone pairs, and the residue label flag are not
// written here, so a binary copy comes back with their defaults.
void VrxModel::WriteAttributes(PLXDataSink& sink) const {
    VrxModelObject::WriteAttributes(sink);
    // Written only when set: a missing attribute leaves the default false in a new object, so both
    // states survive. The other flags are written in either state.
    if (isSubstructure) PutVrxBoolAttribute(sink, VrxAttr::isSubstructure, true);
    sink.PutUINT32Attribute(VrxAttr::colorByMode, static_cast<std::uint32_t>(colorByMode));
    // In any other mode these five values are dropped on saving. A model with a range of 0 to 50
    // that is saved in another mode reads back into a new object with the defaults -1 and 1, empty
    // names and spectra type 2. The XML writer uses the same condition, and the two should stay
    // alike.
    if (colorByMode == kVrxColorByAtomProp) {
        PutVrxTextAttribute(sink, VrxAttr::colorByAtomPropName, colorByAtomPropName);
        PutVrxTextAttribute(sink, VrxAttr::colorByAtomPropSrc, colorByAtomPropSrc);
        sink.PutUINT32Attribute(VrxAttr::colorByAtomPropSpectraType,
                                static_cast<std::uint32_t>(colorByAtomPropSpectraType));
        PutVrxDoubleAttribute(sink, VrxAttr::colorByAtomPropRangeLow, colorByAtomPropRangeLow);
        PutVrxDoubleAttribute(sink, VrxAttr::colorByAtomPropRangeUp, colorByAtomPropRangeUp);
    }
    PutVrxColorAttribute(sink, VrxAttr::backgroundColor, backgroundColor);
    sink.PutUINT32Attribute(VrxAttr::backgroundShape, static_cast<std::uint32_t>(backgroundShape));
    PutVrxColorAttribute(sink, VrxAttr::backgroundShapeColor, backgroundShapeColor);
    sink.PutUINT32Attribute(VrxAttr::backgroundPicAlign, static_cast<std::uint32_t>(backgroundPicAlign));
    // The header announces 8 bytes, which the two 4-byte values below must fill exactly. They go
    // out as Y, then X, to match ReadAttribute.
    sink.PutAttributeHeader(VrxAttr::backgroundPicOffset, 8);
    sink.PutUINT32(static_cast<std::uint32_t>(backgroundPicOffsetY));
    sink.PutUINT32(static_cast<std::uint32_t>(backgroundPicOffsetX));
    sink.PutUINT8Attribute(VrxAttr::backgroundPicAlpha, backgroundPicAlpha);
    // The only flag here that passes the last argument; the others leave it at its default.
    // GetBool copes with either, as it reads by the length stored with the attribute.
    PutVrxBoolAttribute(sink, VrxAttr::backgroundPicTransparent, backgroundPicTransparent, 4);
    PutVrxColorAttribute(sink, VrxAttr::backgroundPicTransColor, backgroundPicTransColor);
    PutVrxColorAttribute(sink, VrxAttr::selectedColor, selectedColor);
    PutVrxColorAttribute(sink, VrxAttr::alphaHelixColor, alphaHelixColor);
    PutVrxColorAttribute(sink, VrxAttr::betaSheetColor, betaSheetColor);
    PutVrxColorAttribute(sink, VrxAttr::coilColor, coilColor);
    PutVrxColorAttribute(sink, VrxAttr::nucleicAcidColor, nucleicAcidColor);
    PutVrxTextAttribute(sink, VrxAttr::labelFontName, labelFontName);
    sink.PutUINT32Attribute(VrxAttr::labelFontSize, labelFontSize);
    PutVrxColorAttribute(sink, VrxAttr::labelFontColor, labelFontColor);
    sink.PutUINT32Attribute(VrxAttr::sphereSizeBy, static_cast<std::uint32_t>(sphereSizeBy));
    sink.PutUINT16Attribute(VrxAttr::sphereSizeScale, sphereSizeScale);
    sink.PutUINT32Attribute(VrxAttr::dotsSizeBy, static_cast<std::uint32_t>(dotsSizeBy));
    sink.PutUINT16Attribute(VrxAttr::dotsDensity, dotsDensity);
    PutVrxBoolAttribute(sink, VrxAttr::buildingAutoRectify, buildingAutoRectify);
    PutVrxBoolAttribute(sink, VrxAttr::buildingAutoCleanupAtomTypes, buildingAutoCleanupAtomTypes);
    PutVrxBoolAttribute(sink, VrxAttr::buildingAutoApplyStandards, buildingAutoApplyStandards);
    PutVrxBoolAttribute(sink, VrxAttr::buildingAutoCenter, buildingAutoCenter);
    PutVrxBoolAttribute(sink, VrxAttr::macroMol, macroMol);
    sink.PutUINT16Attribute(VrxAttr::buildingBondProximatePercent, buildingBondProximatePercent);
    // The reader has always taken the picture as raw bytes; writing it too keeps it in a binary copy.
    if (!backgroundPic.empty()) {
        // The announced size has to equal the bytes that follow, because the reader takes exactly
        // that many: a picture of 5 bytes gets a header of 5 and is read with GetString(5). An
        // empty picture writes nothing and stays empty in a new object.
        sink.PutAttributeHeader(VrxAttr::backgroundPic, backgroundPic.size());
        sink.PutBytes(backgroundPic);
    }
    PutVrxBoolAttribute(sink, VrxAttr::displayDelocalizedSystems, displayDelocalizedSystems);
}

// Writes the XML form, base class attributes first. It covers the binary fields and also the ones
// that exist in XML only. Modes that have a table are written through it, while backgroundShape,
// backgroundPicAlign and the spectra type go out as plain integers.
void VrxModel::XMLWriteAttributes(std::ostream& out) const {
    VrxModelObject::XMLWriteAttributes(out);
    if (isSubstructure) XMLPutVrxBoolAttribute(out, VrxAttr::isSubstructure, true);
    // XMLReadAttribute must look the value up in the same table that is used here, or a mode would
    // come back as another one. The sphere and dot sizes share VrxSizeByMode.
    XMLPutVrxEnumAttribute(out, VrxAttr::colorByMode, VrxColorByMode, colorByMode);
    if (colorByMode == kVrxColorByAtomProp) {
        XMLPutVrxTextAttribute(out, VrxAttr::colorByAtomPropName, colorByAtomPropName);
        XMLPutVrxTextAttribute(out, VrxAttr::colorByAtomPropSrc, colorByAtomPropSrc);
        XMLPutVrxIntAttribute(out, VrxAttr::colorByAtomPropSpectraType, colorByAtomPropSpectraType);
        XMLPutVrxRealAttribute(out, VrxAttr::colorByAtomPropRangeLow, colorByAtomPropRangeLow);
        XMLPutVrxRealAttribute(out, VrxAttr::colorByAtomPropRangeUp, colorByAtomPropRangeUp);
    }
    XMLPutVrxColorAttribute(out, VrxAttr::backgroundColor, backgroundColor);
    XMLPutVrxIntAttribute(out, VrxAttr::backgroundShape, backgroundShape);
    XMLPutVrxColorAttribute(out, VrxAttr::backgroundShapeColor, backgroundShapeColor);
    XMLPutVrxIntAttribute(out, VrxAttr::backgroundPicAlign, backgroundPicAlign);
    // X comes first in XML, the reverse of the binary form: X 10 and Y 20 are passed as 10, 20
    // here but stored as 20, 10 there.
    XMLPutVrxIntPairAttribute(out, VrxAttr::backgroundPicOffset, backgroundPicOffsetX, backgroundPicOffsetY);
    XMLPutVrxUIntAttribute(out, VrxAttr::backgroundPicAlpha, backgroundPicAlpha);
    XMLPutVrxBoolAttribute(out, VrxAttr::backgroundPicTransparent, backgroundPicTransparent);
    XMLPutVrxColorAttribute(out, VrxAttr::backgroundPicTransColor, backgroundPicTransColor);
    XMLPutVrxColorAttribute(out, VrxAttr::selectedColor, selectedColor);
    XMLPutVrxColorAttribute(out, VrxAttr::alphaHelixColor, alphaHelixColor);
    XMLPutVrxColorAttribute(out, VrxAttr::betaSheetColor, betaSheetColor);
    XMLPutVrxColorAttribute(out, VrxAttr::coilColor, coilColor);
    XMLPutVrxColorAttribute(out, VrxAttr::nucleicAcidColor, nucleicAcidColor);
    XMLPutVrxTextAttribute(out, VrxAttr::labelFontName, labelFontName);
    XMLPutVrxUIntAttribute(out, VrxAttr::labelFontSize, labelFontSize);
    XMLPutVrxColorAttribute(out, VrxAttr::labelFontColor, labelFontColor);
    XMLPutVrxEnumAttribute(out, VrxAttr::sphereSizeBy, VrxSizeByMode, sphereSizeBy);
    XMLPutVrxUIntAttribute(out, VrxAttr::sphereSizeScale, sphereSizeScale);
    XMLPutVrxEnumAttribute(out, VrxAttr::dotsSizeBy, VrxSizeByMode, dotsSizeBy);
    XMLPutVrxUIntAttribute(out, VrxAttr::dotsDensity, dotsDensity);
    XMLPutVrxBoolAttribute(out, VrxAttr::buildingAutoRectify, buildingAutoRectify);
    XMLPutVrxBoolAttribute(out, VrxAttr::buildingAutoCleanupAtomTypes, buildingAutoCleanupAtomTypes);
    XMLPutVrxBoolAttribute(out, VrxAttr::buildingAutoApplyStandards, buildingAutoApplyStandards);
    XMLPutVrxBoolAttribute(out, VrxAttr::buildingAutoCenter, buildingAutoCenter);
    XMLPutVrxBoolAttribute(out, VrxAttr::macroMol, macroMol);
    XMLPutVrxUIntAttribute(out, VrxAttr::buildingBondProximatePercent, buildingBondProximatePercent);
    // Raw bytes cannot stand in an XML attribute, so the picture is written as hexadecimal digits,
    // two for each byte; 3 bytes become 6 digits. It is left out when empty, like the two texts
    // below.
    if (!backgroundPic.empty()) XMLPutVrxHexDataAttribute(out, VrxAttr::backgroundPic, backgroundPic);
    if (!comments.empty()) XMLPutVrxMultilineAttribute(out, VrxAttr::comments, comments);
    // Goes through the raw text form because the reader stores this value without any conversion.
    if (!dihedraldriverdata.empty())
        XMLPutVrxRawTextAttribute(out, VrxAttr::dihedraldriverdata, dihedraldriverdata);
    // The display modes and the flags below are written even at their defaults, so a document
    // states them explicitly and does not lean on the defaults of the class that reads it.
    XMLPutVrxEnumAttribute(out, VrxAttr::hydrogenAtomDisplayMode, VrxHydrogenDisplayMode,
                           hydrogenAtomDisplayMode);
    XMLPutVrxEnumAttribute(out, VrxAttr::hydrogenBondDisplayMode, VrxHydrogenBondDisplayMode,
                           hydrogenBondDisplayMode);
    XMLPutVrxEnumAttribute(out, VrxAttr::lonePairDisplayMode, VrxLonePairDisplayMode, lonePairDisplayMode);
    XMLPutVrxBoolAttribute(out, VrxAttr::showResidueLabels, showResidueLabels);
    XMLPutVrxBoolAttribute(out, VrxAttr::displayDelocalizedSystems, displayDelocalizedSystems);
}

// Handles one attribute per call and changes only the field that belongs to its id, so attributes
// may come in any order and a missing one leaves the field alone. The value forms mirror those of
// XMLWriteAttributes. The colouring values are accepted whatever colorByMode is, because the mode
// may not have been read yet.
void VrxModel::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::isSubstructure:
        isSubstructure = ReadVrxBool(value);
        break;
    case VrxAttr::colorByMode:
        colorByMode = ReadVrxEnum(VrxColorByMode, value);
        break;
    case VrxAttr::colorByAtomPropName:
        colorByAtomPropName = ReadVrxText(value);
        break;
    case VrxAttr::colorByAtomPropSrc:
        colorByAtomPropSrc = ReadVrxText(value);
        break;
    case VrxAttr::colorByAtomPropSpectraType:
        colorByAtomPropSpectraType = ReadVrxInt(value);
        break;
    case VrxAttr::colorByAtomPropRangeLow:
        colorByAtomPropRangeLow = ReadVrxReal(value);
        break;
    case VrxAttr::colorByAtomPropRangeUp:
        colorByAtomPropRangeUp = ReadVrxReal(value);
        break;
    case VrxAttr::backgroundColor:
        backgroundColor = ReadVrxColor(value);
        break;
    case VrxAttr::backgroundShape:
        backgroundShape = ReadVrxInt(value);
        break;
    case VrxAttr::backgroundShapeColor:
        backgroundShapeColor = ReadVrxColor(value);
        break;
    case VrxAttr::backgroundPic:
        // Digits that do not pair up into bytes make the element fail. The exception passes
        // through VrxMLParser::StartKnownElement, which notes the line of the start tag, and the
        // whole document is then given up.
        backgroundPic = ReadVrxHexData(value);
        break;
    case VrxAttr::backgroundPicAlign:
        backgroundPicAlign = ReadVrxInt(value);
        break;
    case VrxAttr::backgroundPicOffset:
        // Fills both fields from one value, X first, in the order the XML writer uses.
        ReadVrxIntPair(value, backgroundPicOffsetX, backgroundPicOffsetY);
        break;
    case VrxAttr::backgroundPicAlpha:
        // The number is parsed as an ordinary integer and then cut to the width of the field, so 0
        // to 255 come through unchanged. The scale, density and percent cases below do the same
        // with 16 bits, where the range is 0 to 65535.
        backgroundPicAlpha = static_cast<std::uint8_t>(ReadVrxInt(value));
        break;
    case VrxAttr::backgroundPicTransparent:
        backgroundPicTransparent = ReadVrxBool(value);
        break;
    case VrxAttr::backgroundPicTransColor:
        backgroundPicTransColor = ReadVrxColor(value);
        break;
    case VrxAttr::selectedColor:
        selectedColor = ReadVrxColor(value);
        break;
    case VrxAttr::alphaHelixColor:
        alphaHelixColor = ReadVrxColor(value);
        break;
    case VrxAttr::betaSheetColor:
        betaSheetColor = ReadVrxColor(value);
        break;
    case VrxAttr::coilColor:
        coilColor = ReadVrxColor(value);
        break;
    case VrxAttr::nucleicAcidColor:
        nucleicAcidColor = ReadVrxColor(value);
        break;
    case VrxAttr::labelFontName:
        labelFontName = ReadVrxText(value);
        break;
    case VrxAttr::labelFontSize:
        labelFontSize = ReadVrxUInt(value);
        break;
    case VrxAttr::labelFontColor:
        labelFontColor = ReadVrxColor(value);
        break;
    case VrxAttr::sphereSizeBy:
        sphereSizeBy = ReadVrxEnum(VrxSizeByMode, value);
        break;
    case VrxAttr::sphereSizeScale:
        sphereSizeScale = static_cast<std::uint16_t>(ReadVrxInt(value));
        break;
    case VrxAttr::dotsSizeBy:
        dotsSizeBy = ReadVrxEnum(VrxSizeByMode, value);
        break;
    case VrxAttr::dotsDensity:
        dotsDensity = static_cast<std::uint16_t>(ReadVrxInt(value));
        break;
    case VrxAttr::buildingAutoRectify:
        buildingAutoRectify = ReadVrxBool(value);
        break;
    case VrxAttr::buildingAutoCleanupAtomTypes:
        buildingAutoCleanupAtomTypes = ReadVrxBool(value);
        break;
    case VrxAttr::buildingAutoApplyStandards:
        buildingAutoApplyStandards = ReadVrxBool(value);
        break;
    case VrxAttr::buildingAutoCenter:
        buildingAutoCenter = ReadVrxBool(value);
        break;
    case VrxAttr::macroMol:
        macroMol = ReadVrxBool(value);
        break;
    case VrxAttr::buildingBondProximatePercent:
        buildingBondProximatePercent = static_cast<std::uint16_t>(ReadVrxInt(value));
        break;
    case VrxAttr::comments:
        // The writer uses a multi-line form for the comments, yet they are read with the same
        // function as the single-line names.
        comments = ReadVrxText(value);
        break;
    case VrxAttr::dihedraldriverdata:
        // Taken over exactly as the parser delivers it. Sending it through ReadVrxText, as the
        // other texts are, would break the match with the raw form used for writing.
        dihedraldriverdata = value;
        break;
    case VrxAttr::hydrogenAtomDisplayMode:
        hydrogenAtomDisplayMode = ReadVrxEnum(VrxHydrogenDisplayMode, value);
        break;
    case VrxAttr::hydrogenBondDisplayMode:
        hydrogenBondDisplayMode = ReadVrxEnum(VrxHydrogenBondDisplayMode, value);
        break;
    case VrxAttr::lonePairDisplayMode:
        lonePairDisplayMode = ReadVrxEnum(VrxLonePairDisplayMode, value);
        break;
    case VrxAttr::showResidueLabels:
        showResidueLabels = ReadVrxBool(value);
        break;
    case VrxAttr::displayDelocalizedSystems:
        displayDelocalizedSystems = ReadVrxBool(value);
        break;
    default:
        VrxModelObject::XMLReadAttribute(tag, value);
        break;
    }
}

// Answers for the cases of XMLReadAttribute with a range check, so it relies on their ids being
// numbered in one run from isSubstructure to displayDelocalizedSystems. An id added outside these
// bounds would not be claimed here even with a case of its own, and one added inside them without
// a case would be claimed and then passed to the base class.
bool VrxModel::HandlesXMLAttribute(std::uint16_t id) const {
    return (id >= VrxAttr::isSubstructure && id <= VrxAttr::displayDelocalizedSystems) ||
           VrxModelObject::HandlesXMLAttribute(id);
}

// Lets code that holds only a base class reference reach the visitor's method for models, without
// a cast or a test of the tag.
void VrxModel::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitModel(*this);
}
