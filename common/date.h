// Dates as OLE Automation values (days since 30 December 1899, the fraction
// the time of day), their ISO 8601 text forms, and local time <-> UTC on the
// process's time zone.
#pragma once

#include <cstdint>
#include <string>

// 1 January 4501, 00:00: stands for "no date".
constexpr double DATE_NONE = 949998.0;

enum class DATE_Status : uint8_t { Valid, Invalid };

struct DATE_Value {
    double date = DATE_NONE;
    DATE_Status status = DATE_Status::Valid;
};

// Windows SYSTEMTIME layout.
struct DATE_Parts {
    uint16_t year = 0, month = 0, day_of_week = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// Broken-down time from calendar fields, each cut to 16 bits; day of week
// and milliseconds 0.
DATE_Parts DATE_MakeParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Sets a value from broken-down time; Invalid unless the round trip gives
// the same year, month, day, hour, minute and second.
DATE_Value DATE_FromParts(const DATE_Parts &parts);
// Breaks a date down (day_of_week filled, milliseconds 0); false when the
// date is outside what can be broken down.
bool DATE_ToParts(double date, DATE_Parts *parts);
// The linear day number used for comparisons and differences.
double DATE_Linear(double date);

// Reads "20080315", "20080315T0930", "20080315T083000Z", "2008-03-15T...".
DATE_Value DATE_FromIso8601(const char *text);
// The same reading, with the result in UTC rather than local time: a text
// with a final Z is taken as it is, one without is local time converted
// to UTC. UTC has no repeated hour, so moments read this way compare in
// the order they happened. Unreadable text gives DATE_NONE, valid.
DATE_Value DATE_FromIso8601Utc(const char *text);
// Flag rows: (iso, !with_time) "%Y%m%d"; (iso, with_time, local)
// "%Y%m%dT%H%M%S"; (iso, with_time, !local) UTC with Z; !iso the
// "Sat, 15 Mar 2008 08:30:00 UT" form.
std::string DATE_ToText(double date, bool iso, bool with_time, bool local);

bool DATE_LocalToUtc(const DATE_Parts &local, DATE_Parts *utc);
bool DATE_UtcToLocal(const DATE_Parts &utc, DATE_Parts *local);
