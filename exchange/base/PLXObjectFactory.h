// Creation of exchange objects by tag: registered creators, and PLXUnknownObject for every other tag.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class PLXDataSource;
class PLXObject;

using PLXCreateFunction = std::unique_ptr<PLXObject> (*)(std::uint16_t tag, std::uint32_t id);

class PLXObjectFactory {
public:
    PLXObjectFactory() = default;
    virtual ~PLXObjectFactory() = default;

    // Replaces any function registered earlier for the tag.
    void Register(std::uint16_t tag, PLXCreateFunction create);
    // The registered function's object, or a PLXUnknownObject of that tag and ID.
    std::unique_ptr<PLXObject> CreateObject(std::uint16_t tag, std::uint32_t id) const;
    // Reads one top-level object of the binary form: a leading attribute frame makes it a document of ID 0.
    std::unique_ptr<PLXObject> ReadObject(PLXDataSource& source);

private:
    std::map<std::uint16_t, PLXCreateFunction> creators_;
};

// Registers PLXCreateStandardObject for every tag that has a class.
void PLXRegisterStandardObjects(PLXObjectFactory& factory);
// The standard class of `tag`; other tags throw std::logic_error "Unrecognized tag in
// PLXCreateStandardObject".
std::unique_ptr<PLXObject> PLXCreateStandardObject(std::uint16_t tag, std::uint32_t id);
