// Reading an XML model document: the element-handler parser over expat that builds the element tree by tag,
// and the reader that feeds it a stream in large pieces.
//
// Expat keeps the utility library's settings: no external entity or DTD is ever loaded, parameter entities
// are not parsed, and its limits on entity amplification stay on, so an entity bomb fails in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "exchange/xml/XMLParser.h"
#include "xmlmodel/VrxObject.h"

class VrxMLParser : public XMLParser {
public:
    // Builds the element-name table on first use and registers the element creator for the 23 tags.
    VrxMLParser();
    ~VrxMLParser() override;

    // Records the line of the element's start tag when one of its attributes cannot be taken.
    void StartKnownElement(std::uint16_t tag, const char** attributes) override;
    std::uint16_t AttributeTag(const char* name) override { return GetAttributeID(name); }
    // The attribute id of a name; 0 for a name that is not the format's. The parser keeps attributes of such
    // names by name and value.
    std::uint16_t GetAttributeID(const char* name);

    // Hands the root over; null when no known element was read.
    std::unique_ptr<VrxObject> TakeVrxRoot();
    // The line of the start tag whose element failed; 0 when none did.
    std::uint64_t FailedElementLine() const { return m_failedElementLine; }

private:
    std::uint64_t m_failedElementLine = 0;
};

// The size of the pieces ReadVrxMLDocument feeds to expat.
inline constexpr std::size_t kVrxMLReadPiece = 0x40000;

// Why reading a document gave no tree.
struct VrxMLReadFailure {
    std::uint64_t line = 0; // 1-based line of the failure; 0 when the document only had unknown elements
    std::string message;    // "Error reading VrxML document: ", the reason and the line; empty for the above
};

// The root element of the document read from `in`, which the caller owns; null when the document is not
// well-formed, an element cannot take one of its attributes (an odd number of hexadecimal digits, a list
// count that cannot be right), the stream fails, or no element is known. The partial tree is destroyed.
// `failure`, when given, says why.
std::unique_ptr<VrxObject> ReadVrxMLDocument(std::istream& in, VrxMLReadFailure* failure = nullptr);
