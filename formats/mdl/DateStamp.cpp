/*
 * Turns a count of file-time units, given or taken from the compat clock, into local calendar
 * fields, which are written only once the conversion has succeeded.
 */
#include "formats/mdl/DateStamp.h"

#include <ctime>

#include "compat/clock/Clock.h"

void GetCurrentDateStamp(DateStamp& stamp) {
    FileTimeToDateStamp(compat::clock::CurrentFileTime().Units(), stamp);
}

void FileTimeToDateStamp(std::uint64_t fileTime, DateStamp& stamp) {
    // The subtraction below is unsigned, so a time before the Unix epoch would wrap to a huge
    // value; the stamp is left untouched instead.
    if (fileTime < compat::clock::kFileTimeUnixEpoch) return;
    const std::time_t seconds = static_cast<std::time_t>((fileTime - compat::clock::kFileTimeUnixEpoch) /
                                                         compat::clock::kFileTimeUnitsPerSecond);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    stamp.year = static_cast<std::int16_t>(local.tm_year + 1900);
    stamp.month = static_cast<std::int16_t>(local.tm_mon + 1);
    stamp.day = static_cast<std::int16_t>(local.tm_mday);
    stamp.hour = static_cast<std::int16_t>(local.tm_hour);
    stamp.minute = static_cast<std::int16_t>(local.tm_min);
    stamp.second = static_cast<std::int16_t>(local.tm_sec);
    stamp.dayOfWeek = static_cast<std::int16_t>(local.tm_wday);
}

const char* MonthAbbreviation(const DateStamp& stamp) {
    static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return stamp.month >= 1 && stamp.month <= 12 ? kMonths[stamp.month - 1] : "???";
}
