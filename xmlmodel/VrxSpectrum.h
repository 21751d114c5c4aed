// The "spectrum" element: a named spectrum of the model, kept as text, and whether it is the current one. Its
// attributes follow each other on one line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxSpectrum : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::spectrum;

    explicit VrxSpectrum(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxSpectrum(const VrxSpectrum&) = default;

    std::string XMLElementName() const override { return "spectrum"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxSpectrum>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::string spectrumName; // raw text
    std::string spectrumData; // raw text: the spectrum's data in its text form
    bool spectrumActive = false;
};
