// The exchange format's XML dialect: the document written with its XML declaration and document-type
// line (the writer of the exchange layer), kept apart from the storage headers whose helpers share names
// with the XML writer's.
#include <sstream>

#include "exchange/xml/PLXMLWriter.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/PLFilter.h"

PLXMLFilter::PLXMLFilter() {
    Register(FilterRowOf<PLXMLFilter>());
}

std::string PLXMLFilter::DocumentBytes(const PLXDocument& document) const {
    std::ostringstream out;
    WritePLXMLDocument(out, &document);
    return out.str();
}
