/*
 * Turns a tag into an exchange object through a table of creator functions, and reads one
 * top-level object from a binary source. The table starts empty, so the standard registration has
 * to run before reading if standard classes are wanted. ReadObject settles what the root is, then
 * hands the rest of the stream to that object along with this factory.
 */
#include "exchange/base/PLXObjectFactory.h"

#include <stdexcept>

#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXStandardClasses.h"
#include "exchange/drawing/PLXDocument.h"

namespace {

// The standard tags: 0x8000 to 0x802B except 0x800C and 0x8012.
bool IsStandardTag(std::uint16_t tag) {
    return tag >= 0x8000 && tag <= 0x802B && tag != 0x800C && tag != 0x8012;
}

} // namespace

void PLXObjectFactory::Register(std::uint16_t tag, PLXCreateFunction create) {
    creators_[tag] = create;
}

std::unique_ptr<PLXObject> PLXObjectFactory::CreateObject(std::uint16_t tag, std::uint32_t id) const {
    auto it = creators_.find(tag);
    // A null function counts as unregistered, so registering null turns a tag back into an unknown
    // object.
    if (it == creators_.end() || !it->second) return std::make_unique<PLXUnknownObject>(tag, id);
    return it->second(tag, id);
}

std::unique_ptr<PLXObject> PLXObjectFactory::ReadObject(PLXDataSource& source) {
    std::uint16_t tag = source.GetUINT16();
    std::unique_ptr<PLXObject> object;
    // The first word is either an object tag, followed by its ID, or an attribute tag of a
    // document that has no header of its own.
    if (tag & kPLXObjectTagBit) {
        std::uint32_t id = source.GetUINT32();
        object = CreateObject(tag, id);
    } else {
        object = CreateObject(kPLXDocumentTag, 0);
        // A root without attributes or children: its end mark comes first.
        if (tag == 0) return object;
        // The attribute's tag is already consumed, so it is passed along and only the data remains
        // to be read.
        object->ReadAttributeData(source, tag);
    }
    object->ReadContents(source, *this, 0);
    return object;
}

void PLXRegisterStandardObjects(PLXObjectFactory& factory) {
    for (std::uint32_t tag = 0x8000; tag <= 0x802B; ++tag)
        if (IsStandardTag(static_cast<std::uint16_t>(tag)))
            factory.Register(static_cast<std::uint16_t>(tag), &PLXCreateStandardObject);
}

std::unique_ptr<PLXObject> PLXCreateStandardObject(std::uint16_t tag, std::uint32_t id) {
    if (!IsStandardTag(tag)) throw std::logic_error("Unrecognized tag in PLXCreateStandardObject");
    if (tag == kPLXDocumentTag) return std::make_unique<PLXDocument>(id);
    // Families are tried in turn and the first non-null answer wins.
    for (auto create : {&PLXCreateStructureObject, &PLXCreateDrawingObject, &PLXCreateAnnotationObject})
        if (std::unique_ptr<PLXObject> object = create(tag, id)) return object;
    // Every standard tag has its class in one of the families.
    throw std::logic_error("Unrecognized tag in PLXCreateStandardObject");
}
