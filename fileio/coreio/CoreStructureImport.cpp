/*
 * Turns a stream of structure data into an exchange document or a core molecule, choosing the
 * reader by MIME type. The whole stream is first copied into one string, so several readers can be
 * tried on the same text without seeking. A table maps types to readers; when candidates are
 * given, a content test filters them before a reader runs. The reader fills a result object that
 * owns whichever form it produced, together with its notes. Going on from an exchange document to
 * a core molecule runs through a process-wide function pointer, which has to be installed before
 * that step is used.
 */
#include "fileio/coreio/CoreStructureImport.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "conversions/MoleculeToPLX.h"
#include "conversions/StructureImport.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/xml/PLXMLParser.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/ffTextError.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/CTText.h"

namespace {

// Identifies a reader rather than a MIME type, and several types share one value. A new value
// needs a case in ReaderName, ContentFits and RunReader as well as an entry in kMimeReaders.
enum class Reader {
    Legacy,
    PLX,
    PLXML,
    Molfile,
    CML,
    TGF,
    Rxnfile,
    SMILES,
    ISIS,
    QuestelF1,
    ChemNote,
    SMD,
    CT,
    InChI
};

struct MimeReader {
    std::string_view mime;
    Reader reader;
};

// Every accepted MIME type and the reader it reaches.
constexpr MimeReader kMimeReaders[] = {
    {"chemical/x-plexane", Reader::Legacy},
    {"chemical/x-plx", Reader::PLX},
    {"chemical/plx", Reader::PLX},
    {"text/xml", Reader::PLXML},
    {"chemical/x-mdl-molfile", Reader::Molfile},
    {"chemical/mdl-molfile", Reader::Molfile},
    {"chemical/x-mdl-molfile-v3000", Reader::Molfile},
    {"chemical/mdl-molfile-v3000", Reader::Molfile},
    {"chemical/x-cml", Reader::CML},
    {"chemical/cml", Reader::CML},
    {"chemical/x-mdl-tgf", Reader::TGF},
    {"chemical/mdl-tgf", Reader::TGF},
    {"chemical/x-mdl-rxn", Reader::Rxnfile},
    {"chemical/mdl-rxn", Reader::Rxnfile},
    {"chemical/x-mdl-rxn-v3000", Reader::Rxnfile},
    {"chemical/mdl-rxn-v3000", Reader::Rxnfile},
    {"chemical/x-daylight-smiles", Reader::SMILES},
    {"chemical/daylight-smiles", Reader::SMILES},
    {"chemical/x-smiles", Reader::SMILES},
    {"chemical/smiles", Reader::SMILES},
    {"chemical/x-mdl-isis", Reader::ISIS},
    {"chemical/mdl-isis", Reader::ISIS},
    {"chemical/x-questel-f1", Reader::QuestelF1},
    {"chemical/x-questel-f1-query", Reader::QuestelF1},
    {"chemical/x-msi-molfile", Reader::ChemNote},
    {"chemical/msi-molfile", Reader::ChemNote},
    {"chemical/x-smd", Reader::SMD},
    {"chemical/smd", Reader::SMD},
    {"chemical/x-ct", Reader::CT},
    {"chemical/ct", Reader::CT},
    {"chemical/x-inchi", Reader::InChI},
    {"chemical/inchi", Reader::InChI},
};

// These names end up in error messages, in errorText and in the answer of CoreReaderName, so
// changing one changes what callers see.
const char* ReaderName(Reader reader) {
    switch (reader) {
    case Reader::Legacy:
        return "legacy drawing";
    case Reader::PLX:
        return "exchange document";
    case Reader::PLXML:
        return "exchange XML";
    case Reader::Molfile:
        return "molfile";
    case Reader::CML:
        return "CML";
    case Reader::TGF:
        return "transportable graphics";
    case Reader::Rxnfile:
        return "rxnfile";
    case Reader::SMILES:
        return "SMILES";
    case Reader::ISIS:
        return "ISIS sketch";
    case Reader::QuestelF1:
        return "Questel F1";
    case Reader::ChemNote:
        return "ChemNote";
    case Reader::SMD:
        return "SMD";
    case Reader::CT:
        return "connection table";
    case Reader::InChI:
        return "InChI";
    }
    return "";
}

// The comparison is exact: upper case letters or a parameter such as "; charset=utf-8" after the
// type make the lookup fail. The returned pointer refers to the static table, so it stays valid
// and can be kept in lists.
const MimeReader* FindReader(std::string_view mime) {
    for (const MimeReader& r : kMimeReaders)
        if (r.mime == mime) return &r;
    return nullptr;
}

// Stream buffer iterators take the bytes as they are, from the current position to the end. The >>
// operator would skip white space and damage binary data and the fixed columns of molfiles.
std::string RestOf(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr shortens the range when the text is shorter than the prefix, so short or empty input
    // compares unequal instead of reading past the end. An empty prefix matches everything.
    return text.substr(0, prefix.size()) == prefix;
}

// Drops a UTF-8 byte order mark and then any blanks and line ends; the mark has to go first
// because it would hide the white space behind it. The result is a view into the caller's text,
// empty when nothing but white space is left.
std::string_view WithoutLeadingSpace(std::string_view text) {
    if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The first `count` lines of the text (without their line ends).
std::vector<std::string_view> HeadLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (lines.size() < count && at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
        // CR LF counts as one line end, while a lone CR or LF also ends a line. "a\r\n\r\nb"
        // therefore gives "a", "" and "b"; without this step the LF would add an empty line after
        // each CR and shift the line numbers that ContentFits relies on.
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

// Accepts right-aligned numbers only: " 12" passes, while "12 ", "1 2" and a blank or empty field
// do not.
bool IsCountField(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    for (std::size_t k = first; k < field.size(); ++k)
        if (field[k] < '0' || field[k] > '9') return false;
    return true;
}

// Whether the text looks like what the reader reads: the test that decides, with candidates, which readers
// are tried at all.
bool ContentFits(Reader reader, std::string_view text) {
    // Used for the formats that may follow a byte order mark or blank lines. Formats recognised by
    // fixed line numbers or leading bytes are tested on the unshortened text, where an empty first
    // line still counts as a line.
    const std::string_view body = WithoutLeadingSpace(text);
    switch (reader) {
    case Reader::Legacy:
        // Behind its "KRVD" prefix (or the reversed one), or the V family's tag: "V" and a capital or a to c.
        return StartsWith(text, "KRVD") || StartsWith(text, "DVRK") ||
               (text.size() >= 3 && text[0] == 'V' &&
                ((text[1] >= 'A' && text[1] <= 'Z') || (text[1] >= 'a' && text[1] <= 'c')));
    // The length 4 in the last test is needed because those bytes begin with a zero. A view made
    // from the literal alone would be empty, and an empty prefix would match every text.
    case Reader::PLX:
        // The document, or its Base64 text, its "PLIF" clipboard prefix or an AppleSingle file around it.
        return StartsWith(text, "VjPL") || StartsWith(text, "PLIF") ||
               StartsWith(WithoutLeadingSpace(text), "VmpQTDAx") ||
               StartsWith(text, std::string_view("\x00\x05\x16\x00", 4));
    case Reader::PLXML:
        // The tag is searched for in the whole text, since an XML declaration, a document type or
        // comments may stand before it.
        return StartsWith(body, "<") && body.find("<PLXML") != std::string_view::npos;
    case Reader::CML:
        // The form with the colon finds molecule elements written with a namespace prefix, such as
        // "<cml:molecule".
        return StartsWith(body, "<") && (body.find("<molecule") != std::string_view::npos ||
                                         body.find(":molecule") != std::string_view::npos ||
                                         body.find("<cml") != std::string_view::npos);
    case Reader::Rxnfile:
        return StartsWith(text, "$RXN");
    case Reader::Molfile: {
        // "$RXN" is accepted here too because RunReader hands such a text from the molfile reader
        // to the rxnfile reader.
        if (StartsWith(text, "$MDL") || StartsWith(text, "$RXN")) return true;
        const std::vector<std::string_view> lines = HeadLines(text, 4);
        if (lines.size() < 4) return false;
        const std::string_view counts = lines[3];
        if (counts.find("V2000") != std::string_view::npos || counts.find("V3000") != std::string_view::npos)
            return true;
        // Without a version mark, the first two three-character columns of the fourth line must be
        // numbers. "  6  6  0" gives "  6" and "  6" and passes; a line of prose or one shorter
        // than six characters fails.
        return counts.size() >= 6 && IsCountField(counts.substr(0, 3)) && IsCountField(counts.substr(3, 3));
    }
    case Reader::ChemNote:
        return text.find("* Atom#") != std::string_view::npos;
    case Reader::SMD:
        return text.find(">STRT") != std::string_view::npos;
    case Reader::CT: {
        const std::vector<std::string_view> lines = HeadLines(text, 3);
        if (lines.size() < 3) return false;
        std::istringstream counts{std::string(lines[1])};
        long atoms = -1, bonds = -1;
        std::string rest;
        // The second line must hold exactly two numbers. "6 5" passes, "6" fails at the second
        // read, "6 5 0" fails because a third value can be read, and "0 0" fails for want of
        // atoms.
        return (counts >> atoms >> bonds) && atoms > 0 && bonds >= 0 && !(counts >> rest);
    }
    case Reader::TGF:
        return StartsWith(body, "$Vers");
    case Reader::InChI:
        return StartsWith(body, "InChI=");
    case Reader::ISIS: {
        // A binary sketch: no "$" in its first three bytes, and a zero high byte in its first record's
        // length.
        if (text.size() < 3 || text.substr(0, 3).find('$') != std::string_view::npos) return false;
        // Either byte may be the zero one. Ordinary text has no zero bytes, so it fails here;
        // RunReader uses this same test to tell the binary form from the text form.
        return text[1] == '\0' || text[2] == '\0';
    }
    // With candidates these two are therefore passed over silently. Only a call without candidates
    // gets as far as the error from NotBuilt.
    case Reader::QuestelF1:
    case Reader::SMILES:
        return false;
    }
    return false;
}

[[noreturn]] void NotBuilt(Reader reader) {
    throw std::runtime_error(std::string("the ") + ReaderName(reader) + " reader is not part of this build");
}

// Runs the reader over the text; its errors are thrown.
void RunReader(Reader reader, const std::string& text, CoreImportResult& result) {
    // Each run gets its own stream over the text, so a reader that failed halfway does not move
    // the start for the next one.
    std::istringstream in(text);
    switch (reader) {
    case Reader::Legacy:
    case Reader::PLX: {
        // Through the structure import, which also takes the document out of its wrappings (Base64 text,
        // AppleSingle, MacBinary, a picture's comment).
        PLXDocumentHolder holder;
        std::string error;
        // The type passed on follows from the reader, not from the caller's spelling:
        // "chemical/plx" also arrives as "chemical/x-plx".
        const char* type = reader == Reader::Legacy ? "chemical/x-plexane" : "chemical/x-plx";
        // Success needs both a non-empty return value and a document in the holder. The import's
        // own message is preferred, and the general one is used only when it left none.
        if (::ImportStructure(in, type, {}, holder, kImportNoFitting, &error).empty() || !holder.Get())
            throw std::runtime_error(error.empty() ? std::string("the data is no ") + ReaderName(reader)
                                                   : error);
        result.document = holder.Release();
        return;
    }
    case Reader::PLXML: {
        PLXMLParser parser;
        // Two failures are kept apart: XML that does not parse is reported with its line, while
        // XML that parses but yields no exchange document has no line to name.
        if (!parser.ParseBuffer(text.data(), text.size(), true))
            throw ffTextError(std::string("the XML cannot be read: ") +
                                  expatpp::ErrorString(parser.GetErrorCode()),
                              static_cast<std::int32_t>(parser.GetCurrentLineNumber()), {});
        result.document = parser.TakeDocument();
        if (!result.document) throw std::runtime_error("the XML holds no exchange document");
        return;
    }
    case Reader::Rxnfile: {
        const MDLRxnFile reaction(in, false, PeekLineEnd(in));
        result.molecule.reset(RxnFileToMolecule(reaction, kmkErrDest_Throw));
        // Each component of the reaction carries its own notes; they are joined with the
        // reactants' first and the products' after them.
        for (const auto* components : {&reaction.m_reactants, &reaction.m_products})
            for (const MDLMolFile& component : *components)
                result.notes.insert(result.notes.end(), component.m_notes.begin(), component.m_notes.end());
        return;
    }
    case Reader::Molfile: {
        // An rxnfile sent as a molfile is read as the reaction it is.
        if (StartsWith(text, "$RXN")) return RunReader(Reader::Rxnfile, text, result);
        const MDLMolFile file(in, false, PeekLineEnd(in));
        result.molecule.reset(MolFileToMolecule(&file, kmkErrDest_Throw));
        result.notes = file.m_notes;
        return;
    }
    case Reader::CML: {
        const std::unique_ptr<CMLDocument> cml = CMLDocument::Load(in);
        // A failed load and a failed conversion both end as a null document, so the one check
        // below covers both.
        result.document.reset(cml ? cml->ToPLXDocument(&result.notes) : nullptr);
        if (!result.document) throw std::runtime_error("the text holds no CML document");
        return;
    }
    case Reader::ChemNote:
    case Reader::SMD:
    case Reader::CT: {
        const std::int32_t mode = reader == Reader::ChemNote ? CTTextReader::kChemNote
                                  : reader == Reader::SMD    ? CTTextReader::kSMD
                                                             : CTTextReader::kCT;
        const CTTextReader record(in, mode, PeekLineEnd(in));
        result.document.reset(record.ToPLXDocument());
        result.notes = record.m_notes;
        return;
    }
    case Reader::TGF:
    case Reader::ISIS: {
        // Through the structure import. A sketch read as ISIS may be in either form: data that is no binary
        // sketch goes to the text form's reader.
        PLXDocumentHolder holder;
        std::string error;
        // An ISIS type with text starting "$Vers" fails the binary test because of the "$" and is
        // read as the text form. This switch matters only without candidates, since otherwise
        // ImportStructure has already required the binary test to pass.
        const bool textForm = reader == Reader::TGF || !ContentFits(Reader::ISIS, text);
        if (::ImportStructure(in, textForm ? "chemical/x-mdl-tgf" : "chemical/x-mdl-isis", {}, holder,
                              kImportNoFitting, &error)
                .empty() ||
            !holder.Get())
            throw std::runtime_error(error.empty() ? "the data is no sketch" : error);
        result.document = holder.Release();
        return;
    }
    case Reader::InChI: {
        // Through the structure import, whose InChI reader gives a document without coordinates: the
        // model builds it in 3D as it does a SMILES.
        PLXDocumentHolder holder;
        std::string error;
        if (::ImportStructure(in, "chemical/x-inchi", {}, holder, kImportNoFitting, &error).empty() ||
            !holder.Get())
            throw std::runtime_error(error.empty() ? "the text is no InChI this reader takes" : error);
        result.document = holder.Release();
        return;
    }
    case Reader::QuestelF1:
    case Reader::SMILES:
        NotBuilt(reader);
    }
}

// Null until SetPLXMoleculeReader is called, and shared by the whole process.
PLXMoleculeReader gPLXMoleculeReader = nullptr;

} // namespace

// These are defined here because the header only declares PLXDocument and mkMolecule, and
// destroying a unique_ptr needs the complete type. Defaulting them in the header would break files
// that include it alone.
CoreImportResult::CoreImportResult() = default;
CoreImportResult::~CoreImportResult() = default;
CoreImportResult::CoreImportResult(CoreImportResult&&) noexcept = default;
CoreImportResult& CoreImportResult::operator=(CoreImportResult&&) noexcept = default;

// A name means that the type is accepted, not that it can be read: "chemical/smiles" gives
// "SMILES" although RunReader refuses it.
std::string CoreReaderName(std::string_view mimeType) {
    const MimeReader* r = FindReader(mimeType);
    return r ? ReaderName(r->reader) : std::string();
}

CoreImportResult ImportStructure(std::istream& stream, std::string_view mimeType,
                                 const std::vector<std::string>& candidates, std::string* errorText) {
    CoreImportResult result;
    const std::string text = RestOf(stream);
    const MimeReader* first = FindReader(mimeType);
    // With a single type there is no content test, the reader's exception goes straight to the
    // caller, and errorText is left untouched.
    if (candidates.empty()) {
        if (!first)
            throw std::runtime_error("the MIME type \"" + std::string(mimeType) +
                                     "\" names no structure format");
        RunReader(first->reader, text, result);
        result.mimeRead = std::string(mimeType);
        return result;
    }
    // The given type first, then each candidate; a reader runs only on content that fits it, and each reader
    // is tried once.
    std::vector<const MimeReader*> order;
    // An unknown type is no error when there are candidates; it is left out of the order, as
    // unknown candidates are.
    if (first) order.push_back(first);
    for (const std::string& c : candidates)
        if (const MimeReader* r = FindReader(c)) order.push_back(r);
    std::vector<Reader> tried;
    for (const MimeReader* r : order) {
        // Repeats are recognised by reader, not by type, so "chemical/cml" after "chemical/x-cml"
        // is skipped. The reader is noted before its content test, which therefore also runs once.
        if (std::find(tried.begin(), tried.end(), r->reader) != tried.end()) continue;
        tried.push_back(r->reader);
        if (!ContentFits(r->reader, text)) continue;
        // A new result for each run keeps the partial notes or document of a failed reader out of
        // the next one's result.
        CoreImportResult attempt;
        try {
            RunReader(r->reader, text, attempt);
        } catch (const std::exception&) {
            // Keeps the original exception with its type, so that the caller can rethrow it and
            // still get a line number. The first failure wins. errorText is written only while
            // empty, so a caller must pass it in empty to get the matching reader's name.
            if (!result.failure) result.failure = std::current_exception();
            if (errorText && errorText->empty()) errorText->assign(ReaderName(r->reader));
            continue;
        }
        // A successful result can therefore carry a failure as well; mimeRead, not failure, tells
        // whether something was read.
        attempt.failure = result.failure;
        attempt.mimeRead = std::string(r->mime);
        return attempt;
    }
    // Nothing could be read, which is not thrown: mimeRead is empty, and failure is null too if no
    // content test passed.
    return result;
}

bool MoveLooseObjectsIntoFragment(PLXDocument& document) {
    auto [pages, pagesEnd] = document.GetChildrenByTag(PLXPage::kTag);
    if (pages == pagesEnd) return false;
    PLXObject& page = *pages->second;
    // The objects are collected before any is moved, because removing children while walking the
    // page's child range would disturb the iteration. Nodes come before bonds, and the fragment
    // receives them in that order.
    std::vector<PLXObject*> loose;
    for (const std::uint16_t tag : {kPLXNodeTag, kPLXBondTag})
        for (auto [it, end] = page.GetChildrenByTag(tag); it != end; ++it)
            loose.push_back(it->second);
    // True tells only that there is a page; no empty fragment is added when nothing lies loose on
    // it.
    if (loose.empty()) return true;
    auto* fragment = new PLXFragment(0);
    page.AddChild(fragment);
    for (PLXObject* object : loose) {
        page.RemoveChild(object, false);
        fragment->AddChild(object);
    }
    return true;
}

// Replaces any reader set before; passing null makes ReadMoleculeFromPLX throw again.
void SetPLXMoleculeReader(PLXMoleculeReader reader) {
    gPLXMoleculeReader = reader;
}

std::unique_ptr<mkMolecule> ReadMoleculeFromPLX(const PLXDocument& document) {
    if (!gPLXMoleculeReader)
        throw std::runtime_error("reading an exchange document into a core molecule needs the exchange "
                                 "conversions, which are not installed");
    return gPLXMoleculeReader(document);
}

std::unique_ptr<PLXDocument> MoleculeToPLXDocument(const mkMolecule& molecule, std::uint32_t flags) {
    std::vector<std::uint32_t> atomIDs;
    // Calls the six-argument overload from the conversions. The atom IDs it fills in are not
    // needed here and are dropped on return.
    return MoleculeToPLXDocument(molecule, nullptr, &atomIDs, nullptr, flags, false);
}
