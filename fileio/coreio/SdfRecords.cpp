/*
 * Reads and writes SD files one record at a time on top of a scanner and a record writer. The
 * reader keeps the scanner's last answer between calls, and that answer decides where the next
 * call resumes. After an unreadable record the caller has to skip ahead before reading on. The
 * writer closes its output once, either on request or on destruction.
 */
#include "fileio/coreio/SdfRecords.h"

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/TextLineEnd.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

// --- SdfReader ---

SdfReader::SdfReader(std::istream& stream) : m_scanner(std::make_unique<SDFileScanner>(stream, true)) {}

SdfReader::~SdfReader() = default;

bool SdfReader::AtUnreadableRecord() const {
    return m_unreadable;
}

const std::vector<SDRecordError>& SdfReader::Errors() const {
    return m_scanner->Errors();
}

std::unique_ptr<mkMolecule> SdfReader::ReadRecord(SdfDataItems& items) {
    items.clear();
    m_unreadable = false;
    if (!m_scanner) return nullptr;
    // Inside a record: on to its end.
    while (m_kind == SDFileScanner::kMolfile || m_kind == SDFileScanner::kDataItem)
        m_kind = m_scanner->Next();
    if (m_kind == SDFileScanner::kUnrecognized) m_unreadable = true;
    if (m_kind != SDFileScanner::kRecordEnd) return nullptr;
    m_kind = m_scanner->Next();
    // Unreadable records are counted too, which keeps the number in step with the file.
    if (m_kind == SDFileScanner::kMolfile || m_kind == SDFileScanner::kUnrecognized) ++m_recordNumber;
    if (m_kind == SDFileScanner::kUnrecognized) m_unreadable = true;
    if (m_kind != SDFileScanner::kMolfile) return nullptr;
    std::unique_ptr<mkMolecule> molecule;
    if (const MDLMolFile* file = m_scanner->GetMolFile()) {
        molecule.reset(MolFileToMolecule(file, kmkErrDest_Throw));
        m_notes.insert(m_notes.end(), file->m_notes.begin(), file->m_notes.end());
    }
    // The loop ends on the first answer that is no data item, and the next call starts from it.
    for (m_kind = m_scanner->Next(); m_kind == SDFileScanner::kDataItem; m_kind = m_scanner->Next())
        items.emplace_back(m_scanner->ItemName(), m_scanner->ItemValue());
    return molecule;
}

bool SdfReader::SkipToNextRecord() {
    m_unreadable = false;
    if (m_kind == SDFileScanner::kEnd) return false;
    const bool more = m_scanner->SkipRecord();
    m_kind = more ? SDFileScanner::kRecordEnd : SDFileScanner::kEnd;
    return more;
}

// --- SdfWriter ---

SdfWriter::SdfWriter(std::ostream& stream)
    : m_stream(stream), m_writer(std::make_unique<SDRecordWriter>(stream)) {}

SdfWriter::~SdfWriter() {
    Finish();
}

bool SdfWriter::Write(const mkMolecule& molecule, const SdfDataItems& items, std::int32_t recordNumber) {
    m_lastError.clear();
    const TextLineEnd::Scope lineFeeds("\n");
    const vrtMkmolWrite writer(&molecule, false);
    // The text is made before the record is begun, so a failure leaves the stream untouched.
    const std::string molfile = writer.ToMolfile(1);
    if (molfile.empty()) {
        m_lastError = writer.GetLastError().empty() ? std::string("the molfile writer gave no text")
                                                    : writer.GetLastError();
        return false;
    }
    m_writer->BeginRecord(molfile);
    for (const SdfDataItem& item : items)
        m_writer->WriteDataItems(item.first, item.second,
                                 recordNumber != 0 ? std::optional<std::int32_t>(recordNumber)
                                                   : std::nullopt);
    m_stream.flush();
    return true;
}

bool SdfWriter::Finish() {
    // The flag lets the destructor call this again without writing a second record end; later
    // calls only report the stream's state.
    if (!m_finished) {
        m_finished = true;
        const TextLineEnd::Scope lineFeeds("\n");
        m_writer->EndRecord();
        m_stream.flush();
    }
    return !m_stream.fail();
}
