// The local date and time written into file headers.
#pragma once

#include <cstdint>

struct DateStamp {
    std::int16_t year = 0;  // all four digits
    std::int16_t month = 0; // 1 to 12
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
    std::int16_t dayOfWeek = 0; // 0 = Sunday
};

// The current time (from the compat clock) in local calendar fields; the stamp is left as it was when the
// conversion fails.
void GetCurrentDateStamp(DateStamp& stamp);
// A file time (100-nanosecond units since 1601, UTC) in local calendar fields.
void FileTimeToDateStamp(std::uint64_t fileTime, DateStamp& stamp);
// "JAN" to "DEC"; "???" for a month outside 1 to 12.
const char* MonthAbbreviation(const DateStamp& stamp);
