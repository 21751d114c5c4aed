// The display attributes shared by "model", "fragment", "group", "atom" and "bond": visibility and label
// modes, object and default colours, display mode, atom and bond sizes. They come right after the kept raw
// attributes, in XML and in the binary form.
#pragma once

#include <cstdint>

#include "xmlmodel/VrxObject.h"
#include "xmlmodel/VrxValueForms.h"

class VrxModelObject : public VrxObject {
public:
    VrxModelObject(std::uint16_t tag, std::uint32_t id) : VrxObject(tag, id) {}
    VrxModelObject(const VrxModelObject&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;

    std::int32_t showObject = 2;           // VrxShowMode
    std::int32_t showAtomSymbol = 2;       // VrxShowMode
    std::int32_t showAtomSerialNumber = 2; // VrxShowMode
    std::int32_t showGroupLabels = 2;      // VrxShowMode; XML only
    std::int32_t showAtomDots = 2;         // VrxShowMode
    std::int32_t showAtomSpheres = 2;      // VrxShowMode
    bool objectColorIsApplied = false;
    VrxColor objectColor;
    std::int32_t objectDisplayMode = -2; // VrxDisplayMode
    VrxColor defaultColor;
    bool objectAtomSizeIsApplied = false;
    std::int32_t objectAtomSize = 0;
    std::int32_t objectAtomDefaultSize = 0;
    bool objectBondSizeIsApplied = false;
    std::int32_t objectBondSize = 0;
    std::int32_t objectBondDefaultSize = 0;
    // Set when objectColor or defaultColor was read from XML; not an attribute itself.
    bool colorsGiven = false;
};
