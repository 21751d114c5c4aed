/*
 * Turns text in a chemical notation into a core molecule and hands that to the model. A format
 * name, taken from the MIME type or recognised in the text, selects the reader and later appears
 * in the error texts. Molfile, SD and SMILES readers give an mkMolecule; InChI and CML give an
 * exchange document, where the import ends with a "not implemented" error. Readers report trouble
 * by exception or by a null result, and both become stored errors before control returns to the
 * caller.
 */
#include "control/module/StructureTextImport.h"

#include <exception>
#include <memory>
#include <sstream>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/ffTextError.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/InChI.h"
#include "model/containers/ConnectionTable.h"
#include "model/standins/ModelConvertor.h"

namespace {

// The stored code of a reader's exception.
constexpr ErrCode kReaderException = 6537;

// The format strings are also what ImportStructureText compares, so a spelling changed here must
// change there too: a name that matches none of its tests goes to the SMILES reader.
struct MimeFormat {
    std::u16string_view mime;
    const char* format;
};

constexpr MimeFormat kMimeFormats[] = {
    {u"chemical/x-mdl-molfile", "molfile"},         {u"chemical/mdl-molfile", "molfile"},
    {u"chemical/x-mdl-molfile-v3000", "molfile"},   {u"chemical/mdl-molfile-v3000", "molfile"},
    {u"chemical/x-mdl-sdfile", "SD file"},          {u"chemical/mdl-sdfile", "SD file"},
    {u"chemical/x-daylight-smiles", "SMILES"},      {u"chemical/daylight-smiles", "SMILES"},
    {u"chemical/x-smiles", "SMILES"},               {u"chemical/smiles", "SMILES"},
    {u"chemical/x-cml", "CML"},                     {u"chemical/cml", "CML"},
    {u"chemical/x-inchi", "InChI"},                 {u"chemical/inchi", "InChI"},
};

// The result is a view into the caller's text, valid only as long as that text; a text of nothing
// but white space gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The order of the tests matters, since the later ones are looser. "CCO ethanol" carries no mark
// and has one line, so it ends as SMILES; two lines without any mark are not recognised.
std::string RecognisedFormat(std::string_view text) {
    const std::string_view body = Trimmed(text);
    if (body.empty()) return {};
    if (body.rfind("InChI=", 0) == 0) return "InChI";
    if (body.front() == '<') return "CML";
    const bool molfileEnd = text.find("M  END") != std::string_view::npos;
    // An SD record holds a molfile and so "M  END" as well; tested after the molfile marks, an SD
    // file would be taken for a single molfile.
    if (molfileEnd && text.find("$$$$") != std::string_view::npos) return "SD file";
    if (molfileEnd || text.find("V2000") != std::string_view::npos || text.find("V3000") != std::string_view::npos)
        return "molfile";
    // One line of no spaces inside: a SMILES, perhaps followed by a name.
    if (body.find('\n') == std::string_view::npos) return "SMILES";
    return {};
}

// The text goes in untrimmed because a molfile's header lines count by position and may be blank.
std::unique_ptr<mkMolecule> ReadMolfile(const std::string& text) {
    std::istringstream in(text);
    const char end = PeekLineEnd(in);
    const MDLMolFile file(in, false, end);
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Throw));
}

// Returns the first molfile and leaves later records unread. Null means that the scan ended with
// neither a molfile nor an error.
std::unique_ptr<mkMolecule> ReadFirstSDRecord(const std::string& text) {
    std::istringstream in(text);
    SDFileScanner scanner(in, false);
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile && scanner.GetMolFile())
            return std::unique_ptr<mkMolecule>(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
        // A record that ends with errors stops the scan, so a later record is not imported in
        // place of a broken one.
        if (kind == SDFileScanner::kRecordEnd && !scanner.Errors().empty()) break;
    }
    if (!scanner.Errors().empty()) {
        const SDRecordError& e = scanner.Errors().front();
        // Rethrown as the reader's own exception type so that ImportStructureText can report the
        // line number.
        throw ffTextError(e.message, e.lineNumber, e.lineText);
    }
    return nullptr;
}

std::unique_ptr<mkMolecule> ReadSmiles(std::string_view text) {
    std::string_view body = Trimmed(text);
    body = body.substr(0, body.find_first_of(" \t\r\n")); // a name may follow the notation
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(std::string(body), 0, nullptr, nullptr, kmkErrDest_Throw));
}

std::unique_ptr<PLXDocument> ReadExchangeDocument(const std::string& format, const std::string& text) {
    if (format == "InChI") return std::unique_ptr<PLXDocument>(InChIToPLXDocument(std::string(Trimmed(text))));
    std::istringstream in(text);
    const std::unique_ptr<CMLDocument> cml = CMLDocument::Load(in);
    return std::unique_ptr<PLXDocument>(cml ? cml->ToPLXDocument() : nullptr);
}

// A line of 0 means that no position is known and leaves the "at line" part out.
ErrCode ReaderFailed(const std::string& format, const std::string& message, std::int32_t line) {
    std::string text = "the " + format + " reader stopped";
    if (line > 0) text += " at line " + std::to_string(line);
    return SetErrorText(kReaderException, text + ": " + message);
}

ErrCode StepMissing(const std::string& what, const char* step) {
    return SetErrorText(ErrNotImplemented(), what + ", but " + step + " is not part of this build yet");
}

} // namespace

std::string StructureTextFormat(std::string_view text, std::u16string_view mime) {
    if (mime.empty()) return RecognisedFormat(text);
    // The comparison is exact: other letter case or an added parameter finds no entry, and the
    // text is then not examined as a fallback.
    for (const MimeFormat& m : kMimeFormats)
        if (m.mime == mime) return m.format;
    return {};
}

ErrCode ImportStructureText(ConnectionTable& model, std::string_view text, std::u16string_view mime, bool redraw,
                            bool& atomsAdded) {
    // Cleared first, so that each early return below leaves it false.
    atomsAdded = false;
    const std::string format = StructureTextFormat(text, mime);
    if (format.empty())
        return SetErrorText(kErrCodeCustomMessage, "the data is of no kind the structure reader knows");
    const std::string bytes(text);
    std::unique_ptr<mkMolecule> molecule;
    try {
        // Both branches of this block return, so the code after the try block sees only the
        // molecule formats.
        if (format == "InChI" || format == "CML") {
            const std::unique_ptr<PLXDocument> document = ReadExchangeDocument(format, bytes);
            if (!document) return ReaderFailed(format, "the text holds no structure", 0);
            return StepMissing("the " + format + " text was read into an exchange document",
                               "moving an exchange document into the model (its core-molecule conversion)");
        }
        if (format == "molfile")
            molecule = ReadMolfile(bytes);
        else if (format == "SD file")
            molecule = ReadFirstSDRecord(bytes);
        else
            molecule = ReadSmiles(bytes);
    } catch (const ffTextError& e) {
        return ReaderFailed(format, e.what(), e.GetLineNumber());
    } catch (const mkErr2& e) {
        // The exception may carry no error object; its what() text then stands in.
        return ReaderFailed(format, e.GetError() ? e.GetError()->m_message : std::string(e.what()), 0);
    } catch (const std::exception& e) {
        return ReaderFailed(format, e.what(), 0);
    }
    if (!molecule) return ReaderFailed(format, "the text holds no structure", 0);
    // Checked only after the read, so malformed text is reported as a reader failure first.
    if (!MoleculeImportBridgeInstalled())
        return StepMissing("the " + format + " was read (" + std::to_string(molecule->GetNA()) + " atoms, " +
                               std::to_string(molecule->GetNB()) + " bonds)",
                           "moving a core molecule into the model (the core-molecule converter)");
    // The unique_ptr keeps ownership and frees the molecule on return.
    atomsAdded = model.ImportMkMolecule(molecule.get(), 0, 0, redraw);
    if (!atomsAdded && !model.GetImportFailure().empty())
        return SetErrorText(kErrCodeCustomMessage, "the " + format + " could not be taken in: " + model.GetImportFailure());
    // Also reached when nothing was added and the model gave no reason, so a caller must look at
    // atomsAdded as well as the code.
    return 0;
}
