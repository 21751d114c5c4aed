/*
 * Reads an SD file item by item and writes one record by record. SDFileScanner is driven by
 * m_state: after a record end Next reads a molfile, and otherwise it reads data items until "$$$$"
 * or the end of the stream. CollectFieldNames runs through the records ahead of reading, skips the
 * molfiles and puts the stream back. SDRecordWriter writes the counterpart: BeginRecord first,
 * then WriteDataItems, whose cutting of long lines and "." lines ReadItem undoes.
 */
#include "formats/mdl/SDFile.h"

#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/TextUtil.h"

namespace {
// Shared by reader and writer: a value line of exactly this length means "continued", so both
// sides must use the same number.
constexpr std::size_t kValuePiece = 200;

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void StripLineEnds(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}
} // namespace

SDFileScanner::SDFileScanner(std::istream& stream, bool labelCarbons)
    : m_stream(stream), m_labelCarbons(labelCarbons) {
    // Measures the stretch from the current position to the end for Progress, then goes back. The
    // clear comes before the seek because a stream in a failed state would not move.
    m_start = m_stream.tellg();
    m_stream.seekg(0, std::ios::end);
    m_end = m_stream.tellg();
    m_stream.clear();
    m_stream.seekg(m_start);
    m_lineEnd = PeekLineEnd(m_stream);
}

double SDFileScanner::Progress() {
    // Without a usable extent the progress stays at 0; a position that can no longer be told
    // counts as finished. From 0 to 200, position 50 gives 0.25.
    if (m_start == std::streampos(-1) || m_end == std::streampos(-1) || m_end <= m_start) return 0.0;
    std::streampos here = m_stream.tellg();
    if (here == std::streampos(-1)) return 1.0;
    return double(here - m_start) / double(m_end - m_start);
}

// Reads one item per call and returns its kind. Once the state is kEnd, further calls return kEnd
// without touching the stream.
int SDFileScanner::Next() {
    try {
        switch (m_state) {
        case kRecordEnd:
            return ReadMolfile();
        case kEnd:
            return kEnd;
        default:
            return ReadItem();
        }
    } catch (...) {
        // An exception at the end of the stream is taken as the end; others go on to the caller.
        if (m_stream.eof()) return m_state = kEnd;
        throw;
    }
}

bool SDFileScanner::ReadRawLine(std::string& line) {
    if (!m_stream.good()) {
        line.clear();
        return false;
    }
    ++m_lineNumber;
    if (ReadStreamLine(m_stream, line, m_lineEnd, m_crlfSeen)) m_crlfSeen = true;
    StripLineEnds(line);
    // A last line without a line end may set the fail state and still carry text, so only a failed
    // read with an empty line counts as nothing read. An empty line in the middle of the file
    // returns true.
    return !(m_stream.fail() && line.empty());
}

int SDFileScanner::ReadMolfile() {
    // Nothing left after the last record: the end, not a record that failed.
    if (!m_stream.good() || m_stream.rdbuf()->sgetc() == std::char_traits<char>::eof()) return m_state = kEnd;
    const std::streampos start = m_stream.tellg();
    const std::int32_t startLine = m_lineNumber;
    // Counts the attempts, while m_records below counts the molfiles that were read; errors carry
    // the attempt number.
    ++m_recordStarts;
    m_molfile = std::make_unique<MDLMolFile>(m_labelCarbons);
    TextLineReader reader(m_stream, m_lineEnd, m_crlfSeen);
    reader.lineNumber = m_lineNumber; // errors name the line of the file
    try {
        m_molfile->ReadText(reader);
    } catch (const std::exception& error) {
        const auto* text = dynamic_cast<const ffTextError*>(&error);
        m_errors.push_back({m_recordStarts, text ? text->GetLineNumber() : reader.lineNumber,
                            text ? text->GetLineText() : reader.line, error.what()});
        // Must be asked before the clear below, which wipes the end mark.
        const bool atEnd = m_stream.eof();
        m_molfile.reset();
        m_stream.clear();
        // Back to the first line of the failed molfile, with the line number to match, so that the
        // caller can skip or reread the record.
        m_stream.seekg(start);
        m_lineNumber = startLine;
        m_crlfSeen = reader.crlfSeen;
        // At the end of the stream the failure is still reported once, and the next call to Next
        // gives kEnd.
        m_state = atEnd ? kEnd : kUnrecognized;
        return kUnrecognized;
    }
    m_lineNumber = reader.lineNumber;
    m_crlfSeen = reader.crlfSeen;
    ++m_records;
    return m_state = kMolfile;
}

int SDFileScanner::ReadItem() {
    std::string line;
    bool read = false;
    // Blank lines before an item are skipped; at the end of the stream the loop stops with read
    // false.
    while ((read = ReadRawLine(line)) && line.empty()) {
    }
    m_value.clear();
    if (line.size() >= 4 && StartsWith(line, "$$$$")) {
        m_line.clear();
        return m_state = kRecordEnd;
    }
    if (read && !line.empty() && line[0] == '>') {
        const std::size_t open = line.find('<');
        // The name lies between the first '<' and the next '>', so ">  <MP> (3)" gives "MP". A
        // header without both brackets gives an empty name but its value is still read.
        const std::size_t close = open == std::string::npos ? open : line.find('>', open + 1);
        m_line = close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
        const std::string lineEnd = TextLineEnd::Get();
        bool first = true;
        std::size_t previousLength = 0;
        std::string valueLine;
        while (m_stream.good()) {
            if (!ReadRawLine(valueLine) || valueLine.empty()) break;
            // "." stands for an empty line of the value; a line of 200 characters continues on the next.
            if (valueLine == ".") valueLine.clear();
            // Lines of 200 and 50 characters join to a value of 250. With 200, "." and "abc", the
            // "." sets the previous length to 0, so a line end goes before "abc".
            if (!first && previousLength != kValuePiece) m_value += lineEnd;
            m_value += valueLine;
            previousLength = valueLine.size();
            first = false;
        }
        return m_state = kDataItem;
    }
    m_line.clear();
    // A line that is neither a separator nor a header has been consumed, so repeated calls move on
    // through the file.
    return m_state = m_stream.eof() || !read ? kEnd : kUnrecognized;
}

bool SDFileScanner::SkipRecord() {
    std::string line;
    while (ReadRawLine(line)) {
        // Tested before the end of the stream, so a final "$$$$" without a line end still counts
        // as a record end.
        if (line.size() >= 4 && StartsWith(line, "$$$$")) {
            m_state = kRecordEnd;
            return true;
        }
        if (m_stream.eof()) break;
    }
    m_state = kEnd;
    return false;
}

void SDFileScanner::SkipMolfile() {
    // To the "M  END" line; a record end or a data header met first (a molfile cut short) is put back.
    std::string line;
    for (;;) {
        // Only a line that may have to be put back needs its position (a stream's position is not cheap).
        const int first = m_stream.good() ? m_stream.rdbuf()->sgetc() : std::char_traits<char>::eof();
        const std::streampos before = first == '$' || first == '>' ? m_stream.tellg() : std::streampos(-1);
        if (!ReadRawLine(line)) break;
        if (line.size() > 5 && StartsWith(line, "M  END")) break;
        if (StartsWith(line, "$$$$") || StartsWith(line, ">")) {
            // Reading the line may have reached the end of the stream; the mark must go before the
            // seek, and the line number is taken back because the line will be read again.
            m_stream.clear();
            m_stream.seekg(before);
            --m_lineNumber;
            break;
        }
    }
    m_state = m_stream.eof() ? kEnd : kMolfile;
}

bool SDFileScanner::CollectFieldNames(std::map<std::string, SDFieldInfo>& fields, ProgressCallback progress,
                                      void* user) {
    const std::streampos start = m_stream.tellg();
    const std::int32_t startLine = m_lineNumber;
    const bool startCrlf = m_crlfSeen;
    // Assumes that the stream stands at the start of a record.
    m_state = kRecordEnd;
    bool result = true;
    int unrecognizedInRow = 0;
    try {
        while (m_state != kEnd) {
            if (m_state == kRecordEnd) {
                // The three header lines are free text and are read apart, so that a title
                // starting with ">" or "$$$$" does not end the molfile in SkipMolfile.
                std::string header;
                if (m_stream.good()) ReadRawLine(header);
                ReadRawLine(header);
                ReadRawLine(header);
                SkipMolfile();
                // A callback that returns false stops the scan, but the result stays true and the
                // fields found so far are kept.
                if (progress && !progress(*this, user)) break;
                continue;
            }
            if (m_state == kUnrecognized) {
                // Gives up after three unrecognized lines in a row; another kind of item in
                // between starts the count again.
                if (++unrecognizedInRow >= 3) {
                    result = false;
                    break;
                }
            } else {
                unrecognizedInRow = 0;
            }
            if (ReadItem() == kDataItem) {
                SDFieldInfo& info = fields[m_line];
                info.maxLength = std::max(info.maxLength, m_value.size());
                // The type only widens: 1 for integers, 2 for decimal numbers, 3 for text. "12"
                // then "1.5" gives 2, a later "12" leaves it at 2, and "abc" makes it 3 for good.
                if (info.type != 3) {
                    if (info.type != 2 && hv::TryParseInt(m_value, nullptr))
                        info.type = 1;
                    else
                        info.type = hv::TryParseDouble(m_value, nullptr) ? 2 : 3;
                }
            }
        }
    } catch (...) {
        result = false;
    }
    // The stream goes back where it was in every case, so that reading can start.
    m_stream.clear();
    m_stream.seekg(start);
    if (m_stream.fail()) result = false;
    m_stream.clear();
    m_lineNumber = startLine;
    m_crlfSeen = startCrlf;
    m_state = kRecordEnd;
    return result;
}

void SDRecordWriter::EndRecord() {
    // State 0 means that no record was begun, so the first BeginRecord writes no separator.
    if (m_state != 0) m_stream << "$$$$" << TextLineEnd::Get();
}

void SDRecordWriter::BeginRecord(const std::string& molfileText) {
    EndRecord();
    m_stream << molfileText;
    m_state = 1;
    // Names must be unique within one record, not across the file.
    m_names.clear();
}

void SDRecordWriter::WriteDataItems(const std::string& name, const std::string& value,
                                    std::optional<std::int32_t> number) {
    // The first value for a name wins and later ones are dropped. Empty values write no item.
    if (value.empty() || name.empty() || m_names.count(name)) return;
    const std::string lineEnd = TextLineEnd::Get();
    std::string out = ">  <" + name + ">";
    if (number) out += " (" + hv::IntToString(*number) + ")";
    out += lineEnd;
    // The value's own lines (CR LF, CR or LF end them), each cut into pieces of 200 characters.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            // CR LF is one line break; without the extra step it would add an empty line.
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(value[i]);
        }
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& text = lines[l];
        // A truly empty line would end the item for the reader.
        if (text.empty()) {
            out += "." + lineEnd;
            continue;
        }
        // A line of 450 characters gives pieces of 200, 200 and 50.
        for (std::size_t at = 0; at < text.size(); at += kValuePiece)
            out += text.substr(at, kValuePiece) + lineEnd;
        // A full last piece would join the next line; "." (an empty piece) keeps the line break.
        if (text.size() % kValuePiece == 0 && l + 1 < lines.size()) out += "." + lineEnd;
    }
    // The blank line ends the item; ReadItem stops reading the value there.
    out += lineEnd;
    m_stream << out;
    m_state = 2;
    m_names.insert(name);
}
