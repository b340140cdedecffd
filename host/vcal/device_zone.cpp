/*
 * Converts floating times to UTC with a standard offset and a list of daylight periods.
 * SetStandard and AddDaylight gather these, in either order, and FloatingToUtc applies them to
 * each time in a value. Without a standard offset the value comes back unchanged, even if daylight
 * periods were added.
 */
#include "host/vcal/device_zone.h"

#include "host/vcal/lines.h"
#include "host/vcal/time_text.h"

namespace vcal {
namespace {

std::vector<std::string_view> Fields(std::string_view value) {
    std::vector<std::string_view> out;
    for (size_t start = 0;;) {
        size_t semi = value.find(';', start);
        // Without a further semicolon the length is larger than what is left, and substr then
        // takes the rest. Even an empty value gives one field, which AddDaylight relies on for
        // fields[0].
        out.push_back(WithoutBlanks(value.substr(start, semi - start)));
        if (semi == std::string_view::npos) return out;
        start = semi + 1;
    }
}

// The UTC seconds of a DAYLIGHT boundary: UTC as written, else local time
// at the given offset.
std::optional<long long> BoundarySeconds(std::string_view text, int offset) {
    auto time = ParseTimeText(text);
    if (!time || !time->has_time) return std::nullopt;
    // An offset is what local time is ahead of UTC, so it is subtracted: 02:00 at +01:00 is 01:00
    // UTC.
    return SecondsOf(*time) - (time->utc ? 0 : offset);
}

}  // namespace

std::optional<int> ParseUtcOffset(std::string_view text) {
    text = WithoutBlanks(text);
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    int sign = text[0] == '-' ? -1 : 1;
    std::string digits;
    for (size_t i = 1; i < text.size(); ++i) {
        // A colon is accepted only after two digits, so "+05:30" reads as "+0530".
        if (text[i] == ':' && i == 3) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        digits += text[i];
    }
    if (digits.size() != 2 && digits.size() != 4) return std::nullopt;
    int hours = std::stoi(digits.substr(0, 2));
    int minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
    if (hours > 14 || minutes > 59) return std::nullopt;
    // "-0330" gives -(3 * 3600 + 30 * 60) = -12600.
    return sign * (hours * 3600 + minutes * 60);
}

bool DeviceZone::SetStandard(std::string_view tz_value) {
    auto offset = ParseUtcOffset(tz_value);
    // A value that cannot be parsed leaves an earlier offset in force.
    if (!offset) return false;
    standard_ = offset;
    return true;
}

bool DeviceZone::AddDaylight(std::string_view daylight_value) {
    std::vector<std::string_view> fields = Fields(daylight_value);
    // Any other first field means no daylight time; that is accepted, and nothing is stored.
    if (UpperAscii(fields[0]) != "TRUE") return true;
    if (fields.size() < 4) return false;
    auto offset = ParseUtcOffset(fields[1]);
    if (!offset || !ParseTimeText(fields[2]) || !ParseTimeText(fields[3])) return false;
    // The fields are views into the caller's text, so they are copied. The boundaries stay text
    // because a local start needs the standard offset, which may be set later.
    daylight_.push_back(Daylight{*offset, std::string(fields[2]), std::string(fields[3])});
    return true;
}

std::string DeviceZone::FloatingToUtc(std::string_view value) const {
    if (!standard_) return std::string(value);
    std::string out;
    size_t start = 0;
    auto convert = [&](std::string_view token) {
        auto time = ParseTimeText(token);
        // Only the plain 15-character form, YYYYMMDDTHHMMSS, is converted; dates, UTC times and
        // other text are copied as they stand.
        if (!time || !time->has_time || time->utc || token.size() != 15) {
            out.append(token);
            return;
        }
        long long local = SecondsOf(*time);
        int offset = *standard_;
        for (const Daylight &period : daylight_) {
            // Each boundary is read on the clock in force just before the change: the start in
            // standard time, the end in daylight time.
            auto begin = BoundarySeconds(period.start, *standard_);
            auto end = BoundarySeconds(period.end, period.offset);
            long long utc = local - period.offset;
            // The period includes its start but not its end. With standard +01:00, daylight +02:00
            // and a start at 02:00, the period begins at 01:00 UTC; a local 03:00 that day is
            // 01:00 UTC and falls inside. The first matching period wins.
            if (begin && end && *begin <= utc && utc < *end) {
                offset = period.offset;
                break;
            }
        }
        out += FormatTimeText(TimeOfSeconds(local - offset, true));
    };
    // Runs one step past the last character so that the final token is converted too. Separators
    // are copied unchanged, which keeps the layout of a list.
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] != ';' && value[i] != ',' && value[i] != ' ' && value[i] != '\t') continue;
        convert(value.substr(start, i - start));
        if (i < value.size()) out += value[i];
        start = i + 1;
    }
    return out;
}

}  // namespace vcal
