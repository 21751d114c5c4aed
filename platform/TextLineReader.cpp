/*
 * Splits text from a storage record into lines and lines into tokens. A caller fetches a line
 * through ReadTextLine or a LineReader, may test it with IsBlankOrCommentLine, then hands a cursor
 * and the line end to the token scanners, which move the cursor past what they read. Both readers
 * run the same byte-wise routine and differ in where the pending-CR flag lives: one for the
 * process, or one per LineReader.
 */
#include "platform/TextLineReader.h"

#include <cstdint>

#include "platform/DecimalSeparator.h"
#include "platform/StorageRecord.h"

namespace {

bool gAfterCR = false;

constexpr std::size_t kMaxLineBytes = kTextLineBufferSize - 1;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipBlanks(const char*& cursor, const char* end) {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
}

ErrCode ReadLine(HVWStorageRecord& record, bool& afterCR, std::span<char, kTextLineBufferSize> buffer,
                 char*& lineEnd) {
    std::size_t stored = 0;
    ErrCode result = 0;
    // A CR ends the line at once, without a look at the next byte. For "A", CR, LF, "B" the first
    // call gives "A" and the second drops the LF and gives "B". An LF with no CR before it ends a
    // line even when nothing is stored, so two in a row give an empty line.
    while (stored < kMaxLineBytes) {
        unsigned char c = 0;
        ErrCode err = ReadRaw(record, &c, 1);
        if (err) {
            // When data runs out after some bytes, those bytes are still a line; the next call
            // stores nothing and reports the end.
            if (!(IsErrEndOfData(err) && stored > 0)) result = err;
            break;
        }
        if (c == '\r') {
            afterCR = true;
            break;
        }
        if (c == '\n') {
            if (stored == 0 && afterCR) { // the LF of a CR LF pair
                afterCR = false;
                continue;
            }
            afterCR = false;
            break;
        }
        afterCR = false;
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    lineEnd = buffer.data() + stored;
    if (result) return result;
    if (IsBlankOrCommentLine(buffer.data(), lineEnd)) {
        // A failing GetRemaining counts as the end of the data too.
        std::int64_t remaining = 0;
        if (record.GetRemaining(remaining) != 0 || remaining == 0) return ErrEndOfData();
    }
    return 0;
}

// Copies the next word or quoted text to `sink(c)`.
template <typename Sink> void ScanWord(const char*& cursor, const char* end, Sink sink) {
    SkipBlanks(cursor, end);
    if (cursor < end && *cursor == '"') {
        ++cursor;
        while (cursor < end) {
            if (*cursor == '"') {
                // A doubled quote is tested before the closing one, so "a""b" gives a"b.
                if (cursor + 1 < end && cursor[1] == '"') {
                    sink('"');
                    cursor += 2;
                    continue;
                }
                ++cursor;
                break;
            }
            sink(*cursor++);
        }
        return;
    }
    // The byte that stops a bare word is not consumed. SkipBlanks passes only spaces and tabs, so
    // at a CR or the byte 3 the next call yields an empty token.
    while (cursor < end && *cursor != ' ' && *cursor != '\t' && *cursor != '\r' && *cursor != '\x03')
        sink(*cursor++);
}

} // namespace

ErrCode ReadTextLine(HVWStorageRecord& record, std::span<char, kTextLineBufferSize> buffer, char*& lineEnd) {
    return ReadLine(record, gAfterCR, buffer, lineEnd);
}

void ResetTextLineReader() {
    gAfterCR = false;
}

ErrCode LineReader::ReadLine(std::span<char, kTextLineBufferSize> buffer, char*& lineEnd) {
    return ::ReadLine(*record_, afterCR_, buffer, lineEnd);
}

bool IsBlankOrCommentLine(const char* start, const char* end) {
    SkipBlanks(start, end);
    return start >= end || *start == '!';
}

int ReadWordToken(const char*& cursor, const char* end, std::string& token) {
    token.clear();
    ScanWord(cursor, end, [&](char c) { token += c; });
    return kScanOk;
}

int ReadWordToken(const char*& cursor, const char* end, char* buffer, std::size_t size) {
    std::size_t n = 0;
    ScanWord(cursor, end, [&](char c) {
        // One byte stays free for the zero: with size 4, "benzene" is stored as "ben" while the
        // cursor passes the whole word.
        if (n + 1 < size) buffer[n++] = c;
    });
    if (size > 0) buffer[n] = '\0';
    return kScanOk;
}

int ReadIntToken(const char*& cursor, const char* end, std::int32_t& value) {
    SkipBlanks(cursor, end);
    value = 0;
    if (cursor >= end) return kScanEndOfRange;
    bool negative = false;
    if (*cursor == '-') {
        negative = true;
        ++cursor;
    }
    if (cursor >= end || !IsDigit(*cursor)) return kScanNoDigit;
    // The negative limit is one larger, so -2147483648 is read exactly.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t acc = 0;
    while (cursor < end && IsDigit(*cursor)) {
        acc = acc * 10 + (*cursor++ - '0');
        // Clamping after each digit keeps acc far below the 64-bit range however many digits
        // follow.
        if (acc > limit) acc = limit;
    }
    value = static_cast<std::int32_t>(negative ? -acc : acc);
    return kScanOk;
}

int ReadDoubleToken(const char*& cursor, const char* end, double& value) {
    SkipBlanks(cursor, end);
    value = 0;
    if (cursor >= end) return kScanEndOfRange;
    bool negative = false;
    if (*cursor == '-') {
        negative = true;
        ++cursor;
        if (cursor >= end) return kScanEndOfRange;
    }
    const char separator = GetDecimalSeparator();
    auto isPoint = [separator](char c) { return c == '.' || (separator != 0 && c == separator); };
    if (!IsDigit(*cursor) && !isPoint(*cursor)) return kScanNoNumber;
    double v = 0;
    while (cursor < end && IsDigit(*cursor))
        v = v * 10 + (*cursor++ - '0');
    if (cursor < end && isPoint(*cursor)) {
        ++cursor;
        double divisor = 10;
        while (cursor < end && IsDigit(*cursor)) {
            // "12.34" is built as 12 + 3/10 + 4/100.
            v += (*cursor++ - '0') / divisor;
            divisor *= 10;
        }
    }
    if (cursor < end && (*cursor == 'E' || *cursor == 'e' || *cursor == 'D' || *cursor == 'd')) {
        ++cursor;
        // ReadIntToken accepts "-" but not "+", so the plus is passed here; "1.5D+3" gives 1500.
        if (cursor < end && *cursor == '+') ++cursor;
        std::int32_t exponent = 0;
        // An exponent letter without digits fails the whole number, and value stays 0.
        if (int r = ReadIntToken(cursor, end, exponent)) return r;
        v *= IntPower(10, exponent);
    }
    value = negative ? -v : v;
    return kScanOk;
}

std::int16_t ReadRealToken(const char*& cursor, const char* end, double& value) {
    return static_cast<std::int16_t>(ReadDoubleToken(cursor, end, value));
}

double IntPower(double x, int n) {
    // Widening before the negation lets the smallest int be negated without overflow.
    std::uint64_t m =
        n < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)) : static_cast<std::uint64_t>(n);
    double result = 1;
    double base = x;
    while (m) {
        // For 10^5 the bits of 5 are 101, so result takes 10 and then 10^4.
        if (m & 1) result *= base;
        base *= base;
        m >>= 1;
    }
    return n < 0 ? 1 / result : result;
}
