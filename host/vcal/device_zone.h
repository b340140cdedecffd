// The time zone that a vCalendar 1.0 file names with its TZ and DAYLIGHT
// properties: the device's zone, in which its floating times are meant.
#ifndef KAVO_HOST_VCAL_DEVICE_ZONE_H
#define KAVO_HOST_VCAL_DEVICE_ZONE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcal {

// An offset from UTC as vCalendar 1.0 writes it: "+02", "-0700", "-07:00",
// "+1230"; in seconds. nullopt when it cannot be read.
std::optional<int> ParseUtcOffset(std::string_view text);

class DeviceZone {
public:
    // The standard offset from a TZ value; false (nothing set) when the
    // value cannot be read.
    bool SetStandard(std::string_view tz_value);

    // One DAYLIGHT value: "TRUE;offset;start;end;..." adds a period of
    // daylight saving time (start in standard time, end in daylight time,
    // either of them may be UTC); "FALSE" and an empty value add none.
    // false when the value says TRUE but cannot be read.
    bool AddDaylight(std::string_view daylight_value);

    // Whether a standard offset is known.
    bool Known() const { return standard_.has_value(); }

    // Every floating date-time ("20261224T093000") in a value, as a token
    // between ';', ',', blanks or the ends, becomes the UTC date-time of
    // the instant it means in this zone. Dates, UTC times and other text
    // stay. Unchanged when no standard offset is known.
    std::string FloatingToUtc(std::string_view value) const;

private:
    struct Daylight {
        int offset;              // seconds east of UTC while it lasts
        std::string start, end;  // as written
    };
    std::optional<int> standard_;
    std::vector<Daylight> daylight_;
};

}  // namespace vcal

#endif
