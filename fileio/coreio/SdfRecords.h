// SD records over the chemistry core: a reader that gives each record's core molecule with its data items,
// and a writer that renders a molecule as a V2000 molfile with LF line ends, then its items and "$$$$".
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class mkMolecule;
class SDFileScanner;
class SDRecordWriter;
struct SDRecordError;

// A data item of a record: (name, value), in file order.
using SdfDataItem = std::pair<std::string, std::string>;
using SdfDataItems = std::vector<SdfDataItem>;

class SdfReader {
public:
    explicit SdfReader(std::istream& stream);
    virtual ~SdfReader();
    SdfReader(const SdfReader&) = delete;
    SdfReader& operator=(const SdfReader&) = delete;

    // The next record's molecule (owned by the caller; its name is the molfile's header name) with its data
    // items; null at the end of the data and at a record whose molfile cannot be read (AtUnreadableRecord
    // then tells which). Exceptions of the molfile conversion reach the caller.
    std::unique_ptr<mkMolecule> ReadRecord(SdfDataItems& items);
    // After a null ReadRecord: true when it stopped at an unreadable record rather than at the end.
    bool AtUnreadableRecord() const;
    // Skips the rest of an unreadable record up to and past its "$$$$" line, so that ReadRecord goes on with
    // the next record; false when the data ends first.
    bool SkipToNextRecord();
    // Every record whose molfile could not be read so far: 1-based record number, line and reason.
    const std::vector<SDRecordError>& Errors() const;
    // What the records read so far left out of the file, each with its line (ReadNote).
    const std::vector<std::string>& Notes() const { return m_notes; }
    // 1-based number of the record last begun.
    std::int32_t RecordNumber() const { return m_recordNumber; }

private:
    std::unique_ptr<SDFileScanner> m_scanner;
    std::int32_t m_recordNumber = 0;
    int m_kind = 0; // the scanner's last answer (SDFileScanner::Kind); 0 = at a record boundary
    bool m_unreadable = false;
    std::vector<std::string> m_notes;
};

class SdfWriter {
public:
    explicit SdfWriter(std::ostream& stream);
    // Closes the last record with "$$$$" and flushes.
    virtual ~SdfWriter();
    SdfWriter(const SdfWriter&) = delete;
    SdfWriter& operator=(const SdfWriter&) = delete;

    // Writes one record: the molfile, each item (skipping empty names or values and repeated names) with
    // " (number)" after its name when the number is not 0. False, with nothing written, when the molfile
    // writer gives no text for the molecule (the reason in GetLastError).
    bool Write(const mkMolecule& molecule, const SdfDataItems& items, std::int32_t recordNumber);
    // Closes the open record ("$$$$") and flushes; false when the stream failed. The destructor does the
    // same for a writer not finished.
    bool Finish();
    const std::string& GetLastError() const { return m_lastError; }

private:
    std::ostream& m_stream;
    std::unique_ptr<SDRecordWriter> m_writer;
    std::string m_lastError;
    bool m_finished = false;
};
