/*
 * Supplies the text-based filters with line reading, field parsing, error reports, record set-up
 * and output formatting. RecordTextLines holds the current line and its number; the parsing
 * helpers work on that line, and the report helpers quote it, so a problem has to be reported
 * before the next line is read. Parsers return 0 or a reason code, which the report helpers turn
 * into an ErrCode with text. Bonds that can be dropped without failing the read become notes in
 * the record, and ShowReadNotes can list such notes to the user.
 */
#include "fileio/filters/RecordText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>

#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/ReadErrors.h"
#include "model/containers/HVWDocument.h"
#include "model/records/ModelFileRecord.h"
#include "platform/Alerts.h"
#include "platform/FileIO.h"
#include "platform/IndexedStrings.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kSupportFolderString = 7395;
constexpr int kNumberNounItem = 4;
constexpr int kReadNounList = 512;
constexpr int kMemoryReason = 29;
constexpr int kFileEndsReason = 4;
constexpr int kTextNounItem = 3;

std::string ReadNoun(int id) {
    return IndexedStringA(kReadNounList, id);
}
// Codes from 4 up have a text, and code 4 is entry 1 of its list: reason 17 reads entry 14. Lower
// codes give an empty reason.
std::string ReadReason(int code) {
    return code >= 4 ? IndexedStringA(513, code - 3) : std::string();
}

} // namespace

// The stream is kept by pointer, so it must outlive this object.
RecordTextLines::RecordTextLines(HVWStorageRecord& stream) : stream_(&stream), reader_(stream) {}

// Reads one line of any length by joining buffer-sized pieces. The number goes up once per joined
// line and not at all on an error, so after a failed read it is still that of the last complete
// line.
ErrCode RecordTextLines::Next() {
    std::array<char, kTextLineBufferSize> buffer{};
    char* end = nullptr;
    line.clear();
    for (bool first = true;; first = false) {
        if (ErrCode err = reader_.ReadLine(buffer, end)) {
            // The end of the data after a full piece ends the joined line.
            if (!first && IsErrEndOfData(err)) break;
            return err;
        }
        const auto length = static_cast<std::size_t>(end - buffer.data());
        line.append(buffer.data(), length);
        // A piece shorter than the buffer's room ends the line. A full piece may have more text
        // behind it, so another read follows.
        if (length < kTextLineBufferSize - 1) break;
    }
    ++number_;
    return 0;
}

// When nothing but blank or comment lines is left, the result is the end-of-data error from Next.
// Skipped lines still count in the line number.
ErrCode RecordTextLines::NextNonBlank() {
    for (;;) {
        if (ErrCode err = Next()) return err;
        if (!IsBlank()) return 0;
    }
}

bool RecordTextLines::IsBlank() const {
    return IsBlankOrCommentLine(Begin(), End());
}

void RecordTextLines::ReplaceSeparators() {
    ReplaceSeparatorsWithBlanks(line);
}

// The pointer leads into the current line or into the stored shortened copy, so it is good only
// until the line changes or Quoted is called again.
const char* RecordTextLines::Quoted() {
    if (line.size() <= kQuotedLineLength) return line.c_str();
    quoted_ = QuotedLineText(line);
    return quoted_.c_str();
}

// Gives -1 when the stream can't tell how much is left; CountFitsData takes that as no objection.
std::int64_t RecordTextLines::Remaining() const {
    std::int64_t count = 0;
    return stream_->GetRemaining(count) == 0 ? count : -1;
}

// Checks a count read from a file against the bytes left, before memory is sized by it. With 100
// bytes left and 30 per item, 3 items fit and 4 do not. Dividing, rather than multiplying the
// count, avoids overflow.
bool CountFitsData(const RecordTextLines& lines, std::int64_t count, std::int64_t bytesEach) {
    if (count <= 0) return true;
    const std::int64_t remaining = lines.Remaining();
    if (remaining < 0) return true;
    const std::int64_t each = bytesEach < 1 ? 1 : bytesEach;
    return count <= remaining / each;
}

// Each connection gets its own sequence number, stored both under its pair and in live_. The same
// pair added twice therefore waits twice, and both stores must be changed together.
void PendingConnections::Add(std::int32_t declaring, std::int32_t partner, std::int32_t line) {
    const std::uint64_t sequence = next_++;
    byPair_[{declaring, partner}].push_back(sequence);
    live_.emplace(sequence, Waiting{{declaring, partner}, line});
}

// Drops each waiting connection whose partner is not in serialToIndex and leaves a note for it. It
// must run after all atoms are entered there, or partners still to come would count as missing.
void PendingConnections::LeaveOutMissingPartners(ModelFileRecord& record) {
    for (auto it = live_.begin(); it != live_.end();) {
        const auto [declaring, partner] = it->second.pair;
        if (record.serialToIndex.count(partner)) {
            ++it;
            continue;
        }
        NoteLeftOutBond(record, it->second.line, declaring, partner, partner);
        // The sequence number is looked up by value, as it can stand anywhere in the pair's list.
        // This has to happen before the live_ entry is erased, because it supplies both the pair
        // and the number.
        auto& sequences = byPair_[it->second.pair];
        sequences.erase(std::find(sequences.begin(), sequences.end(), it->first));
        if (sequences.empty()) byPair_.erase(it->second.pair);
        it = live_.erase(it);
    }
}

// Settles the newest waiting connection of exactly this ordered pair: Take(5, 3) does not find
// what Add(3, 5) stored.
bool PendingConnections::Take(std::int32_t declaring, std::int32_t partner) {
    auto it = byPair_.find({declaring, partner});
    if (it == byPair_.end()) return false;
    live_.erase(it->second.back());
    it->second.pop_back();
    // Empty lists are removed, so a pair that is found has at least one entry and back() above is
    // valid.
    if (it->second.empty()) byPair_.erase(it);
    return true;
}

// Needs at least one waiting connection. No line text is quoted, because only the line number was
// kept with it.
ErrCode ReportConnectionNotNamedBack(const PendingConnections& pending) {
    constexpr int kBondedAtomNoun = 28, kAtomNoun = 1, kNotBondedBackReason = 17;
    const auto [declaring, partner] = pending.First();
    return FormatReadError(ReadNoun(kBondedAtomNoun) + " " + std::to_string(partner),
                           ReadNoun(kAtomNoun) + " " + std::to_string(declaring),
                           ReadReason(kNotBondedBackReason), nullptr, pending.FirstLine());
}

// The parameters name the item first and then the field, while FormatReadError takes the field
// first.
ErrCode ReportLineReadError(int itemNounId, int fieldNounId, int reasonCode, RecordTextLines& lines) {
    return FormatReadError(ReadNoun(fieldNounId), ReadNoun(itemNounId), ReadReason(reasonCode),
                           lines.Quoted(), lines.Number());
}

ErrCode ReportLineFieldError(const std::string& field, const std::string& item, int reasonCode,
                             RecordTextLines& lines) {
    return FormatReadError(field, item, ReadReason(reasonCode), lines.Quoted(), lines.Number());
}

ErrCode ReportLineAtomError(std::int32_t atomNumber, int fieldNounId, int reasonCode,
                            RecordTextLines& lines) {
    return ReportAtomReadError(atomNumber, fieldNounId, reasonCode, lines.Quoted(), lines.Number());
}

ErrCode ReportLineBondError(std::int32_t bondNumber, int fieldNounId, int reasonCode,
                            RecordTextLines& lines) {
    return ReportBondReadError(bondNumber, fieldNounId, reasonCode, lines.Quoted(), lines.Number());
}

// The failed read did not raise the line number, so the place where text was expected is one
// further: after 12 lines read, the report says 13. There is no line to quote.
ErrCode ReportAtomAtEnd(std::int32_t atomNumber, RecordTextLines& lines) {
    return ReportAtomReadError(atomNumber, kTextNounItem, kFileEndsReason, nullptr, lines.Number() + 1);
}

ErrCode ReportBondAtEnd(std::int32_t bondNumber, RecordTextLines& lines) {
    return ReportBondReadError(bondNumber, kTextNounItem, kFileEndsReason, nullptr, lines.Number() + 1);
}

ErrCode ReportItemAtEnd(int itemNounId, int fieldNounId, RecordTextLines& lines) {
    return FormatReadError(ReadNoun(fieldNounId), ReadNoun(itemNounId), ReadReason(kFileEndsReason), nullptr,
                           lines.Number() + 1);
}

// Columns count from 1, and a field running past the end is cut short: in "ABCDEF", column 3 with
// width 2 gives "CD" and column 5 with width 4 gives "EF". A start outside the line gives an empty
// view. The view points into the line and is lost when that changes.
std::string_view ColumnText(const std::string& line, std::size_t first, std::size_t width) {
    if (first < 1 || first > line.size()) return {};
    return std::string_view(line).substr(first - 1, width);
}

// Returns 0 or a scan code. The value may already be set when the check for trailing text fails,
// so use it only after 0.
int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, std::int32_t& value) {
    const std::string_view field = ColumnText(line, first, width);
    const char* cursor = field.data();
    if (int code = ReadIntToken(cursor, field.data() + field.size(), value)) return code;
    // A field holds one number: "1x0" is no number, not 1.
    return IsBlankText(cursor, field.data() + field.size()) ? 0 : kScanNoDigit;
}

int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, double& value) {
    const std::string_view field = ColumnText(line, first, width);
    const char* cursor = field.data();
    if (int code = ReadRealToken(cursor, field.data() + field.size(), value)) return code;
    return IsBlankText(cursor, field.data() + field.size()) ? 0 : kScanNoNumber;
}

// Unlike the number forms, this takes the first word of the field and does not look at what
// follows it.
int ReadColumnToken(const std::string& line, std::size_t first, std::size_t width, std::string& value) {
    const std::string_view field = ColumnText(line, first, width);
    const char* cursor = field.data();
    return ReadWordToken(cursor, field.data() + field.size(), value);
}

// Keeps the three bond columns and bondCount in step. The atoms are stored as given, so any range
// check belongs before the call.
void AddRecordBond(ModelFileRecord& record, std::int32_t first, std::int32_t second, std::uint8_t order) {
    record.bondAtoms1.push_back(first);
    record.bondAtoms2.push_back(second);
    record.bondOrders.push_back(order);
    ++record.bondCount;
}

bool LeaveOutBondToMissingAtom(ModelFileRecord& record, const RecordTextLines& lines, std::int32_t first,
                               std::int32_t second, std::int32_t atoms) {
    // Atom numbers here count from 1: with 5 atoms, 0 and 6 are both missing. When both ends are
    // missing, the note names the first.
    const auto missing = [&](std::int32_t n) { return n < 1 || n > atoms; };
    if (!missing(first) && !missing(second)) return false;
    NoteLeftOutBond(record, lines.Number(), first, second, missing(first) ? first : second);
    return true;
}

void NoteLeftOutBond(ModelFileRecord& record, std::int32_t line, std::int32_t first, std::int32_t second,
                     std::int32_t missing) {
    record.notes.push_back(
        ReadNote(line, LeftOutBondText("bond " + std::to_string(first) + "-" + std::to_string(second),
                                       "number", std::to_string(missing))));
}

ErrCode CheckWritablePositions(const ModelFileRecord& record, int width, int decimals) {
    for (std::int32_t i = 0; i < record.atomCount && static_cast<std::size_t>(i) < record.positions.size();
         ++i) {
        const Point3D& p = record.positions[static_cast<std::size_t>(i)];
        // The extra character keeps a blank between neighbouring fields: at width 10 a number of 9
        // characters passes and one of 10 is refused. Infinite values and NaN are refused too, as
        // they have no usable digits.
        for (double v : {p.x, p.y, p.z})
            if (!std::isfinite(v) || FormatFixed(v, decimals).size() + 1 > static_cast<std::size_t>(width))
                return SetErrorText(kErrCodeCustomMessage,
                                    "this model can not be saved in this format because atom " +
                                        std::to_string(i + 1) + " lies too far from the origin for its " +
                                        std::to_string(width) + "-character coordinate fields");
    }
    return 0;
}

void KekuleBondOrdersForWriting(ModelFileRecord& record) {
    record.KekulizeBonds();
    // Codes still outside 1 to 3 after the conversion, such as 0 or 4, are written as single
    // bonds.
    for (std::uint8_t& code : record.bondOrders)
        if (code < 1 || code > 3) code = 1;
}

// On success the cursor stands behind the count, so the caller can read further fields of the same
// line. It points into that line and must not be used after the next one is read.
ErrCode ReadAtomCountLine(RecordTextLines& lines, std::int32_t& count, const char*& cursor,
                          bool negatedCounts) {
    constexpr int kAtomsNoun = 6, kBelowOne = 8;
    if (ErrCode err = lines.NextNonBlank()) return err;
    lines.ReplaceSeparators();
    cursor = lines.Begin();
    if (int code = ReadIntToken(cursor, lines.End(), count))
        return ReportLineReadError(kAtomsNoun, kNumberNounItem, code, lines);
    // With negatedCounts, -12 means 12 atoms. The smallest integer has no positive counterpart, so
    // it is left negative and refused by the next check.
    if (negatedCounts && count < 0 && count > INT32_MIN) count = -count;
    if (count < 1) return ReportLineReadError(kAtomsNoun, kNumberNounItem, kBelowOne, lines);
    // Every atom needs at least one byte of data, so a larger count is refused before any column
    // is sized by it.
    if (!CountFitsData(lines, count, 1)) return ReportCountTooLarge(kAtomsNoun, lines);
    return 0;
}

// Clears what the record held, so that atoms can be filled in by index and bonds appended with
// AddRecordBond. The serial number and type text columns are left untouched unless asked for.
void SizeRecordAtoms(ModelFileRecord& record, std::int32_t count, bool serialNumbers, bool typeTexts) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    record.atomCount = count;
    record.positions.assign(n, Point3D());
    record.symbols.assign(n, std::string());
    record.charges.assign(n, 0);
    if (serialNumbers) record.serialNumbers.assign(n, 0);
    if (typeTexts) record.typeTexts.assign(n, std::string());
    // Takes its length from atomCount, which must therefore be set first.
    SizeTranslatedColumns(record);
    record.bondCount = 0;
    record.bondAtoms1.clear();
    record.bondAtoms2.clear();
    record.bondOrders.clear();
}

void SizeTranslatedColumns(ModelFileRecord& record) {
    const auto n = static_cast<std::size_t>(std::max(record.atomCount, 0));
    record.geometries.assign(n, 0);
    record.doubleCounts.assign(n, 0);
    record.tripleCounts.assign(n, 0);
    record.delocalizedCounts.assign(n, 0);
}

// Replaces one character by one, so column positions and the text's length stay the same.
void ReplaceSeparatorsWithBlanks(std::string& text) {
    for (char& c : text)
        if (c == ',' || c == '\t') c = ' ';
}

bool IsBlankText(const char* cursor, const char* end) {
    for (; cursor < end; ++cursor)
        if (*cursor != ' ' && *cursor != '\t' && *cursor != '\r' && *cursor != '\n') return false;
    return true;
}

// Finds "name = number" in any letter case and returns the first match with a readable number;
// otherwise value is unchanged. In "$charge = +2" the name CHARGE gives 2.
bool FindKeywordInteger(const std::string& line, std::string_view name, std::int32_t& value) {
    auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    for (std::size_t at = 0; at + name.size() <= line.size(); ++at) {
        // The name must begin the line or follow a blank, a tab or "$", so the tail of a longer
        // word does not match.
        if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t' && line[at - 1] != '$') continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = upper(line[at + k]) == upper(name[k]);
        if (!same) continue;
        const char* cursor = line.data() + at + name.size();
        const char* end = line.data() + line.size();
        while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
            ++cursor;
        // Only blanks or tabs may stand between the name and "=", which also rules out longer
        // words that merely begin with the name.
        if (cursor >= end || *cursor != '=') continue;
        ++cursor;
        while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
            ++cursor;
        if (cursor < end && *cursor == '+') ++cursor;
        std::int32_t v = 0;
        // The blank test refuses a number set apart from its plus sign, as in "+ 2".
        if (cursor < end && *cursor != ' ' && ReadIntToken(cursor, end, v) == 0) {
            value = v;
            return true;
        }
    }
    return false;
}

// Text wider than the field is returned whole, not cut.
std::string PadLeft(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

// Always puts at least one blank in front, even if the column then grows: at width 5, "123"
// becomes "  123" and "12345" becomes " 12345".
std::string SeparatedField(std::string_view text, std::size_t width) {
    return text.size() < width ? PadLeft(text, width) : " " + std::string(text);
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// Adds the charges first and then cuts the sum toward zero, so two atoms of 0.5 give 1 and a sum
// of -1.7 gives -1. The limit keeps the conversion to an integer in range; sums beyond it, or not
// finite, give 0.
std::int32_t RecordTotalCharge(const ModelFileRecord& record) {
    double sum = 0;
    for (double q : record.charges)
        sum += q;
    return std::isfinite(sum) && std::abs(sum) < 1e6 ? static_cast<std::int32_t>(std::trunc(sum)) : 0;
}

// A line break inside the title would push every following line of a line-based format out of
// place.
std::string SingleLineTitle(std::string title) {
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    return title;
}

ErrCode WriteRecordLine(HVWStorageRecord& stream, const std::string& text) {
    return WriteStringBytes(stream, text + "\r\n");
}

ErrCode ReportCountTooLarge(int itemNounId, RecordTextLines& lines) {
    return FormatReadError(ReadNoun(kNumberNounItem), ReadNoun(itemNounId), ReadReason(kMemoryReason),
                           lines.Quoted(), lines.Number());
}

// The path is set only on success.
ErrCode SupportTablePath(std::u16string_view tableName, std::string& path) {
    HVWFileInfo folder;
    if (ErrCode err = folder.FindSupportFile(kSupportFolderString, 0, false)) return err;
    folder.SetFileName(tableName);
    path = compat::text::Narrow(folder.GetFullPath());
    return 0;
}

// Builds the whole output in memory and touches the file only once that has worked, so a failed
// write leaves an existing file as it was. The name passed to the filter comes from nameFile,
// while the bytes go to file.
ErrCode SaveRecordDocumentToFile(HVWFilter& filter, HVWDocument& document, HVWFileInfo& file,
                                 HVWFileInfo& nameFile, std::u16string_view table) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    HVWMemIO io;
    io.BeginWrite();
    if (ErrCode err = filter.WriteModel(*model, *io.GetStorage(), nameFile.GetFileName(), table)) return err;
    return SaveBytesToFile(file, io.buffer);
}

// Shows nothing when there are no notes. At most ten are spelled out: with 12 notes the message
// ends in "; and 2 more".
void ShowReadNotes(const std::string& items, const std::string& fileName,
                   const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    constexpr std::size_t kNamed = 10;
    // One item is named in the singular: "bonds" becomes "bond".
    const std::string noun = notes.size() == 1 && items.size() > 1 && items.back() == 's'
                                 ? items.substr(0, items.size() - 1)
                                 : items;
    std::string text = std::to_string(notes.size()) + " " + noun + " of the file";
    if (!fileName.empty()) text += " \"" + fileName + "\"";
    text += notes.size() == 1 ? " was read with a change: " : " were read with a change: ";
    for (std::size_t k = 0; k < notes.size() && k < kNamed; ++k)
        text += (k ? "; " : "") + notes[k];
    if (notes.size() > kNamed) text += "; and " + std::to_string(notes.size() - kNamed) + " more";
    ShowErrorMessage(compat::text::Widen(text), compat::ui::MB_ICONEXCLAMATION);
}
