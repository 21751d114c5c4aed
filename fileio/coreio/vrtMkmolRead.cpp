#include "fileio/coreio/vrtMkmolRead.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <sstream>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/sketch/ffTextError.h"

namespace {

// The pseudo element of text annotations drawn beside a structure: not atoms of the molecule.
constexpr int kTextAnnotationElement = 232;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// True when nothing but blanks follows the first line end.
bool IsSingleLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos || text.find_first_not_of(" \t\r\n", end) == std::string_view::npos;
}

std::string CoreMessage(const mkErr2& e) {
    return e.GetError() && !e.GetError()->m_message.empty() ? e.GetError()->m_message : std::string(e.what());
}

enum class SMILESPart { Whole, OnlySingleLine, FirstLine };

} // namespace

// --- IOStateBackup ---

IOStateBackup::IOStateBackup(std::istream& stream)
    : m_stream(stream), m_atEnd(stream.eof()),
      m_position(m_atEnd || stream.fail() ? std::streampos(-1) : stream.tellg()) {}

IOStateBackup::~IOStateBackup() {
    if (m_atEnd) return;
    m_stream.clear(m_stream.rdbuf() ? std::ios::goodbit : std::ios::badbit);
    if (m_position != std::streampos(-1)) m_stream.seekg(m_position);
}

// --- vrtMkmolRead ---

const std::vector<std::string>& vrtMkmolRead::AcceptedMimeTypes() {
    static const std::vector<std::string> types = {
        "chemical/x-plexane",
        "chemical/x-plx",
        "chemical/plx",
        "text/xml",
        "chemical/x-mdl-molfile",
        "chemical/mdl-molfile",
        "chemical/x-mdl-molfile-v3000",
        "chemical/mdl-molfile-v3000",
        "chemical/x-cml",
        "chemical/cml",
        "chemical/x-mdl-tgf",
        "chemical/mdl-tgf",
        "chemical/x-mdl-rxn",
        "chemical/mdl-rxn",
        "chemical/x-mdl-rxn-v3000",
        "chemical/mdl-rxn-v3000",
        "chemical/x-daylight-smiles",
        "chemical/daylight-smiles",
        "chemical/x-smiles",
        "chemical/smiles",
        "chemical/x-mdl-isis",
        "chemical/mdl-isis",
        "chemical/x-questel-f1",
        "chemical/x-questel-f1-query",
        "chemical/x-msi-molfile",
        "chemical/msi-molfile",
        "chemical/x-smd",
        "chemical/smd",
        "chemical/x-ct",
        "chemical/ct",
        "chemical/x-inchi",
        "chemical/inchi",
    };
    return types;
}

bool vrtMkmolRead::IsSMILESType(std::string_view mimeType) {
    return mimeType == "chemical/x-daylight-smiles" || mimeType == "chemical/daylight-smiles" ||
           mimeType == "chemical/x-smiles" || mimeType == "chemical/smiles";
}

vrtMkmolRead::vrtMkmolRead(std::string_view text, bool rethrowErrors) : m_rethrowErrors(rethrowErrors) {
    std::istringstream in{std::string(text)};
    ReadByMimeType(in);
}

vrtMkmolRead::vrtMkmolRead(std::string_view data, std::string_view mimeType, bool rethrowErrors)
    : m_rethrowErrors(rethrowErrors) {
    std::istringstream in{std::string(data)};
    ReadWithMimeTypes(in, {std::string(mimeType)});
}

vrtMkmolRead::~vrtMkmolRead() {
    Clear();
}

mkMolecule* vrtMkmolRead::TakeMolecule() {
    return m_molecule.release();
}

void vrtMkmolRead::Clear() {
    m_molecule.reset();
    m_mimeRead.clear();
    m_notes.clear();
}

bool vrtMkmolRead::ListsEveryBond(std::string_view mimeType) {
    static const char* const kTypes[] = {"chemical/x-mdl-molfile",
                                         "chemical/mdl-molfile",
                                         "chemical/x-mdl-molfile-v3000",
                                         "chemical/mdl-molfile-v3000",
                                         "chemical/x-mdl-rxn",
                                         "chemical/mdl-rxn",
                                         "chemical/x-mdl-rxn-v3000",
                                         "chemical/mdl-rxn-v3000",
                                         "chemical/x-inchi",
                                         "chemical/inchi"};
    return IsSMILESType(mimeType) ||
           std::find(std::begin(kTypes), std::end(kTypes), mimeType) != std::end(kTypes);
}

void vrtMkmolRead::ReadByMimeType(std::istream& stream) {
    ReadWithMimeTypes(stream, AcceptedMimeTypes());
}

namespace {

// The SMILES attempt: parses the part of the rest of the stream asked for (null when the text is not of one
// line and one line is asked for); the stream is put back.
std::unique_ptr<mkMolecule> ParseSMILESHead(std::istream& stream, SMILESPart part,
                                            bool* severalLines = nullptr) {
    IOStateBackup keep(stream);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (part == SMILESPart::FirstLine) {
        text.resize(std::min(text.find_first_of("\r\n"), text.size()));
    } else if (part == SMILESPart::OnlySingleLine && !IsSingleLine(text)) {
        if (severalLines) *severalLines = true;
        return nullptr;
    }
    while (!text.empty() && IsLineEnd(text.back()))
        text.pop_back();
    // A bracket atom's hydrogen count is exact: one short of its valence is a radical ([CH3], [OH], [CH2]).
    return std::unique_ptr<mkMolecule>(
        SMILESToMolecule(text, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Throw));
}

} // namespace

void vrtMkmolRead::ReadSMILES(std::istream& stream, bool onlySingleLine) {
    bool severalLines = false;
    m_molecule = ParseSMILESHead(stream, onlySingleLine ? SMILESPart::OnlySingleLine : SMILESPart::Whole,
                                 &severalLines);
    if (severalLines && m_rethrowErrors && m_onlySMILES)
        throw vrtMkmolReadError("SMILES is one line of text; this text has several lines");
}

void vrtMkmolRead::ConvertAndClean(std::unique_ptr<mkMolecule> molecule) {
    m_molecule = std::move(molecule);
    if (!m_molecule) return;
    const mkSet annotations = m_molecule->GetAtomsOfElement(kTextAnnotationElement, false);
    if (!annotations.IsEmpty()) m_molecule->DeleteAtomsAndBonds(annotations, mkSet(), true, true);
}

void vrtMkmolRead::ReadWithMimeTypes(std::istream& stream, const std::vector<std::string>& mimeTypes) {
    Clear();
    m_onlySMILES = false;
    try {
        CoreImportResult imported;
        if (mimeTypes.size() == 1) {
            if (IsSMILESType(mimeTypes.front())) {
                // SMILES is one line: the parser skips line ends, so text of several lines (a molfile whose
                // title is a SMILES) would read as a wrong molecule rather than fail.
                m_onlySMILES = true;
                ReadSMILES(stream, true);
                if (m_molecule) m_mimeRead = mimeTypes.front();
                return;
            }
            std::string errorText;
            imported = ImportStructure(stream, mimeTypes.front(), {}, &errorText);
        } else {
            const bool smiles = std::any_of(mimeTypes.begin(), mimeTypes.end(), IsSMILESType);
            // A one-line text is SMILES first; text of several lines goes to the formats recognised by their
            // content first, so that a small molfile whose title is a SMILES keeps its atoms.
            std::exception_ptr smilesFailure;
            if (smiles) {
                try {
                    ReadSMILES(stream, true);
                } catch (const std::exception&) {
                    Clear();
                    smilesFailure = std::current_exception();
                }
                if (m_molecule) {
                    m_mimeRead = "chemical/x-daylight-smiles";
                    return;
                }
            }
            {
                IOStateBackup keep(stream); // the SMILES attempt below starts where the import did
                imported = ImportStructure(stream, "chemical/x-plx", mimeTypes, nullptr);
            }
            if (imported.mimeRead.empty()) {
                // A reader that recognised its format and failed says what is wrong with the data; for one
                // line of text that no format recognised, the SMILES parser does.
                if (imported.failure) std::rethrow_exception(imported.failure);
                if (smilesFailure) std::rethrow_exception(smilesFailure);
                // Text of several lines that no other format recognised: a list of SMILES, read by its first.
                if (smiles) {
                    try {
                        m_molecule = ParseSMILESHead(stream, SMILESPart::FirstLine);
                    } catch (const std::exception&) {
                        Clear();
                    }
                    if (m_molecule) {
                        m_mimeRead = "chemical/x-daylight-smiles";
                        return;
                    }
                }
            }
        }
        if (imported.molecule) {
            ConvertAndClean(std::move(imported.molecule));
        } else {
            if (!imported.document || !MoveLooseObjectsIntoFragment(*imported.document)) return;
            ConvertAndClean(ReadMoleculeFromPLX(*imported.document));
        }
        if (m_molecule) {
            m_mimeRead = imported.mimeRead;
            m_notes = std::move(imported.notes);
        }
    } catch (const mkErr2& e) {
        Clear();
        if (m_rethrowErrors) throw vrtMkmolReadError(CoreMessage(e));
    } catch (const ffTextError& e) {
        Clear();
        if (m_rethrowErrors)
            throw vrtMkmolReadError(e.what(), e.GetLineNumber() > 0 ? e.GetLineNumber() : 0, e.GetLineText());
    } catch (const vrtMkmolReadError&) {
        Clear();
        if (m_rethrowErrors) throw;
    } catch (const std::exception& e) {
        Clear();
        if (m_rethrowErrors) throw vrtMkmolReadError(e.what());
    }
}
