// Recognisers of the single tokens of a legacy recurrence rule. Each returns
// true and fills its outputs when the token has the form it reads.
#pragma once

#include <cstdint>
#include <string_view>

namespace recur {

// A number read as atoi reads it (leading white space, optional sign,
// digits, the rest ignored; no digits give 0), held to the 32-bit range.
int32_t ReadNumber(std::string_view text);

// Frequency code (prefix matched in kind order, case-sensitive) and the
// interval written after it.
bool ReadFrequency(std::string_view token, int32_t *kind, int32_t *interval);
// '#' and a number.
bool ReadDuration(std::string_view token, int32_t *duration);
// Eight digits (a date), or at least 15 and at most 23 characters, the ninth 'T'.
bool ReadEndDate(std::string_view token);
// "hhmm" or "hhmm?" of four digits with hour < 24 and minute < 60; "hhmm$" flags.
bool ReadTime(std::string_view token, int32_t *hour, int32_t *minute, uint8_t *flag);
// "SU" to "SA" (day 1 to 7), further characters ignored; a third '$' flags.
bool ReadWeekday(std::string_view token, int32_t *day, uint8_t *flag);
// "n+", "n-", with an optional third character ('$' flags); n is any
// character but '#' (a non-digit gives 0).
bool ReadOccurrence(std::string_view token, int32_t *ordinal, uint8_t *flag);
// "LD" (-1), or fewer than 5 characters starting with digits, "-" negates.
bool ReadDayNumber(std::string_view token, int32_t *value, uint8_t *flag);
// Leading digits (at most 4) of value 1 to 12.
bool ReadMonth(std::string_view token, int32_t *value, uint8_t *flag);
// Leading digits (at most 6) of value 1 to 366.
bool ReadYearDay(std::string_view token, int32_t *value, uint8_t *flag);

// Code of a weekday 1 (SU) to 7 (SA); nullptr outside that range.
const char *WeekdayCode(int32_t day);

}  // namespace recur
