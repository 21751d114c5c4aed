// SD files: a sequence of records, each a molfile, data items ("> <name>" then value lines up to an empty
// line) and a "$$$$" line. The scanner reads one item at a time and can pass once over the file to collect
// the data field names; the writer writes records.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "formats/mdl/MDLConnTab.h"

// What one field of an SD file holds: its type (0 unknown, 1 integer, 2 real, 3 text) and the longest
// value, in characters.
struct SDFieldInfo {
    std::int32_t type = 0;
    std::size_t maxLength = 0;
};

// A record whose molfile could not be read: its 1-based number, the file line and text of the fault and
// the reader's message.
struct SDRecordError {
    std::int32_t record = 0;
    std::int32_t lineNumber = 0;
    std::string lineText;
    std::string message;
};

class SDFileScanner {
public:
    // Kinds of items.
    enum Kind : int { kRecordEnd = 0, kMolfile = 1, kDataItem = 2, kUnrecognized = 3, kEnd = 4 };

    using ProgressCallback = bool (*)(SDFileScanner& scanner, void* user);

    SDFileScanner(std::istream& stream, bool labelCarbons);

    // The kind of the next item read.
    int Next();
    // One pass over the file collecting every data field; the stream and the state are restored. False
    // after three unrecognised items in a row, on any error, or when the callback says stop.
    bool CollectFieldNames(std::map<std::string, SDFieldInfo>& fields, ProgressCallback progress, void* user);

    // After a scan error (a molfile that failed, or a line that is no item): skips the lines up to and past
    // the next "$$$$" line, so that the next item read is the next record's molfile; false (at the end) when
    // the data ends first.
    bool SkipRecord();
    // The molfile of the current record (null after a record whose molfile failed).
    MDLMolFile* GetMolFile() const { return m_molfile.get(); }
    // Takes the current molfile over.
    std::unique_ptr<MDLMolFile> TakeMolFile() { return std::move(m_molfile); }
    const std::string& ItemName() const { return m_line; }
    const std::string& ItemValue() const { return m_value; }
    std::int32_t RecordCount() const { return m_records; }
    // Every record whose molfile failed, in file order.
    const std::vector<SDRecordError>& Errors() const { return m_errors; }
    // Progress: the fraction of the stream read, 0 to 1.
    double Progress();

private:
    int ReadMolfile();
    int ReadItem();
    void SkipMolfile();
    // Reads one line with every trailing CR and LF removed; false when nothing could be read.
    bool ReadRawLine(std::string& line);

    std::istream& m_stream;
    std::streampos m_start;
    std::streampos m_end;
    char m_lineEnd;
    bool m_crlfSeen = false;
    int m_state = kRecordEnd;
    std::int32_t m_records = 0;
    std::int32_t m_recordStarts = 0;
    std::int32_t m_lineNumber = 0; // lines of the file read so far
    bool m_labelCarbons;
    std::unique_ptr<MDLMolFile> m_molfile;
    std::string m_line;
    std::string m_value;
    std::vector<SDRecordError> m_errors;
};

class SDRecordWriter {
public:
    explicit SDRecordWriter(std::ostream& stream) : m_stream(stream) {}

    // Ends the previous record and writes the molfile text (which ends with its "M  END" line).
    void BeginRecord(const std::string& molfileText);
    // "> <name>" (with " (number)" when given) and the value, split at its line breaks and into pieces of
    // 200 characters; an empty line of the value is written as ".". Nothing for an empty name or value or
    // a name already written in this record.
    void WriteDataItems(const std::string& name, const std::string& value,
                        std::optional<std::int32_t> number = {});
    // "$$$$" when anything has been written.
    void EndRecord();

private:
    std::ostream& m_stream;
    int m_state = 0;
    std::set<std::string> m_names;
};
