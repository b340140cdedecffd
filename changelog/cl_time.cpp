/*
 * Shifts the clock's second by an offset and formats it as a UTC stamp of 16 characters.
 */
#include "changelog/cl_time.h"

#include <cstdio>
#include <ctime>

#include "platform/clock.h"

std::string CL_UtcStampNow(int extra_seconds) {
    const std::time_t now = static_cast<std::time_t>(kavo::platform::Clock_UnixSeconds() + extra_seconds);
    std::tm fields{};
    // tm_year counts from 1900, so 8099 is the highest value accepted.
    if (gmtime_r(&now, &fields) == nullptr || fields.tm_year + 1900 > 9999 || fields.tm_year + 1900 < 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}
