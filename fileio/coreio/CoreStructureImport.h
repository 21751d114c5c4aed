// The MIME-typed structure import under vrtMkmolRead: which reader each accepted MIME type reaches, and the
// conversions between exchange documents and core molecules that the core road needs.
//
// Readers whose format has a direct core conversion (molfiles, rxnfiles) give the core molecule; the others
// give an exchange document, which ReadMoleculeFromPLX turns into a core molecule.
#pragma once

#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class mkMolecule;
class PLXDocument;

struct CoreImportResult {
    std::string mimeRead; // the type actually read; empty when nothing was read
    std::unique_ptr<PLXDocument> document;
    std::unique_ptr<mkMolecule> molecule;
    // With candidates: the first failure of a reader whose content test passed (kept also when a later
    // candidate read), so that a damaged file can be reported with its line rather than as unknown data.
    std::exception_ptr failure;
    // What the reader left out of the file, each with its line (ReadNote): bonds to atoms it lacks.
    std::vector<std::string> notes;
    CoreImportResult();
    ~CoreImportResult();
    CoreImportResult(CoreImportResult&&) noexcept;
    CoreImportResult& operator=(CoreImportResult&&) noexcept;
};

// The name of the reader a MIME type reaches ("molfile", "rxnfile", "CML", "SMILES", ...); empty for a type
// that is not accepted.
std::string CoreReaderName(std::string_view mimeType);

// Reads the stream as the given type. With candidates, a type whose content test fails is not read and each
// candidate (in order) is tried instead, its content tested first, from the same start position. Without
// candidates a reader's failure throws (ffTextError with its line, or std::runtime_error); with candidates
// it is kept in the result's `failure` (its reader's name in `errorText` when given) and the next candidate
// is tried.
CoreImportResult ImportStructure(std::istream& stream, std::string_view mimeType,
                                 const std::vector<std::string>& candidates, std::string* errorText);

// Gathers the atoms and bonds that lie directly on the first page into one new fragment; false when the
// document has no page.
bool MoveLooseObjectsIntoFragment(PLXDocument& document);

// The core molecule of the document's first page (an empty molecule when it holds nothing to convert).
// Needs the exchange conversions to be installed (SetPLXMoleculeReader); without them it throws an error
// that names them.
using PLXMoleculeReader = std::unique_ptr<mkMolecule> (*)(const PLXDocument& document);
void SetPLXMoleculeReader(PLXMoleculeReader reader);
std::unique_ptr<mkMolecule> ReadMoleculeFromPLX(const PLXDocument& document);

// A new exchange document of the molecule (null when it cannot be converted); the flags are the
// conversion's option bits (kMolToPLXMoleculeFrame keeps 3D positions in the molecule's frame).
std::unique_ptr<PLXDocument> MoleculeToPLXDocument(const mkMolecule& molecule, std::uint32_t flags = 0);
