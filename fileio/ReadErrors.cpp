/*
 * Builds the sentences that say which item of a text file could not be read, and reads numbers,
 * symbols and serial numbers from bounded stretches of a line. The atom, bond and item reports
 * look up nouns and reasons by number and pass them to FormatReadError, which stores the finished
 * sentence as the current error; ReportColumnError composes its own. The column readers cut out
 * the column, tokenize inside it and set the caller's value only on success. The functions at the
 * end convert or transfer plain numbers.
 */
#include "fileio/ReadErrors.h"

#include <cstring>

#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"
#include "platform/TextLineReader.h"

namespace {

constexpr int kNouns = 512;
constexpr int kReasons = 513;

std::string S(int id) {
    return IndexedStringA(id, 0);
}

// Codes below 4 have no reason text, so the sentence ends without a cause; code 7 takes string 4
// of the list.
std::string Reason(int code) {
    return code >= 4 ? IndexedStringA(kReasons, code - 3) : std::string();
}

// The column as its own bounded text: the bytes of the line from `start`, at most `width`, stopping at the
// line's terminator.
std::string_view Column(const char* line, std::int32_t start, std::int32_t width) {
    const std::size_t length = std::strlen(line);
    // The line must not be null, as its length is measured first. With 34 characters, a column at
    // 30 of width 8 yields the last 4; one starting at 34 is empty.
    if (start < 0 || width <= 0 || static_cast<std::size_t>(start) >= length) return {};
    return std::string_view(line + start, std::min<std::size_t>(static_cast<std::size_t>(width),
                                                                length - static_cast<std::size_t>(start)));
}

} // namespace

ErrCode FormatReadError(std::string_view fieldNoun, std::string_view itemText, std::string_view reason,
                        const char* lineText, std::int32_t lineNumber) {
    std::string s = S(7360);
    s += fieldNoun;
    s += S(7361);
    s += itemText;
    s += S(7365);
    if (!reason.empty()) {
        // A reason may bring its own " because ", nine characters with both blanks; string 7320 is
        // put in before one that does not.
        if (reason.substr(0, 9) != " because ") s += S(7320);
        s += reason;
    }
    ReadPlace place{{}, lineNumber, std::nullopt};
    if (lineText) place.text = lineText;
    return SetErrorText(kErrCodeCustomMessage, ReadErrorText(s, place));
}

ErrCode ReportAtomReadError(std::int32_t atomNumber, int fieldNounId, int reasonCode, const char* lineText,
                            std::int32_t lineNumber) {
    return FormatReadError(IndexedStringA(kNouns, fieldNounId),
                           IndexedStringA(kNouns, 1) + " " + FormatIntPadded(atomNumber, 0),
                           Reason(reasonCode), lineText, lineNumber);
}

ErrCode ReportBondReadError(std::int32_t bondNumber, int fieldNounId, int reasonCode, const char* lineText,
                            std::int32_t lineNumber) {
    return FormatReadError(IndexedStringA(kNouns, fieldNounId),
                           IndexedStringA(kNouns, 2) + " " + FormatIntPadded(bondNumber, 0),
                           Reason(reasonCode), lineText, lineNumber);
}

ErrCode ReportReadError(int itemNounId, int fieldNounId, int reasonCode, const char* lineText) {
    return FormatReadError(IndexedStringA(kNouns, fieldNounId), IndexedStringA(kNouns, itemNounId),
                           Reason(reasonCode), lineText, 0);
}

ErrCode ReportColumnError(std::int32_t start, std::int32_t width, const char* lineText) {
    // Starts count from 0, the message from 1 with both ends included: start 30 and width 8 are
    // reported as 31 to 38.
    const std::string s =
        S(7368) + FormatIntPadded(start + 1, 0) + S(7369) + FormatIntPadded(start + width, 0);
    return SetErrorText(kErrCodeCustomMessage, ReadErrorText(s, {{}, 0, lineText ? lineText : ""}));
}

ErrCode ReadColumnInt(const char* line, std::int32_t start, std::int32_t width, std::int32_t& value) {
    const std::string_view column = Column(line, start, width);
    const char* cursor = column.data();
    std::int32_t v = 0;
    // The test for an empty column comes first, because its view has no text to point into. Ending
    // the token at the column's edge keeps out digits of a neighbour written without a blank
    // between.
    if (column.empty() || ReadIntToken(cursor, column.data() + column.size(), v) != 0)
        return ReportColumnError(start, width, line);
    value = v;
    return 0;
}

ErrCode ReadColumnDouble(const char* line, std::int32_t start, std::int32_t width, double& value) {
    const std::string_view column = Column(line, start, width);
    const char* cursor = column.data();
    double v = 0;
    if (column.empty() || ReadRealToken(cursor, column.data() + column.size(), v) != 0)
        return ReportColumnError(start, width, line);
    value = v;
    return 0;
}

ErrCode ReadColumnDigit(const char* line, std::int32_t column, std::uint8_t& value) {
    std::int32_t v = 0;
    const std::string_view text = Column(line, column, 1);
    const char* cursor = text.data();
    if (text.empty() || ReadIntToken(cursor, text.data() + text.size(), v) != 0)
        return ReportColumnError(column, 1, line);
    value = static_cast<std::uint8_t>(v & 0xFF);
    return 0;
}

ErrCode ReadSymbolAndCharge(const char*& cursor, const char* end, std::string& symbol, double* charge) {
    // Four characters are enough for "Fe+2"; the window is shorter when the text ends sooner.
    const char* windowEnd = (end - cursor > 4) ? cursor + 4 : end;
    std::string word;
    ReadWordToken(cursor, windowEnd, word);
    std::size_t length = word.size();
    if (charge) {
        *charge = 0;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char c = word[k];
            if (c != '+' && c != '-') continue;
            // The first sign ends the symbol, so "Cl-1" gives "Cl" and a charge of -1. A sign
            // without a readable number after it sets no charge.
            if (length == word.size()) length = k;
            const char* number = word.data() + k + 1;
            const char* numberEnd = word.data() + word.size();
            double q = 0;
            if (number < numberEnd && ReadRealToken(number, numberEnd, q) == 0) *charge = c == '-' ? -q : q;
            k = static_cast<std::size_t>(number - word.data());
        }
    }
    symbol = word.substr(0, std::min<std::size_t>(length, 2));
    return 0;
}

ErrCode ReadWordTokenToString(const char*& cursor, const char* end, int, std::string& text) {
    // Any length: the word goes straight into the text.
    ReadWordToken(cursor, end, text);
    return 0;
}

int ReadSerialNumberToken(const char*& cursor, const char* end, std::int32_t atomIndex,
                          ModelFileRecord& record) {
    std::int32_t value = 0;
    if (int code = ReadIntToken(cursor, end, value)) return code;
    // The number is already consumed here, so an atom outside the table is passed over with the
    // cursor still in step.
    if (atomIndex < 0 || static_cast<std::size_t>(atomIndex) >= record.serialNumbers.size()) return 0;
    record.serialNumbers[static_cast<std::size_t>(atomIndex)] = value;
    // When a serial number occurs twice, the entry points to the later atom.
    record.serialToIndex[value] = atomIndex;
    return 0;
}

ErrCode CheckDuplicateSerialNumbers(const std::int32_t* serialNumbers, std::int32_t atomIndex,
                                    const char* lineText) {
    ErrCode result = 0;
    // Compares with earlier atoms only, so this has to be called for each atom once its number is
    // in the array. Indexes count from 0, the report from 1.
    for (std::int32_t k = 0; k < atomIndex; ++k)
        if (serialNumbers[k] == serialNumbers[atomIndex])
            result = ReportAtomReadError(atomIndex + 1, 17, 7, lineText, 0);
    return result;
}

double WordToFraction(std::int32_t value) {
    // Maps 0 to 65535 onto 0 to 1, so 13107 becomes 0.2; the floating-point divisor avoids an
    // integer division.
    return value / 65535.0;
}

ErrCode ReadLong4(std::int32_t (&values)[4], HVWStorageRecord& record) {
    for (std::int32_t& v : values)
        if (ErrCode err = ReadLong(v, record)) return err;
    return 0;
}

ErrCode WriteLong4(const std::int32_t (&values)[4], HVWStorageRecord& record) {
    for (std::int32_t v : values)
        if (ErrCode err = WriteLong(v, record)) return err;
    return 0;
}

bool ParseDoubleText(std::string_view text, int, double& value) {
    // A leading number as the C library's "%lf" scan takes it: blanks skipped, then the longest number.
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' || text[k] == '\r'))
        ++k;
    const char* cursor = text.data() + k;
    const char* end = text.data() + text.size();
    double v = 0;
    bool negative = false;
    if (cursor < end && (*cursor == '+' || *cursor == '-')) {
        negative = *cursor == '-';
        ++cursor;
    }
    // An empty text or a lone sign fails here, and the caller's value stays as it was.
    if (cursor >= end || ReadRealToken(cursor, end, v) != 0) return false;
    value = negative ? -v : v;
    return true;
}

double TextToDouble(std::string_view text, int ignored) {
    // Unreadable text gives 0.0, just like a written zero; ParseDoubleText tells the two apart.
    double v = 0;
    return ParseDoubleText(text, ignored, v) ? v : 0.0;
}
