// InChI through the IUPAC InChI library: exchange documents to InChI strings (with 0D stereo records made
// from the ordering attributes) and InChI strings back to exchange documents.
#pragma once

#include <string>

class PLXBond;
class PLXDocument;

// The InChI text; empty when the document has no page or nothing became an atom. Throws ffTextError for
// every structure InChI cannot express.
std::string PLXDocumentToInChI(const PLXDocument& document);
// A new document owned by the caller, or null when the library makes no structure of the text.
PLXDocument* InChIToPLXDocument(const std::string& text);
// The InChIKey of an InChI text; empty when the library refuses the text.
std::string InChIKeyFromInChI(const std::string& inchi);
// The MDL bond type (1 to 8) of an exchange bond order.
int BondTypeFromPLXOrder(const PLXBond& bond);
