// InChI through the IUPAC InChI library: exchange documents to InChI strings (with 0D stereo records made
// from the ordering attributes) and InChI strings back to exchange documents.
#pragma once

#include <cstdint>
#include <string>

class PLXBond;
class PLXDocument;

// The InChI text; empty when the document has no page or nothing became an atom. Throws ffTextError for
// every structure InChI cannot express.
std::string PLXDocumentToInChI(const PLXDocument& document);
// A new document owned by the caller, or null when no structure is made of the text, with the reason in
// `reason` when given: a text over 64 KB or with an isotope shift the library cannot hold, a library
// failure with its message, or a library run stopped at the deadline below. The library runs in a child
// process.
PLXDocument* InChIToPLXDocument(const std::string& text, std::string* reason = nullptr);
// The time in milliseconds a reading child is given before it is killed (20000); tests shorten it.
int& InChIReadingDeadlineMs();
// The InChIKey of an InChI text; empty when the text is refused or the library gives none, with the reason
// in `reason` when given. Texts over 64 KB are refused.
std::string InChIKeyFromInChI(const std::string& inchi, std::string* reason = nullptr);
// The MDL bond type (1 to 8) of an exchange bond order: -1 (any) 8, 2 double, 3 single or double 5, 4 and
// 0x100 triple 3, 0x80 aromatic 4, 0x81 6, 0x82 7, anything else 1.
int MDLBondTypeFromPLXOrder(std::int32_t order);
int BondTypeFromPLXOrder(const PLXBond& bond);
