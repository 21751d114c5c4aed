#include "exchange/PLXObjectFactory.h"

#include <stdexcept>

#include "exchange/PLXDataSource.h"
#include "exchange/PLXDocument.h"
#include "exchange/PLXGraphicObject.h"
#include "exchange/PLXMLElementTags.h"
#include "exchange/PLXObject.h"
#include "exchange/PLXStandardClasses.h"

namespace {

// The standard tags: 0x8000 to 0x802B except 0x800C and 0x8012.
bool IsStandardTag(std::uint16_t tag) {
    return tag >= 0x8000 && tag <= 0x802B && tag != 0x800C && tag != 0x8012;
}

// Standard tags whose class derives from the graphic-object base.
bool IsGraphicTag(std::uint16_t tag) {
    switch (tag) {
    case 0x8002: case 0x8003: case 0x8004: case 0x8005: case 0x8006: case 0x8007: case 0x8008: case 0x8009:
    case 0x800A: case 0x8010: case 0x8011: case 0x8013: case 0x8014: case 0x8016: case 0x801B: case 0x801C:
    case 0x801D: case 0x801E: case 0x801F: case 0x8021: case 0x8022: case 0x8023: case 0x8024: case 0x8025:
    case 0x8026: case 0x8027: case 0x8028: case 0x8029: case 0x802A:
        return true;
    default:
        return false;
    }
}

std::string ElementNameOf(std::uint16_t tag) {
    for (const PLXMLElementTagRow& row : PLXMLElementTagRows())
        if (row.tag == tag) return row.name;
    return "unknown";
}

// Stand-ins for the standard classes that have no class of their own yet: they keep the element name of
// their tag, read the attributes of their base class and keep every other attribute raw, so documents
// holding them survive both forms. Each is replaced by its real class as that class is built.
class PLXStandardPlainObject : public PLXObject {
public:
    using PLXObject::PLXObject;
    std::string XMLElementName() const override { return ElementNameOf(GetTag()); }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXStandardPlainObject>(*this); }
};

class PLXStandardGraphicObject : public PLXGraphicObject {
public:
    using PLXGraphicObject::PLXGraphicObject;
    std::string XMLElementName() const override { return ElementNameOf(GetTag()); }
    std::unique_ptr<PLXObject> Clone() const override {
        return std::make_unique<PLXStandardGraphicObject>(*this);
    }
};

}  // namespace

void PLXObjectFactory::Register(std::uint16_t tag, PLXCreateFunction create) { creators_[tag] = create; }

std::unique_ptr<PLXObject> PLXObjectFactory::CreateObject(std::uint16_t tag, std::uint32_t id) const {
    auto it = creators_.find(tag);
    if (it == creators_.end() || !it->second) return std::make_unique<PLXUnknownObject>(tag, id);
    return it->second(tag, id);
}

std::unique_ptr<PLXObject> PLXObjectFactory::ReadObject(PLXDataSource& source) {
    std::uint16_t tag = source.GetUINT16();
    std::unique_ptr<PLXObject> object;
    if (tag & kPLXObjectTagBit) {
        std::uint32_t id = source.GetUINT32();
        object = CreateObject(tag, id);
    } else {
        object = CreateObject(kPLXDocumentTag, 0);
        // A root without attributes or children: its end mark comes first.
        if (tag == 0) return object;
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
    for (auto create : {&PLXCreateStructureObject, &PLXCreateDrawingObject, &PLXCreateAnnotationObject})
        if (std::unique_ptr<PLXObject> object = create(tag, id)) return object;
    if (IsGraphicTag(tag)) return std::make_unique<PLXStandardGraphicObject>(tag, id);
    return std::make_unique<PLXStandardPlainObject>(tag, id);
}
