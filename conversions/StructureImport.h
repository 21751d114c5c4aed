// The one entry for structure data that arrives as bytes with a MIME type (a file, automation data, the
// clipboard, a drop, the atom-type definitions): the format is recognised from the type and the first bytes,
// the AppleSingle, MacBinary and whole-text Base64 wrappings are taken off, and the reader of the format
// builds an exchange document. Every reader behind it takes outside bytes, so each try is bounded: the head
// is 1 KiB, embedded searches read at most 300,000 bytes and wrappings nest at most a few levels.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class PLXDocument;

// Owns at most one exchange document.
class PLXDocumentHolder {
public:
    PLXDocumentHolder();
    ~PLXDocumentHolder();
    PLXDocumentHolder(const PLXDocumentHolder&) = delete;
    PLXDocumentHolder& operator=(const PLXDocumentHolder&) = delete;

    // Takes the document (the pointer is left empty); the one held before is deleted unless it is the same.
    void Reset(std::unique_ptr<PLXDocument>& document);
    PLXDocument* Get() const { return document_.get(); }
    std::unique_ptr<PLXDocument> Release() { return std::move(document_); }

private:
    std::unique_ptr<PLXDocument> document_;
};

// Option bit 2 leaves a molfile's coordinates unfitted to the drawing range.
inline constexpr std::uint32_t kImportNoFitting = 2;

// Reads the stream as the MIME type, then as each candidate (in order, from the same start), then unwrapped.
// Returns the type read, empty when nothing was read; the document is in the holder, which a failed import
// leaves as it was. A failing try writes `errorText` (may be null); a later success does not clear it.
std::string ImportStructure(std::istream& stream, const std::string& mimeType,
                            const std::vector<std::string>& candidates, PLXDocumentHolder& holder,
                            std::uint32_t options, std::string* errorText);

// One try: the content test of one type on the head and its reader. `scan` allows the searches for embedded
// binary data and lifts the length limit of SMILES.
std::string ImportStructureByMimeType(std::istream& stream, const std::string& head,
                                      const std::string& mimeType, PLXDocumentHolder& holder,
                                      std::string* errorText, bool binary, bool scan, char lineEnd,
                                      std::uint32_t options);

// The readers of the sketch formats (transportable graphics text and ISIS binary sketches) and of the legacy
// binary drawing format, installed by the code that has them; a try of their formats without one fails with
// an error that names what is missing.
using ImportReader = std::unique_ptr<PLXDocument> (*)(std::istream& stream, char lineEnd);
void SetSketchTextImportReader(ImportReader reader);
void SetSketchBinaryImportReader(ImportReader reader);
void SetLegacyDrawingImportReader(ImportReader reader);
