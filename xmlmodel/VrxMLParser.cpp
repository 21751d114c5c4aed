/*
 * Reads an XML model document from a stream and hands back its object tree. ReadVrxMLDocument
 * feeds the stream in pieces to a VrxMLParser, whose constructor has filled the factory with the
 * element creators, and TakeVrxRoot moves the finished root out. Parse errors, read errors and
 * thrown std::exceptions all end in one fail step, which fills the caller's failure record and
 * returns null.
 */
#include "xmlmodel/VrxMLParser.h"

#include <exception>
#include <istream>
#include <string>
#include <vector>

#include "platform/ReadReport.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxFactory.h"

VrxMLParser::VrxMLParser() : XMLParser(VrxElementNames()) {
    VrxRegisterStandardObjects(Factory());
}

VrxMLParser::~VrxMLParser() = default;

std::uint16_t VrxMLParser::GetAttributeID(const char* name) {
    return name ? GetVrxAttributeID(name) : 0;
}

void VrxMLParser::StartKnownElement(std::uint16_t tag, const char** attributes) {
    try {
        XMLParser::StartKnownElement(tag, attributes);
    } catch (...) {
        // Inside the event expat still points at the start tag.
        m_failedElementLine = GetCurrentLineNumber();
        throw;
    }
}

std::unique_ptr<VrxObject> VrxMLParser::TakeVrxRoot() {
    std::unique_ptr<PLXObject> root = TakeRoot();
    if (auto* element = dynamic_cast<VrxObject*>(root.get())) {
        // The type is checked before the release, so a root of another type stays owned here and
        // is destroyed on return.
        root.release();
        return std::unique_ptr<VrxObject>(element);
    }
    return nullptr;
}

std::unique_ptr<VrxObject> ReadVrxMLDocument(std::istream& in, VrxMLReadFailure* failure) {
    if (failure) *failure = VrxMLReadFailure{};
    VrxMLParser parser;
    auto fail = [&](const std::string& reason) -> std::unique_ptr<VrxObject> {
        if (failure) {
            // A recorded start-tag line wins; the parser's current line serves when no element
            // failed.
            failure->line =
                parser.FailedElementLine() ? parser.FailedElementLine() : parser.GetCurrentLineNumber();
            failure->message = ReadErrorText("Error reading VrxML document: " + reason,
                                             {{}, static_cast<std::int32_t>(failure->line), std::nullopt});
        }
        return nullptr;
    };

    std::vector<char> piece(kVrxMLReadPiece);
    try {
        for (;;) {
            in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            // A short read is the end only when the stream says so; anything else is a read error.
            if (got < piece.size() && !in.eof()) return fail("the input could not be read");
            // A document of exactly 262144 bytes fills one piece, so a second pass with 0 bytes
            // tells expat that the input has ended.
            const bool isFinal = got < piece.size();
            if (!parser.ParseBuffer(piece.data(), got, isFinal))
                return fail(expatpp::ErrorString(parser.GetErrorCode()));
            if (isFinal) break;
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return parser.TakeVrxRoot();
}
