// ISO 8601 basic-form text to and from OLE dates.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/date.h"
#include "common/trace.h"

namespace {

// Indexed by day_of_week, where 0 is Sunday. Day and month names are fixed English text and do not
// follow the locale.
constexpr const char *kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *kInvalid = "Invalid DateTime";

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
    // The longest form in use, "Sat, 15 Mar 2008 08:30:00 UT", takes 28 characters; vsnprintf
    // would cut anything that did not fit.
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The utc flag only adds the Z; the caller must already have converted the fields.
std::string FormatIso(const DATE_Parts &p, bool with_time, bool utc) {
    if (!with_time) return Format("%04u%02u%02u", p.year, p.month, p.day);
    return Format("%04u%02u%02uT%02u%02u%02u%s", p.year, p.month, p.day, p.hour, p.minute, p.second, utc ? "Z" : "");
}

}  // namespace

namespace {

// The fields of an ISO 8601 text as DATE_FromIso8601 reads them, and
// whether its zone character is Z. False (with the trace line) for a text
// that is not read; empty text is not read either, without trace.
bool ReadIso8601(const char *text, DATE_Parts *parts, bool *utc) {
    if (!text || !*text) return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = '\0', zone = '\0';
    // The length is tested first so that text[4] lies within the text.
    const bool extended = std::strlen(text) >= 10 && text[4] == '-';
    const char *pattern = extended ? "%4d-%2d-%2d%c%2d%2d%2d%c" : "%4d%2d%2d%c%2d%2d%2d%c";
    const int n = std::sscanf(text, pattern, &year, &month, &day, &separator, &hour, &minute, &second, &zone);
    // The count of fields read tells the forms apart: "20080315" gives 3, "20080315T0930" gives 6
    // and leaves the seconds 0, "20080315T083000Z" gives 8. Anything after the date needs the T,
    // and an eighth field must be Z.
    const bool accepted = n >= 3 && (n == 3 || separator == 'T') && (n != 8 || zone == 'Z');
    if (!accepted) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  Error in date '%s' - cannot convert from 8601", text);
        return false;
    }
    *parts = DATE_MakeParts(year, month, day, hour, minute, second);
    *utc = zone == 'Z';
    return true;
}

}  // namespace

// Text that cannot be read gives DATE_NONE with status Valid, the same as empty text. Invalid is
// kept for text that was read but is no real moment: "20080230" is carried to 1 March, fails the
// round trip in DATE_FromParts and comes back Invalid with the carried date.
DATE_Value DATE_FromIso8601(const char *text) {
    DATE_Value result;  // DATE_NONE, valid
    DATE_Parts parts;
    bool utc = false;
    if (!ReadIso8601(text, &parts, &utc)) return result;
    if (utc) {
        DATE_Parts local;
        if (!DATE_UtcToLocal(parts, &local)) {
            result.status = DATE_Status::Invalid;
            return result;
        }
        parts = local;
    }
    return DATE_FromParts(parts);
}

DATE_Value DATE_FromIso8601Utc(const char *text) {
    DATE_Value result;  // DATE_NONE, valid
    DATE_Parts parts;
    bool utc = false;
    if (!ReadIso8601(text, &parts, &utc)) return result;
    // A text with a date alone is converted too, as local midnight: in a zone one hour ahead of
    // UTC, "20080315" becomes 14 March, 23:00.
    if (!utc) {
        DATE_Parts converted;
        if (!DATE_LocalToUtc(parts, &converted)) {
            result.status = DATE_Status::Invalid;
            return result;
        }
        parts = converted;
    }
    return DATE_FromParts(parts);
}

std::string DATE_ToText(double date, bool iso, bool with_time, bool local) {
    DATE_Parts parts;
    // Without a time the local flag has no effect: the date is written as the local day, with no
    // conversion.
    if (iso && (!with_time || local)) {
        if (!DATE_ToParts(date, &parts)) return kInvalid;
        return FormatIso(parts, with_time, false);
    }

    if (!DATE_ToParts(date, &parts)) return kInvalid;
    DATE_Parts utc;
    if (!DATE_LocalToUtc(parts, &utc)) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  Error converting date");
        // A failed zone conversion gives empty text, while a date that cannot be broken down gives
        // "Invalid DateTime".
        return std::string();
    }
    // The detour through a date value fills in day_of_week, which the zone conversion leaves at 0;
    // without it each date would be written as "Sun".
    const DATE_Value value = DATE_FromParts(utc);
    if (value.status != DATE_Status::Valid || !DATE_ToParts(value.date, &parts)) return kInvalid;
    if (iso) return FormatIso(parts, true, true);
    return Format("%s, %02u %s %4u %02u:%02u:%02u UT", kDayNames[parts.day_of_week % 7], parts.day,
                  kMonthNames[(parts.month - 1) % 12], parts.year, parts.hour, parts.minute, parts.second);
}
