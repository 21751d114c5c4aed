// Turns a drawing read by KrvReader into a new exchange document: the settings become document attributes,
// each pane a page, and its records exchange objects on the page or in its groups. Nothing is interpreted
// chemically; a labelled node becomes a node of unspecified type whose label the exchange reader reads.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

class KrvReader;
class PLXDocument;

// A legacy length (twentieths of a point) as a 16.16 value; 64-bit intermediates, so that unsigned fields
// above 32767 do not overflow.
std::int32_t KrvFixed(std::int64_t v);

class KrvDocumentBuilder {
public:
    static std::unique_ptr<PLXDocument> Build(const KrvReader& reader);
};

// The structure import's reader of the format: reads and builds; a reading error becomes one that names
// the format.
std::unique_ptr<PLXDocument> ImportLegacyDrawing(std::istream& stream, char lineEnd);
