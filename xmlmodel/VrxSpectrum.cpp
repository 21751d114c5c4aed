/*
 * Reads and writes the XML attributes of a spectrum. The name and data are stored as they were
 * read and converted to UTF-8 only on writing.
 */
#include "xmlmodel/VrxSpectrum.h"

#include <ostream>

#include "exchange/xml/PLXMLWriter.h"
#include "hvutil/TextUtil.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxValueForms.h"

void VrxSpectrum::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    auto put = [&out](std::uint16_t id, std::string_view rawText) {
        // The start call leaves the value's quote open; the lambda escapes the text and closes it.
        XMLPutVrxAttributeStart(out, id);
        XMLPutEscaped(out, rawText);
        out << '"';
    };
    put(VrxAttr::spectrumName, VrxRawTextToUTF8(spectrumName));
    // Left out when false, which is the field's initial value.
    if (spectrumActive) put(VrxAttr::spectrumActive, "true");
    put(VrxAttr::spectrumData, VrxRawTextToUTF8(spectrumData));
}

void VrxSpectrum::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::spectrumName:
        spectrumName = value;
        break;
    case VrxAttr::spectrumData:
        spectrumData = value;
        break;
    case VrxAttr::spectrumActive:
        // Accepts the word that the writer puts, or else any number other than 0.
        spectrumActive = hv::EqualsText(value, "true", false) || ReadVrxInt(value) != 0;
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxSpectrum::HandlesXMLAttribute(std::uint16_t id) const {
    // Relies on the three ids lying between spectrumName and spectrumActive.
    return (id >= VrxAttr::spectrumName && id <= VrxAttr::spectrumActive) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxSpectrum::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitSpectrum(*this);
}
