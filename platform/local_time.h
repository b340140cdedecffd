// Local time <-> UTC on the process's time zone (TZ, else /etc/localtime),
// with that zone's rules for the date converted. Broken-down times here are
// plain calendar fields: year (e.g. 2008), month 1-12, day 1-31, hour,
// minute, second.
#pragma once

#include <cstdint>

namespace kavo::platform {

struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// True and sets *utc when the local time could be converted. A local time
// inside a daylight-saving gap or overlap is resolved the C library's way.
bool LocalTime_ToUtc(const CivilTime &local, CivilTime *utc);
// True and sets *local when the UTC time could be converted.
bool LocalTime_FromUtc(const CivilTime &utc, CivilTime *local);

}  // namespace kavo::platform
