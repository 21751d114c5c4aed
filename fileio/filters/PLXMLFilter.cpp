// The exchange format's XML dialect: the document written with its XML declaration and document-type
// line (the writer of the exchange layer), kept apart from the storage headers whose helpers share names
// with the XML writer's.
#include <sstream>

#include "exchange/xml/PLXMLWriter.h"
#include "fileio/filters/PLFilter.h"
#include "platform/FourCC.h"

PLXMLFilter::PLXMLFilter() {
    SetNameId(13);
    AddMacType(MakeFourCC("KRVS"));
    AddExtensionId(13);
    AddMimeTypeA("text/xml");
}

std::string PLXMLFilter::DocumentBytes(const PLXDocument& document) const {
    std::ostringstream out;
    WritePLXMLDocument(out, &document);
    return out.str();
}
