// Read-error sentences of the text readers ("the x coordinate of atom 5 cannot be read because ..."), the
// column readers that report through them, and a few number conversions of the storage formats. Every
// report stores its sentence as the stored error with the code 'XEvt' and returns 1000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;
struct ModelFileRecord;

// The stored code of a file of the reader's format that holds no molecule itself, because it takes it from
// another file (a calculation input whose geometry is in its checkpoint): the reader's message says where it
// is and stands as it is, without the bad-format message before it.
inline constexpr ErrCode kErrMoleculeElsewhere = static_cast<ErrCode>(MakeFourCC("XMEl"));

ErrCode FormatReadError(std::string_view fieldNoun, std::string_view itemText, std::string_view reason,
                        const char* lineText, std::int32_t lineNumber);
ErrCode ReportAtomReadError(std::int32_t atomNumber, int fieldNounId, int reasonCode,
                            const char* lineText = nullptr, std::int32_t lineNumber = 0);
ErrCode ReportBondReadError(std::int32_t bondNumber, int fieldNounId, int reasonCode,
                            const char* lineText = nullptr, std::int32_t lineNumber = 0);
ErrCode ReportReadError(int itemNounId, int fieldNounId, int reasonCode, const char* lineText = nullptr);
ErrCode ReportColumnError(std::int32_t start, std::int32_t width, const char* lineText);

// Column readers over a zero-terminated line; a column past the line's end reads as blank.
ErrCode ReadColumnInt(const char* line, std::int32_t start, std::int32_t width, std::int32_t& value);
ErrCode ReadColumnDouble(const char* line, std::int32_t start, std::int32_t width, double& value);
ErrCode ReadColumnDigit(const char* line, std::int32_t column, std::uint8_t& value);

// One word of at most four characters: a symbol (at most two characters) with an optional signed charge.
ErrCode ReadSymbolAndCharge(const char*& cursor, const char* end, std::string& symbol, double* charge);
// One word of any length.
ErrCode ReadWordTokenToString(const char*& cursor, const char* end, int ignored, std::string& text);
// The serial number of a record atom; a tokenizer code is returned unchanged and nothing is stored.
int ReadSerialNumberToken(const char*& cursor, const char* end, std::int32_t atomIndex,
                          ModelFileRecord& record);
ErrCode CheckDuplicateSerialNumbers(const std::int32_t* serialNumbers, std::int32_t atomIndex,
                                    const char* lineText);

double WordToFraction(std::int32_t value);
ErrCode ReadLong4(std::int32_t (&values)[4], HVWStorageRecord& record);
ErrCode WriteLong4(const std::int32_t (&values)[4], HVWStorageRecord& record);
bool ParseDoubleText(std::string_view text, int ignored, double& value);
double TextToDouble(std::string_view text, int ignored);
