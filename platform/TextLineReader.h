// Line-by-line reading of text from a storage record and small scanners that cut a line into tokens.
//
// Lines end at CR, LF or CR LF; a line of only blanks, or whose first other byte is "!", is blank or a
// comment. The scanners work on a byte range [cursor, end), never read past `end`, and return small result
// codes: 0 success, 5 the range ended before a token, 12 no number starts here, 13 no digit follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

constexpr std::size_t kTextLineBufferSize = 256; // a line of at most 255 bytes and its zero byte

constexpr int kScanOk = 0;
constexpr int kScanEndOfRange = 5;
constexpr int kScanNoNumber = 12;
constexpr int kScanNoDigit = 13;

// Reads the next line into `buffer`, zero-terminated, and points `lineEnd` at the zero. Longer lines are cut
// after 255 bytes and continue in the next call. A blank or comment line at the very end of the data gives
// ErrEndOfData, as does the end of the data itself.
ErrCode ReadTextLine(HVWStorageRecord& record, std::span<char, kTextLineBufferSize> buffer, char*& lineEnd);
// Forgets the process-wide line state (a CR that ended the last line); call before reading a new stream.
void ResetTextLineReader();

// A line reader with a line state of its own.
class LineReader {
public:
    explicit LineReader(HVWStorageRecord& record) : record_(&record) {}
    ErrCode ReadLine(std::span<char, kTextLineBufferSize> buffer, char*& lineEnd);
    void Reset() { afterCR_ = false; }

private:
    HVWStorageRecord* record_;
    bool afterCR_ = false;
};

bool IsBlankOrCommentLine(const char* start, const char* end);

// The next word, or quoted text with doubled quotes standing for one; `cursor` is left after it. Always 0.
int ReadWordToken(const char*& cursor, const char* end, std::string& token);
// The same into a caller's buffer of `size` bytes (at least 1): a longer token is cut to size - 1 bytes but
// consumed whole.
int ReadWordToken(const char*& cursor, const char* end, char* buffer, std::size_t size);
// An optional "-" and decimal digits. Values beyond the 32-bit range saturate to INT32_MIN / INT32_MAX.
int ReadIntToken(const char*& cursor, const char* end, std::int32_t& value);
// A decimal number with an optional exponent introduced by E, e, D or d.
int ReadDoubleToken(const char*& cursor, const char* end, double& value);
std::int16_t ReadRealToken(const char*& cursor, const char* end, double& value);
// x to the integer power n by repeated squaring; a negative n gives 1 / x^|n|.
double IntPower(double x, int n);
