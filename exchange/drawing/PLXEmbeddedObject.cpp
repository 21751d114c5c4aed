/*
 * Moves the picture and document data of an embedded object between its string members and two
 * forms, binary attributes and XML attributes. Three tables pair attribute tags with members; both
 * readers search them by tag and both writers walk them in order, so a new row takes effect in all
 * four methods. Tags found in no table, apart from the rotation angle, go to PLXGraphicObject. An
 * empty string or a zero number stands for an absent value, so the two cannot be told apart after
 * reading.
 */
#include "exchange/drawing/PLXEmbeddedObject.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t { kRotationAngle = 0x0205 };

// Data kept as it is stored, written in XML as hexadecimal; in the writing order.
struct Plain {
    std::uint16_t tag;
    // A pointer to member, so one constant table serves every object; it is applied with
    // this->*(p.data).
    std::string PLXEmbeddedObject::*data;
};
// Row order is output order, which is why 0x0A65 stands before 0x0A64; sorting the rows by tag
// would change what is written.
constexpr Plain kLeadingPlain[] = {
    {0x0A62, &PLXEmbeddedObject::macPICT},
    {0x0A63, &PLXEmbeddedObject::windowsMetafile},
    {0x0A65, &PLXEmbeddedObject::enhancedMetafile},
    {0x0A64, &PLXEmbeddedObject::oleObject},
};
constexpr Plain kImages[] = {
    {0x0A6E, &PLXEmbeddedObject::gif},  {0x0A6F, &PLXEmbeddedObject::tiff}, {0x0A70, &PLXEmbeddedObject::png},
    {0x0A71, &PLXEmbeddedObject::jpeg}, {0x0A72, &PLXEmbeddedObject::bmp},
};

// Compressed data with its size before compression, written in XML as Base64; in the writing order.
struct Compressed {
    std::uint16_t tag;
    std::string PLXEmbeddedObject::*data;
    std::uint16_t sizeTag;
    std::int32_t PLXEmbeddedObject::*size;
};
constexpr Compressed kCompressed[] = {
    {0x0A66, &PLXEmbeddedObject::compressedMacPICT, 0x0A6A, &PLXEmbeddedObject::uncompressedMacPICTSize},
    {0x0A67, &PLXEmbeddedObject::compressedWindowsMetafile, 0x0A6B,
     &PLXEmbeddedObject::uncompressedWindowsMetafileSize},
    {0x0A69, &PLXEmbeddedObject::compressedEnhancedMetafile, 0x0A6D,
     &PLXEmbeddedObject::uncompressedEnhancedMetafileSize},
    {0x0A68, &PLXEmbeddedObject::compressedOLEObject, 0x0A6C, &PLXEmbeddedObject::uncompressedOLEObjectSize},
};

// Null means only that the tag is not plain data, and the readers then go on to the compressed
// tables.
const Plain* FindPlain(std::uint16_t tag) {
    for (const Plain& p : kLeadingPlain)
        if (p.tag == tag) return &p;
    for (const Plain& p : kImages)
        if (p.tag == tag) return &p;
    return nullptr;
}

// The compressed entry whose data (or, with `size`, whose size) has the tag.
const Compressed* FindCompressed(std::uint16_t tag, bool size) {
    // One row answers to two tags: 0x0A6A finds nothing when size is false, but with size true it
    // finds the compressedMacPICT row.
    for (const Compressed& c : kCompressed)
        if ((size ? c.sizeTag : c.tag) == tag) return &c;
    return nullptr;
}

// A size is written with its data, and also alone when it is set, so that nothing read is lost.
bool WritesSize(const PLXEmbeddedObject& o, const Compressed& c) {
    // Data with a size of 0 still gets its size written, and a size of 500 with no data is written
    // alone; only when both are unset is the size left out.
    return !(o.*(c.data)).empty() || o.*(c.size) != 0;
}

} // namespace

// Each branch passes the full length to the source, and a repeated attribute replaces the earlier
// value. The base class gets the tag before anything has been read from the source here.
void PLXEmbeddedObject::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Plain* p = FindPlain(attribTag))
        this->*(p->data) = source.GetString(length);
    else if (const Compressed* c = FindCompressed(attribTag, false))
        this->*(c->data) = source.GetString(length);
    else if (const Compressed* s = FindCompressed(attribTag, true))
        this->*(s->size) = source.GetSigned(length);
    else if (attribTag == kRotationAngle)
        rotationAngle = source.GetUnsigned(length);
    else
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
}

void PLXEmbeddedObject::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // Data of 0xFFFF bytes or more takes the long length form (PutStringAttribute chooses it).
    for (const Plain& p : kLeadingPlain)
        if (!(this->*(p.data)).empty()) sink.PutStringAttribute(p.tag, this->*(p.data));
    for (const Compressed& c : kCompressed) {
        // In binary the size comes before its data, while the XML writer puts it after. The cast
        // keeps the bits of a negative size, so -1 goes out as 0xFFFFFFFF.
        if (WritesSize(*this, c))
            sink.PutUINT32Attribute(c.sizeTag, static_cast<std::uint32_t>(this->*(c.size)));
        if (!(this->*(c.data)).empty()) sink.PutStringAttribute(c.tag, this->*(c.data));
    }
    for (const Plain& p : kImages)
        if (!(this->*(p.data)).empty()) sink.PutStringAttribute(p.tag, this->*(p.data));
    if (rotationAngle != 0) sink.PutUINT32Attribute(kRotationAngle, rotationAngle);
}

std::string PLXEmbeddedObject::XMLElementName() const {
    return "embeddedobject";
}

void PLXEmbeddedObject::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    for (const Plain& p : kLeadingPlain)
        if (!(this->*(p.data)).empty()) XMLPutAttribute(out, p.tag, BytesToHex(this->*(p.data)));
    for (const Compressed& c : kCompressed) {
        if (!(this->*(c.data)).empty()) {
            std::string text;
            Base64Encode(this->*(c.data), text, false, 72);
            XMLPutTextAttribute(out, c.tag, text);
        }
        if (WritesSize(*this, c)) XMLPutIntAttribute(out, c.sizeTag, this->*(c.size));
    }
    for (const Plain& p : kImages)
        if (!(this->*(p.data)).empty()) XMLPutAttribute(out, p.tag, BytesToHex(this->*(p.data)));
    if (rotationAngle != 0) XMLPutIntAttribute(out, kRotationAngle, rotationAngle);
}

// The copy constructor duplicates the strings, so changing the data of the clone leaves this
// object's data alone.
std::unique_ptr<PLXObject> PLXEmbeddedObject::Clone() const {
    return std::make_unique<PLXEmbeddedObject>(*this);
}

// Reverses the encodings of XMLWriteAttributes: hexadecimal for plain data, Base64 for compressed
// data and numbers for sizes and the angle.
void PLXEmbeddedObject::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Plain* p = FindPlain(attribTag)) {
        this->*(p->data) = PLXMLHexToBytes(value);
    } else if (const Compressed* c = FindCompressed(attribTag, false)) {
        std::string data;
        Base64Decode(value, data, false); // text that does not decode gives empty data
        // Assigned even when decoding failed, so earlier data is replaced by an empty string and
        // the writers then skip it, though a non-zero size is still written.
        this->*(c->data) = std::move(data);
    } else if (const Compressed* s = FindCompressed(attribTag, true)) {
        this->*(s->size) = PLXMLLeadingInt(value);
    } else if (attribTag == kRotationAngle) {
        rotationAngle = PLXMLLeadingID(value);
    } else {
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
    }
}
