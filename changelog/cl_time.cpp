#include "changelog/cl_time.h"

#include <ctime>

#include "common/date.h"
#include "platform/clock.h"
#include "platform/local_time.h"

std::string CL_UtcStampNow(int extra_seconds) {
    // The clock read as local time, then written in its UTC form.
    std::time_t now = static_cast<std::time_t>(kavo::platform::Clock_UnixSeconds() + extra_seconds);
    std::tm fields{};
    if (gmtime_r(&now, &fields) == nullptr) return {};
    kavo::platform::CivilTime utc{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                  fields.tm_hour,        fields.tm_min,     fields.tm_sec};
    kavo::platform::CivilTime local;
    if (!kavo::platform::LocalTime_FromUtc(utc, &local)) return {};

    DATE_Parts parts;
    parts.year = static_cast<uint16_t>(local.year);
    parts.month = static_cast<uint16_t>(local.month);
    parts.day = static_cast<uint16_t>(local.day);
    parts.hour = static_cast<uint16_t>(local.hour);
    parts.minute = static_cast<uint16_t>(local.minute);
    parts.second = static_cast<uint16_t>(local.second);
    DATE_Value date = DATE_FromParts(parts);
    if (date.status != DATE_Status::Valid) return {};
    return DATE_ToText(date.date, true, true, false);
}
