#include "changelog/cl_time.h"

#include <ctime>

#include "common/date.h"
#include "platform/clock.h"

namespace {

// A synchronisation writes many entries within one second of the clock;
// the text of the last second asked for is kept.
struct LastStamp {
    std::time_t second = -1;
    std::string text;
};

}  // namespace

std::string CL_UtcStampNow(int extra_seconds) {
    static LastStamp last;
    std::time_t now = static_cast<std::time_t>(kavo::platform::Clock_UnixSeconds() + extra_seconds);
    if (now == last.second) return last.text;

    // The clock read as local time, then written in its UTC form.
    std::tm fields{};
    if (gmtime_r(&now, &fields) == nullptr || fields.tm_year + 1900 > 65535 || fields.tm_year + 1900 < 0)
        return {};
    DATE_Parts utc = DATE_MakeParts(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                    fields.tm_hour, fields.tm_min, fields.tm_sec);
    DATE_Parts local;
    if (!DATE_UtcToLocal(utc, &local)) return {};
    DATE_Value date = DATE_FromParts(local);
    if (date.status != DATE_Status::Valid) return {};

    last.text = DATE_ToText(date.date, true, true, false);
    last.second = last.text.empty() ? -1 : now;
    return last.text;
}
