/*
 * Reads and writes the attributes of the two data elements, the triangulated surface and the value
 * grid. The surface has a binary and an XML form; the grid has only XML code here. In each reader
 * a tag picks the field to replace, and a tag the class does not know goes to VrxObject; each
 * writer lets VrxObject write first. Values are stored as they come, without comparing one list
 * with another: LoadSurfaceMesh tests the triangle indices later.
 */
#include "xmlmodel/VrxSurfaceData.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"
#include "xmlmodel/VrxValueForms.h"

// ---- VrxSurfaceData ----

void VrxSurfaceData::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    // Each case replaces the whole list, so of two attributes with the same tag the later one
    // stands.
    switch (tag) {
    case VrxAttr::surfDatVertexList:
        surfDatVertexList = GetVrxDoubleList(source, length);
        break;
    case VrxAttr::surfDatNormalList:
        surfDatNormalList = GetVrxDoubleList(source, length);
        break;
    case VrxAttr::surfDatTriangleList:
        surfDatTriangleList = GetVrxUInt32List(source, length);
        break;
    case VrxAttr::surfDatVertexColorList:
        surfDatVertexColorList = GetVrxUInt32List(source, length);
        break;
    case VrxAttr::surfDatVertexPropertyList:
        surfDatVertexPropertyList = GetVrxDoubleList(source, length);
        break;
    case VrxAttr::surfDatVertexExclusionList: {
        // The binary form holds unsigned values while the field is signed, hence the conversion
        // through a second list; WriteAttributes converts the other way, so the two must stay in
        // step.
        const std::vector<std::uint32_t> values = GetVrxUInt32List(source, length);
        surfDatVertexExclusionList.assign(values.begin(), values.end());
        break;
    }
    default:
        VrxObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxSurfaceData::WriteAttributes(PLXDataSink& sink) const {
    VrxObject::WriteAttributes(sink);
    PutVrxDoubleListAttribute(sink, VrxAttr::surfDatVertexList, surfDatVertexList);
    PutVrxDoubleListAttribute(sink, VrxAttr::surfDatNormalList, surfDatNormalList);
    PutVrxUInt32ListAttribute(sink, VrxAttr::surfDatTriangleList, surfDatTriangleList);
    PutVrxUInt32ListAttribute(sink, VrxAttr::surfDatVertexColorList, surfDatVertexColorList);
    PutVrxDoubleListAttribute(sink, VrxAttr::surfDatVertexPropertyList, surfDatVertexPropertyList);
    // The reader has always taken the exclusions; writing them too keeps them in a binary copy.
    const std::vector<std::uint32_t> exclusions(surfDatVertexExclusionList.begin(),
                                                surfDatVertexExclusionList.end());
    PutVrxUInt32ListAttribute(sink, VrxAttr::surfDatVertexExclusionList, exclusions);
}

void VrxSurfaceData::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // An empty list is left out of the XML. Reading such an element back leaves the field in its
    // initial empty state, so nothing is lost.
    if (!surfDatVertexList.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::surfDatVertexList, surfDatVertexList);
    if (!surfDatNormalList.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::surfDatNormalList, surfDatNormalList);
    if (!surfDatTriangleList.empty())
        XMLPutVrxUIntListAttribute(out, VrxAttr::surfDatTriangleList, surfDatTriangleList);
    // Colours go out as a hexadecimal list and must be read with ReadVrxHexList, not with the
    // reader of the triangle list.
    if (!surfDatVertexColorList.empty())
        XMLPutVrxHexListAttribute(out, VrxAttr::surfDatVertexColorList, surfDatVertexColorList);
    if (!surfDatVertexPropertyList.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::surfDatVertexPropertyList, surfDatVertexPropertyList);
    if (!surfDatVertexExclusionList.empty())
        XMLPutVrxIntListAttribute(out, VrxAttr::surfDatVertexExclusionList, surfDatVertexExclusionList);
}

void VrxSurfaceData::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::surfDatVertexList:
        surfDatVertexList = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::surfDatNormalList:
        surfDatNormalList = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::surfDatTriangleList:
        surfDatTriangleList = ReadVrxUIntList(value, tag);
        break;
    case VrxAttr::surfDatVertexColorList:
        surfDatVertexColorList = ReadVrxHexList(value, tag);
        break;
    case VrxAttr::surfDatVertexPropertyList:
        surfDatVertexPropertyList = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::surfDatVertexExclusionList:
        surfDatVertexExclusionList = ReadVrxIntList(value, tag);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxSurfaceData::HandlesXMLAttribute(std::uint16_t id) const {
    // The range test holds only while the IDs of this element's six attributes lie in one run,
    // with the vertex list first and the exclusion list last. An attribute given an ID outside the
    // run needs its own test here besides its case in XMLReadAttribute.
    return (id >= VrxAttr::surfDatVertexList && id <= VrxAttr::surfDatVertexExclusionList) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxSurfaceData::Accept(VrxObjectVisitor& visitor) {
    // The model converter does nothing in this visit; it gets the mesh through the owning surface
    // element's GetSurfaceData instead.
    visitor.VisitSurfaceData(*this);
}

// ---- VrxGridData ----

void VrxGridData::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // Dimensions, extents and origin are written even when zero; only the values are left out when
    // there are none.
    XMLPutVrxUIntAttribute(out, VrxAttr::gridDatXDim, gridDatXDim);
    XMLPutVrxUIntAttribute(out, VrxAttr::gridDatYDim, gridDatYDim);
    XMLPutVrxUIntAttribute(out, VrxAttr::gridDatZDim, gridDatZDim);
    XMLPutVrxRealAttribute(out, VrxAttr::gridDatXSize, gridDatXSize);
    XMLPutVrxRealAttribute(out, VrxAttr::gridDatYSize, gridDatYSize);
    XMLPutVrxRealAttribute(out, VrxAttr::gridDatZSize, gridDatZSize);
    XMLPutVrxPointAttribute(out, VrxAttr::gridDatOrigin, gridDatOrigin);
    if (!gridDatData.empty()) XMLPutVrxRealListAttribute(out, VrxAttr::gridDatData, gridDatData);
}

void VrxGridData::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    // No case depends on another field, so the attributes may come in any order.
    switch (tag) {
    case VrxAttr::gridDatXDim:
        gridDatXDim = ReadVrxUInt(value);
        break;
    case VrxAttr::gridDatYDim:
        gridDatYDim = ReadVrxUInt(value);
        break;
    case VrxAttr::gridDatZDim:
        gridDatZDim = ReadVrxUInt(value);
        break;
    case VrxAttr::gridDatXSize:
        gridDatXSize = ReadVrxReal(value);
        break;
    case VrxAttr::gridDatYSize:
        gridDatYSize = ReadVrxReal(value);
        break;
    case VrxAttr::gridDatZSize:
        gridDatZSize = ReadVrxReal(value);
        break;
    case VrxAttr::gridDatOrigin:
        gridDatOrigin = ReadVrxPoint(value);
        break;
    case VrxAttr::gridDatData:
        gridDatData = ReadVrxRealList(value, tag);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxGridData::HandlesXMLAttribute(std::uint16_t id) const {
    // Both ends of the run count: the eight grid attributes must have IDs from that of the X
    // dimension up to that of the values.
    return (id >= VrxAttr::gridDatXDim && id <= VrxAttr::gridDatData) || VrxObject::HandlesXMLAttribute(id);
}

void VrxGridData::Accept(VrxObjectVisitor& visitor) {
    // As with the surface data, the model converter leaves this visit empty and reads the grid
    // through LoadGridData.
    visitor.VisitGridData(*this);
}
