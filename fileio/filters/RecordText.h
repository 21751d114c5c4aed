// The text side of the record-based filters: whole lines with their line numbers (pieces of the 255-byte
// line reader joined, so a long line is one line and costs what its bytes cost), the separator and blank
// tests the formats share, read errors that quote the line, and the writers' padded fields and CR LF lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/TextLineReader.h"

class HVWDocument;
class HVWFileInfo;
class HVWFilter;
class HVWStorageRecord;
struct ModelFileRecord;

class RecordTextLines {
public:
    explicit RecordTextLines(HVWStorageRecord& stream);

    // The next line into `line`: 0; ErrEndOfData at the end of the data, also for a blank or comment line
    // that is the last of the data; another stream error as it comes.
    ErrCode Next();
    // Next, passing over blank and comment lines.
    ErrCode NextNonBlank();
    // Only blanks and tabs, or "!" as the first other character.
    bool IsBlank() const;
    // Commas and tabs become blanks, in place, so columns keep their positions.
    void ReplaceSeparators();

    const char* Begin() const { return line.c_str(); }
    const char* End() const { return line.c_str() + line.size(); }
    // The line as read-error messages quote it: at most 120 characters, a longer line cut with "...".
    const char* Quoted();
    std::int32_t Number() const { return number_; }
    // Bytes of the data not yet read; -1 when the stream cannot tell.
    std::int64_t Remaining() const;
    HVWStorageRecord& Stream() const { return *stream_; }

    std::string line;

private:
    HVWStorageRecord* stream_;
    LineReader reader_;
    std::int32_t number_ = 0;
    std::string quoted_;
};

// True when a count read from the data can be real: at least `bytesEach` bytes (at least 1) of the data
// remain for each of `count` items (a stream that cannot tell passes). Counts are compared in 64 bits.
bool CountFitsData(const RecordTextLines& lines, std::int64_t count, std::int64_t bytesEach);

// The connections of the formats that list each bond on both atoms' lines: a pair (declaring atom, named
// partner) waits until the partner names the declaring atom back. Lookups cost a logarithm of the pairs
// waiting, so a file of many forward references stays linear in its size.
class PendingConnections {
public:
    // `line` is the line that names the pair, for the note of a partner that never comes.
    void Add(std::int32_t declaring, std::int32_t partner, std::int32_t line = 0);
    // Removes the latest pair (declaring, partner) added; false when none waits.
    bool Take(std::int32_t declaring, std::int32_t partner);
    bool Empty() const { return live_.empty(); }
    // The earliest pair still waiting and the line that named it (Empty must be false).
    std::pair<std::int32_t, std::int32_t> First() const { return live_.begin()->second.pair; }
    std::int32_t FirstLine() const { return live_.begin()->second.line; }
    // Takes out every pair still waiting whose partner no atom of the record has (a serial number missing
    // from `serialToIndex`), and leaves each out with a note naming its line.
    void LeaveOutMissingPartners(ModelFileRecord& record);

private:
    struct Waiting {
        std::pair<std::int32_t, std::int32_t> pair;
        std::int32_t line;
    };
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint64_t>> byPair_;
    std::map<std::uint64_t, Waiting> live_;
    std::uint64_t next_ = 0;
};

// The read error of the earliest connection still waiting at the end of the atoms (Empty must be false):
// "the bonded atom 2 of atom 1 cannot be read because the set of atoms bonded to that atom does not contain
// this atom", at the line that named it.
ErrCode ReportConnectionNotNamedBack(const PendingConnections& pending);
// ReportReadError ("the <field> of <item> cannot be read because <reason>") naming the line.
ErrCode ReportLineReadError(int itemNounId, int fieldNounId, int reasonCode, RecordTextLines& lines);
// The atom and bond read errors naming the line.
ErrCode ReportLineAtomError(std::int32_t atomNumber, int fieldNounId, int reasonCode, RecordTextLines& lines);
ErrCode ReportLineBondError(std::int32_t bondNumber, int fieldNounId, int reasonCode, RecordTextLines& lines);
// The same with a field and an item of the caller's words.
ErrCode ReportLineFieldError(const std::string& field, const std::string& item, int reasonCode,
                             RecordTextLines& lines);
// The data ended where the text of an atom or bond (or another item) was due: the reason " the file ends
// unexpectedly", at the line after the last one.
ErrCode ReportAtomAtEnd(std::int32_t atomNumber, RecordTextLines& lines);
ErrCode ReportBondAtEnd(std::int32_t bondNumber, RecordTextLines& lines);
ErrCode ReportItemAtEnd(int itemNounId, int fieldNounId, RecordTextLines& lines);

// The text of `width` columns from the 1-based column `first` of the line, shorter where the line ends.
std::string_view ColumnText(const std::string& line, std::size_t first, std::size_t width);

// A token within `width` columns from the 1-based column `first` of the line: an integer, a real (the
// number tokens' rules) or a word. The token reader's code (kScanEndOfRange for an empty field); a number
// followed by more than blanks in its field is no number.
int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, std::int32_t& value);
int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, double& value);
int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, std::string& value);

// Appends a bond (0-based record atoms) with its order code to the record's bond lists.
void AddRecordBond(ModelFileRecord& record, std::int32_t first, std::int32_t second, std::uint8_t order);
// Notes a bond between the atoms numbered `first` and `second` that the read leaves out because no atom of
// the file has the number `missing`: "line 12: the bond 3-9 is left out: no atom has number 9".
void NoteLeftOutBond(ModelFileRecord& record, std::int32_t line, std::int32_t first, std::int32_t second,
                     std::int32_t missing);
// A bond of the current line between the 1-based atoms `first` and `second` that names a number no atom
// of the file has (below 1, above `atoms`) is left out and noted with its line ("the bond 3-9 is left out:
// no atom has number 9"): true then, and the caller makes no bond.
bool LeaveOutBondToMissingAtom(ModelFileRecord& record, const RecordTextLines& lines, std::int32_t first,
                               std::int32_t second, std::int32_t atoms);

// The stored error of a model whose frame-0 positions the format's coordinate fields cannot hold: each
// coordinate is written in `width` characters with `decimals` decimals and needs one of them to stand apart
// from the field before it. The message names the first atom that does not fit; 0 when every atom fits.
ErrCode CheckWritablePositions(const ModelFileRecord& record, int width, int decimals);

// For the formats whose bonds are single, double or triple only: delocalised codes (4, 5) become an
// alternating form where one exists, and every code outside 1 to 3 left then is written single.
void KekuleBondOrdersForWriting(ModelFileRecord& record);

// The count line of the formats that begin with their atom count: the next line that is not blank or a
// comment, separators made blanks, its first integer the count (`cursor` left after it). A negative count
// counts as its size when `negatedCounts`. The read error of a count that does not read, is below 1 or is
// more than the data left can hold (a line an atom); the end of the data as it comes.
ErrCode ReadAtomCountLine(RecordTextLines& lines, std::int32_t& count, const char*& cursor,
                          bool negatedCounts = false);

// Gives the record `count` atoms: positions, symbols and charges (and, when asked, serial numbers and type
// texts) of zeros and empty texts, the translated columns zeroed, and no bonds.
void SizeRecordAtoms(ModelFileRecord& record, std::int32_t count, bool serialNumbers, bool typeTexts);

// Sizes the columns an atom-type table translation fills (program type numbers and the three bond counts)
// to the record's atom count, zeroed.
void SizeTranslatedColumns(ModelFileRecord& record);

// Commas and tabs of the text become blanks.
void ReplaceSeparatorsWithBlanks(std::string& text);
// The integer of a keyword written "NAME=n" (name in any case, blanks allowed around "=", n with an optional
// sign) at the line start or after a blank, tab or "$"; false, leaving `value`, when the line has none.
bool FindKeywordInteger(const std::string& line, std::string_view name, std::int32_t& value);
// Only blanks, tabs, CR and LF (or nothing) from `cursor` on.
bool IsBlankText(const char* cursor, const char* end);
// The text right-aligned in `width` characters (a longer text whole).
std::string PadLeft(std::string_view text, std::size_t width);
// The text right-aligned in `width` characters, always after at least one blank: a field of the formats read
// as blank-separated words, which a value as wide as its field must not join to the field before.
std::string SeparatedField(std::string_view text, std::size_t width);
// The text followed by blanks up to `width` characters (a longer text whole).
std::string PadRight(std::string_view text, std::size_t width);

// The structure's total charge: the sum of the record's charges, cut to a whole number (0 without them).
std::int32_t RecordTotalCharge(const ModelFileRecord& record);

// A title for a one-line title field: its line ends made blanks, so that it cannot break the layout.
std::string SingleLineTitle(std::string title);

// Writes the text and CR LF; 0 or the first write error.
ErrCode WriteRecordLine(HVWStorageRecord& stream, const std::string& text);

// The read error of a count that no data of this size can hold: "the number of <item> cannot be read
// because of insufficient memory", quoting the line.
ErrCode ReportCountTooLarge(int itemNounId, RecordTextLines& lines);

// The path of a support table of the "Vrt Items" folder; 0, or the folder search's error.
ErrCode SupportTablePath(std::u16string_view tableName, std::string& path);

// Shows what a read changed from what the file said ("3 bonds of the file "x" were read with a change:
// ...", the first ten named; "1 bond ..." for one) in a warning box, after a read that succeeded; nothing
// when there is nothing.
void ShowReadNotes(const std::string& items, const std::string& fileName,
                   const std::vector<std::string>& notes);

// Saves the document through the filter's record writer: written into memory with the file's name as the
// title and `table` as the atom-type table, then saved as a new file beside the target that takes its place
// when complete. 0, 1 when the file cannot be created, or the first write, fill or close error.
ErrCode SaveRecordDocumentToFile(HVWFilter& filter, HVWDocument& document, HVWFileInfo& file,
                                 HVWFileInfo& nameFile, std::u16string_view table);
