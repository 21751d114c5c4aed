/*
 * Turns a byte stream of uncertain format into an exchange document. Import peeks at the head,
 * tries the declared type, then the candidates, and last takes off one wrapping and calls itself
 * on what is inside. Each try goes through ImportStructureByMimeType, which picks the text or the
 * binary branch and turns exceptions into error text. A branch tests the head before it reads, so
 * an empty result means "not this format" as well as "failed". Tries share one stream and leave it
 * anywhere, so it must be rewound between them.
 */
#include "conversions/StructureImport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLParser.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/ffTextError.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/CTText.h"
#include "formats/text/InChI.h"
#include "platform/Encodings.h"
#include "platform/ReadReport.h"

namespace {

constexpr std::size_t kHeadBytes = 1024;
// Caps what FindEmbedded reads; a pattern that starts beyond this many bytes is not found.
constexpr std::size_t kEmbeddedSearchBytes = 300000;
constexpr std::size_t kPLXMLChunk = 262144;
// Wrappings inside wrappings: AppleSingle in Base64 in MacBinary is already more than anyone sends.
constexpr int kMaxWrappingDepth = 8;
constexpr std::size_t kAppleSingleHeader = 26; // magic, version, filler, entry count
constexpr std::size_t kAppleSingleEntry = 12;

// Null until installed through the setters at the end. The branches check for null before the call
// and throw through Missing instead.
ImportReader gSketchText = nullptr;
ImportReader gSketchBinary = nullptr;
ImportReader gLegacyDrawing = nullptr;

// substr clamps to the text's length, so a text shorter than the prefix compares unequal. An empty
// prefix matches everything, which the "chemical/x-ct" row of TextBranch relies on.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
// The comparison is exact and case-sensitive, so every accepted spelling of a type has to be
// listed.
bool Is(const std::string& type, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), type) != names.end();
}

// A fixed set of blanks, independent of the locale and defined for negative char values, which
// std::isspace is not.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Drops leading blanks only, so that the prefix tests see the first real character. Trailing
// blanks stay and are dealt with by IsSingleToken.
std::string TrimmedHead(std::string head) {
    const auto first = std::find_if_not(head.begin(), head.end(), IsSpace);
    head.erase(head.begin(), first);
    return head;
}

// Once a blank has been seen, only blanks follow.
bool IsSingleToken(std::string_view head) {
    // "CCO" followed by a line end passes; "CCO ethanol" fails at the "e", because a blank came
    // before it.
    bool blank = false;
    for (char c : head) {
        if (IsSpace(c))
            blank = true;
        else if (blank)
            return false;
    }
    return true;
}

// The clear comes first because seekg does nothing on a stream whose fail bit is still set from an
// earlier try. A start of -1 means the position could not be told, and the stream then stays where
// it is.
void Rewind(std::istream& stream, std::streampos start) {
    stream.clear();
    if (start != std::streampos(-1)) stream.seekg(start);
}

// What the stream holds from its position on, at most `limit` bytes.
std::string ReadReady(std::istream& stream, std::size_t limit) {
    // A last short read sets the fail bit but still delivers its bytes through gcount, so they are
    // appended before the loop ends. The stream is then left in a failed state, and a caller must
    // clear it before reading again. A limit of npos reads to the end.
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit && stream) {
        stream.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - bytes.size())));
        const auto got = stream.gcount();
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The exception is caught in ImportStructureByMimeType, so a reader that is not installed shows up
// as error text and an empty result, and the import goes on to the next candidate.
[[noreturn]] void Missing(const char* what) {
    throw std::runtime_error(std::string("reading ") + what + " is not part of this build");
}

// Takes ownership of the raw pointers that the format readers return; null becomes an empty
// pointer.
std::unique_ptr<PLXDocument> Owned(PLXDocument* document) {
    return std::unique_ptr<PLXDocument>(document);
}

// The PLXML reader: the stream fed to the parser in chunks.
std::unique_ptr<PLXDocument> ReadPLXML(std::istream& stream, std::string* errorText) {
    PLXMLParser parser;
    std::vector<char> buffer(kPLXMLChunk, 0);
    while (stream) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = stream.gcount();
        if (got <= 0) break;
        // The parser has to be told which chunk is the last. A stream of exactly 262144 bytes
        // fills the buffer without reaching end of file, so the peek is needed to notice that
        // nothing follows.
        const bool last = stream.eof() || stream.peek() == std::char_traits<char>::eof();
        if (!parser.ParseBuffer(buffer.data(), static_cast<std::size_t>(got), last)) {
            if (errorText)
                *errorText = ReadErrorText(
                    std::string("Error reading PLXML document: ") +
                        expatpp::ErrorString(parser.GetErrorCode()),
                    {{}, static_cast<std::int32_t>(parser.GetCurrentLineNumber()), std::nullopt});
            return nullptr;
        }
        if (last) break;
    }
    return parser.TakeDocument();
}

// The embedded data of a binary row: the pattern's first match with at least 17 bytes behind it; a picture
// long comment of kind 100 just before gives the size. Empty when nothing is found or the size leaves
// nothing behind the prefix.
bool FindEmbedded(std::istream& stream, std::string_view pattern, std::size_t prefix, std::string& embedded) {
    const std::string bytes = ReadReady(stream, kEmbeddedSearchBytes);
    if (bytes.size() < 17) return false;
    // The bound of 17 bytes also keeps the comparison in range, as the patterns passed in are 9
    // and 13 bytes long. The first match decides: if its size is too small, later matches are not
    // tried.
    for (std::size_t at = 0; at + 17 <= bytes.size(); ++at) {
        if (bytes.compare(at, pattern.size(), pattern.data(), pattern.size()) != 0) continue;
        std::size_t size = bytes.size() - at;
        // The six bytes before the match are the four marker bytes and a big-endian 16-bit size.
        // Size bytes 0x01 0x2C give 300; with a prefix of 6, the 294 bytes from at + 6 are copied.
        // The size is cut to what was really read.
        if (at >= 6 && std::memcmp(bytes.data() + at - 6, "\x00\xA1\x00\x64", 4) == 0) {
            const std::size_t given = (std::size_t(static_cast<unsigned char>(bytes[at - 2])) << 8) |
                                      static_cast<unsigned char>(bytes[at - 1]);
            size = std::min(size, given);
        }
        if (size <= prefix) return false; // a comment too small for the prefix holds nothing
        embedded.assign(bytes, at + prefix, size - prefix);
        return true;
    }
    return false;
}

void SetErrorText(std::string* errorText, const std::string& text) {
    if (errorText) *errorText = text;
}

std::string TextBranch(std::istream& stream, const std::string& head, const std::string& type,
                       PLXDocumentHolder& holder, std::string* errorText, bool scan, char lineEnd,
                       std::uint32_t options);
std::string BinaryBranch(std::istream& stream, const std::string& head, const std::string& type,
                         PLXDocumentHolder& holder, bool scan);

std::string Import(std::istream& stream, const std::string& mimeType,
                   const std::vector<std::string>& candidates, PLXDocumentHolder& holder,
                   std::uint32_t options, std::string* errorText, int depth);

// AppleSingle: the data fork's offset, counted from the beginning of the stream. An offset that does not lie
// beyond the header read so far would read the same header again.
bool AppleSingleDataFork(std::istream& stream, std::streampos start, std::streamoff& offset) {
    // Skips the 24 bytes before the entry count, then walks the 12-byte entries until it meets one
    // with ID 1 and an offset other than 0. The count is taken as signed, so 0x8000 and above
    // means no entries.
    Rewind(stream, start);
    stream.seekg(24, std::ios::cur);
    unsigned char count[2];
    if (!stream.read(reinterpret_cast<char*>(count), 2)) return false;
    const int entries = static_cast<std::int16_t>((count[0] << 8) | count[1]);
    const std::streamoff base = start == std::streampos(-1) ? 0 : std::streamoff(start);
    for (int k = 0; k < entries; ++k) {
        unsigned char entry[kAppleSingleEntry];
        if (!stream.read(reinterpret_cast<char*>(entry), sizeof entry)) return false;
        auto be32 = [&](int at) {
            return (std::uint32_t(entry[at]) << 24) | (std::uint32_t(entry[at + 1]) << 16) |
                   (std::uint32_t(entry[at + 2]) << 8) | entry[at + 3];
        };
        if (be32(0) != 1 || be32(4) == 0) continue;
        offset = be32(4);
        // With a start of 0 and the data fork as the first entry, the header ends at 26 + 12 = 38:
        // an offset of 38 is accepted, 20 is refused. This makes each unwrapping on the same
        // stream move forward.
        const std::streamoff headerEnd =
            base + std::streamoff(kAppleSingleHeader + kAppleSingleEntry * (k + 1));
        return offset >= headerEnd;
    }
    return false;
}

std::string Import(std::istream& stream, const std::string& mimeType,
                   const std::vector<std::string>& candidates, PLXDocumentHolder& holder,
                   std::uint32_t options, std::string* errorText, int depth) {
    // tellg would also give -1 on a failed stream. Such a start disables rewinding and, further
    // down, the MacBinary and Base64 steps.
    const std::streampos start = stream.fail() ? std::streampos(-1) : stream.tellg();
    std::string head;
    bool binary = false;
    const char lineEnd = PeekLineEnd(stream, &head, &binary);
    // A binary head stays as it is, because its signatures are compared at fixed offsets and a
    // leading byte that looks like a blank may be data.
    if (!binary) head = TrimmedHead(std::move(head));

    // Only the declared type is tried with scan on. The candidates get it off, so they neither
    // search for embedded data nor accept a long SMILES.
    std::string read =
        ImportStructureByMimeType(stream, head, mimeType, holder, errorText, binary, true, lineEnd, options);
    if (!read.empty()) return read;
    // Every failing candidate may overwrite the error text. The declared type's message is kept
    // here and put back when no candidate succeeds.
    const std::string firstError = errorText ? *errorText : std::string();
    // Text with this Base64 opening skips the candidates and goes straight to unwrapping, provided
    // "chemical/x-plexane" is among them. Otherwise a short encoded text, being a single token,
    // would pass the SMILES test.
    const bool plexaneBase64 =
        !binary && head.size() >= 8 && StartsWith(head, "VmpQTDAx") &&
        std::find(candidates.begin(), candidates.end(), "chemical/x-plexane") != candidates.end();
    if (!plexaneBase64) {
        for (const std::string& candidate : candidates) {
            Rewind(stream, start);
            if (candidate == mimeType) continue;
            read = ImportStructureByMimeType(stream, head, candidate, holder, errorText, binary, false,
                                             lineEnd, options);
            if (!read.empty()) return read;
        }
        if (errorText) *errorText = firstError;
    }
    // The check comes after the tries, so data inside the eighth wrapping is still read as a
    // format but not unwrapped further.
    if (depth >= kMaxWrappingDepth) return {};

    // The data fork is read from the same stream, moved to its offset. If no usable entry is
    // found, control falls through to the steps below.
    if (head.size() > 4 && StartsWith(head, std::string_view("\x00\x05\x16\x00", 4))) {
        std::streamoff offset = 0;
        if (AppleSingleDataFork(stream, start, offset)) {
            stream.clear();
            stream.seekg(offset);
            return Import(stream, mimeType, candidates, holder, options, errorText, depth + 1);
        }
    }
    Rewind(stream, start);
    // Those steps apply only at the very beginning of a stream. After a 128-byte MacBinary header
    // is skipped, the nested call starts at 128 and stops here instead of skipping another 128
    // bytes.
    if (start != std::streampos(0)) return {};
    if (binary) {
        char header[128];
        if (!stream.read(header, sizeof header)) return {};
        return Import(stream, mimeType, candidates, holder, options, errorText, depth + 1);
    }
    const std::string text = ReadReady(stream, std::string::npos);
    std::string decoded;
    if (Base64Decode(text, decoded, false) == 0) return {};
    // The decoded bytes get a stream of their own that starts at 0, so a MacBinary header inside
    // Base64 can still be taken off. It lives until the nested call returns.
    std::istringstream inner(decoded);
    return Import(inner, mimeType, candidates, holder, options, errorText, depth + 1);
}

// Expects the stream at the start of the data and the head already trimmed. The returned type is
// the one actually read, which may differ from the one asked for: a molfile type can yield a
// reaction, and InChI yields "chemical/x-ct".
std::string TextBranch(std::istream& stream, const std::string& head, const std::string& type,
                       PLXDocumentHolder& holder, std::string* errorText, bool scan, char lineEnd,
                       std::uint32_t options) {
    // The molfile reader keeps coordinates as read: it has no fitting into the 16-bit range to switch off.
    (void)options;
    // The holder is touched only here, after the reader has finished, so a reader that throws
    // leaves the earlier document in place.
    auto take = [&](std::unique_ptr<PLXDocument> document, const char* result) {
        holder.Reset(document);
        return std::string(result);
    };
    if (type == "text/xml") {
        if (head.size() < 8) return {};
        // The last test finds the tag in UTF-16, and its length is given because the literal
        // contains zeros. In big-endian text the first zero belongs to "<"; in little-endian text
        // it is the high byte of the character before.
        const bool xml = StartsWith(head, "<?xm") || StartsWith(head, "\xEF\xBB\xBF<?xm") ||
                         Contains(head, "<PLXML") ||
                         Contains(head, std::string_view("\x00<\x00P\x00L\x00X\x00M\x00L", 12));
        if (!xml) return {};
        std::unique_ptr<PLXDocument> document = ReadPLXML(stream, errorText);
        if (!document) return {};
        return take(std::move(document), "text/xml");
    }
    if (Is(type, {"chemical/x-mdl-molfile", "chemical/mdl-molfile"})) {
        if (StartsWith(head, "$RXN"))
            return ImportStructureByMimeType(stream, head, "chemical/x-mdl-rxn", holder, errorText, false,
                                             scan, lineEnd, options);
        const MDLMolFile file(stream, false, lineEnd);
        // A molfile without atoms still counts when its end was seen, which tells an empty drawing
        // from text that is no molfile.
        if (file.m_atoms.empty() && !file.m_endSeen) return {};
        return take(Owned(file.ToPLXDocument()), "chemical/x-mdl-molfile");
    }
    if (Is(type, {"chemical/x-mdl-tgf", "chemical/mdl-tgf"})) {
        // The head is tested before the reader is looked for, so other text is refused quietly and
        // not reported as a missing reader.
        if (!StartsWith(head, "$Vers")) return {};
        if (!gSketchText) Missing("transportable graphics sketches");
        return take(gSketchText(stream, lineEnd), "chemical/x-mdl-tgf");
    }
    if (Is(type, {"chemical/x-mdl-rxn", "chemical/mdl-rxn"})) {
        if (!StartsWith(head, "$RXN")) return {};
        // The test looked past leading blank lines; the reader wants "$RXN" as its first line.
        while (IsSpace(static_cast<char>(stream.peek())) && stream.peek() != std::char_traits<char>::eof())
            stream.get();
        const MDLRxnFile file(stream, false, lineEnd);
        if (file.m_reactants.empty() && file.m_products.empty()) return {};
        return take(Owned(file.ToPLXDocument()), "chemical/x-mdl-rxn");
    }
    if (Is(type, {"chemical/x-daylight-smiles", "chemical/daylight-smiles", "chemical/x-smiles",
                  "chemical/smiles"})) {
        // A single token of 300 characters passes only with scan on, that is, when SMILES is the
        // declared type.
        if (!(head.size() < 256 || scan) || !IsSingleToken(head)) return {};
        const SMILESParser parser(stream, lineEnd);
        return take(Owned(SMILESReader::ToPLXDocument(parser)), "chemical/x-daylight-smiles");
    }
    if (Is(type, {"chemical/x-cml", "chemical/cml"})) {
        if (!Contains(head, "<cml") && !Contains(head, "<molecule")) return {};
        const std::unique_ptr<CMLDocument> cml = CMLDocument::Load(stream);
        return take(Owned(cml ? cml->ToPLXDocument() : nullptr), "chemical/x-cml");
    }
    struct CTRow {
        std::initializer_list<std::string_view> types;
        const char* magic;
        std::int32_t mode;
        const char* result;
    };
    // The types of the rows do not overlap, so a row whose magic or atoms fail can return at once.
    // The empty magic of the last row lets any text through, and the atom check alone decides.
    const CTRow ctRows[] = {
        {{"chemical/x-msi-molfile", "chemical/msi-molfile"},
         "! Polygen",
         CTTextReader::kChemNote,
         "chemical/x-msi-molfile"},
        {{"chemical/x-smd", "chemical/smd"}, ">STRT", CTTextReader::kSMD, "chemical/x-smd"},
        {{"chemical/x-ct", "chemical/ct"}, "", CTTextReader::kCT, "chemical/x-ct"},
    };
    for (const CTRow& row : ctRows) {
        if (!Is(type, row.types)) continue;
        if (!StartsWith(head, row.magic)) return {};
        const CTTextReader reader(stream, row.mode, lineEnd);
        if (reader.m_atoms.empty()) return {};
        return take(Owned(reader.ToPLXDocument()), row.result);
    }
    if (Is(type, {"chemical/x-inchi", "chemical/inchi"})) {
        if (!StartsWith(head, "InChI=")) return {};
        std::string text = ReadReady(stream, std::string::npos);
        // Cuts at the first zero byte, as clipboard text may carry a terminator. Without one, find
        // returns npos and the minimum keeps the full length.
        text.resize(std::min(text.find('\0'), text.size()));
        while (!text.empty() && IsSpace(text.back()))
            text.pop_back();
        std::unique_ptr<PLXDocument> document = Owned(InChIToPLXDocument(text));
        if (!document) return {};
        return take(std::move(document), "chemical/x-ct");
    }
    return {};
}

std::string BinaryBranch(std::istream& stream, const std::string& head, const std::string& type,
                         PLXDocumentHolder& holder, bool scan) {
    auto take = [&](std::unique_ptr<PLXDocument> document, const char* result) {
        holder.Reset(document);
        return std::string(result);
    };
    // Three openings are accepted: a signature whose 6 bytes are skipped, "V" followed by A to Z
    // or a to c, read from the start, and an embedded copy, with the same 6 bytes dropped. "VjPL"
    // data is not taken, since "j" is not in the list.
    if (type == "chemical/x-plexane") {
        std::string embedded;
        std::istringstream inner;
        std::istream* source = &stream;
        if (StartsWith(head, "KRVD") || StartsWith(head, "DVRK")) {
            stream.seekg(6, std::ios::cur);
        } else if (head.size() >= 3 && head[0] == 'V' &&
                   ((head[1] >= 'A' && head[1] <= 'Z') || head[1] == 'a' || head[1] == 'b' ||
                    head[1] == 'c')) {
        } else if (scan && FindEmbedded(stream, std::string_view("KRVD\0\0STR", 9), 6, embedded)) {
            inner.str(embedded);
            source = &inner;
        } else {
            return {};
        }
        if (!gLegacyDrawing) Missing("legacy binary drawings");
        return take(gLegacyDrawing(*source, '\r'), "chemical/x-plexane");
    }
    if (Is(type, {"chemical/x-plx", "chemical/plx"})) {
        // The "PLIF" prefix of 5 bytes is optional. It is skipped in the stream and in the head
        // alike, so that the reader starts at "VjPL" either way.
        std::size_t at = 0;
        if (StartsWith(head, "PLIF")) {
            stream.seekg(5, std::ios::cur);
            at = 5;
        }
        std::string embedded;
        std::istringstream inner;
        std::istream* source = &stream;
        if (head.size() >= at + 4 && head.compare(at, 4, "VjPL") == 0) {
        } else if (scan && FindEmbedded(stream, std::string_view("PLIF\0VjPL0100", 13), 5, embedded)) {
            inner.str(embedded);
            source = &inner;
        } else {
            return {};
        }
        PLXistream plx(*source);
        return take(ReadPLXDocument(plx, true), "chemical/x-plx");
    }
    if (Is(type, {"chemical/x-mdl-isis", "chemical/mdl-isis"})) {
        // There is no test of the head here; the reader refuses data by returning null.
        if (!gSketchBinary) Missing("ISIS sketches");
        std::unique_ptr<PLXDocument> document = gSketchBinary(stream, '\r');
        if (!document) return {};
        return take(std::move(document), "chemical/x-mdl-isis");
    }
    return {};
}

} // namespace

// Defined here, where PLXDocument is a complete type. The header only declares it, and unique_ptr
// needs the full class to delete it.
PLXDocumentHolder::PLXDocumentHolder() = default;
PLXDocumentHolder::~PLXDocumentHolder() = default;

void PLXDocumentHolder::Reset(std::unique_ptr<PLXDocument>& document) {
    // Both pointers own the same object here, so the caller's one lets go without deleting;
    // otherwise the document would be destroyed twice.
    if (document.get() == document_.get()) {
        document.release();
        return;
    }
    document_ = std::move(document);
}

// This and the next two setters replace the earlier reader; passing null brings the Missing error
// back for that format.
void SetSketchTextImportReader(ImportReader reader) {
    gSketchText = reader;
}
void SetSketchBinaryImportReader(ImportReader reader) {
    gSketchBinary = reader;
}
void SetLegacyDrawingImportReader(ImportReader reader) {
    gLegacyDrawing = reader;
}

std::string ImportStructureByMimeType(std::istream& stream, const std::string& head,
                                      const std::string& mimeType, PLXDocumentHolder& holder,
                                      std::string* errorText, bool binary, bool scan, char lineEnd,
                                      std::uint32_t options) {
    // UTF-16 text that was judged binary still goes to the text branch for XML and CML, recognised
    // by its byte order mark. For other types the binary flag decides.
    const bool utf16 = StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF");
    const bool textBranch =
        !binary || (utf16 && Is(mimeType, {"text/xml", "chemical/x-cml", "chemical/cml"}));
    try {
        return textBranch ? TextBranch(stream, head, mimeType, holder, errorText, scan, lineEnd, options)
                          : BinaryBranch(stream, head, mimeType, holder, scan);
    } catch (const ffTextError& e) {
        ReadPlace place{{}, e.GetLineNumber(), std::nullopt};
        if (e.GetLineNumber() > 0) place.text = e.GetLineText();
        SetErrorText(errorText, ReadErrorText(std::string("Problem reading file: ") + e.what(), place));
    } catch (const ffSMILESError& e) {
        SetErrorText(errorText,
                     std::string("Sorry, an error occurred while parsing SMILES string: ") + e.what() + ".");
    } catch (const std::exception& e) {
        SetErrorText(errorText, e.what());
    }
    return {};
}

std::string ImportStructure(std::istream& stream, const std::string& mimeType,
                            const std::vector<std::string>& candidates, PLXDocumentHolder& holder,
                            std::uint32_t options, std::string* errorText) {
    return Import(stream, mimeType, candidates, holder, options, errorText, 0);
}
