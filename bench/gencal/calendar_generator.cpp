/*
 * Builds a whole calendar in memory in one pass: header, time zone blocks, then one event or task
 * per index, written by ItemWriter through a line writer that it shares with GenerateCalendar.
 * Starts follow from the index, while titles, forms, lengths and UIDs come from one shared random
 * source. The order and number of draws is therefore part of the output: an extra draw in one item
 * shifts the choices of the items after it. Times stay plain minute counts until CivilFromMinutes
 * splits them for printing.
 */
#include "bench/gencal/calendar_generator.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "bench/gencal/ical_line_writer.h"
#include "bench/gencal/sample_texts.h"
#include "bench/gencal/seeded_random.h"

namespace kavo::bench {

namespace {

// Minutes between the starts of consecutive items: every item gets its own
// start, so a search by start and summary has one right answer.
constexpr int64_t kMinutesBetweenItems = 53;

struct CivilTime {
    int year, month, day, hour, minute;
};

// Minutes since 1970-01-01 00:00 to a civil date and time (proleptic Gregorian).
CivilTime CivilFromMinutes(int64_t minutes) {
    // Division truncates toward zero, so the split into day and minute of day holds for counts
    // from 0 up, not for times before 1970.
    int64_t days = minutes / 1440;
    int minute_of_day = static_cast<int>(minutes % 1440);
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last and cannot
    // shift the months before it. For 2024-01-01, day 19723 becomes 739191, which is era 5 (400
    // years each) and day 8706 of that era.
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;
    // The corrections take out the leap days, so that dividing by 365 gives the right year even on
    // the era's last day, 146096, which yields 399 and not 400. Day 8706 gives 8701 / 365 = 23.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on hold 153 days, which lets one division find the month, with 0 for
    // March. Day of year 306 gives 1532 / 153 = 10, hence January, day 1; January and February
    // belong to the next civil year, so 2000 + 23 + 1 = 2024.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, minute_of_day / 60, minute_of_day % 60};
}

std::string DateText(const CivilTime &t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    return buf;
}

// The text carries no zone: callers append "Z" for UTC or put a TZID parameter on the property
// name.
std::string DateTimeText(const CivilTime &t) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d00", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

// 2024-01-01 00:00 in minutes since the epoch.
constexpr int64_t kFirstStart = 19723LL * 1440;

struct Zone {
    std::string_view tzid;
    std::string_view standard_name, daylight_name;
    std::string_view standard_offset, daylight_offset;  // daylight empty: none
    std::string_view standard_rule, daylight_rule;
};

// An empty daylight offset makes WriteZone leave out the DAYLIGHT block, as for the third entry.
// Timed events use the tzid both here and in their TZID parameter, so the two texts must match
// exactly.
constexpr std::array<Zone, 3> kZones = {{
    {"Pacific Standard Time", "Pacific Standard Time", "Pacific Daylight Time", "-0800", "-0700",
     "FREQ=YEARLY;BYDAY=1SU;BYMONTH=11", "FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"},
    {"W. Europe Standard Time", "W. Europe Standard Time", "W. Europe Daylight Time", "+0100", "+0200",
     "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"},
    {"大阪、札幌、東京", "東京 (標準時)", "", "+0900", "", "", ""},
}};

void WriteZone(IcalLineWriter &w, const Zone &z) {
    w.Line("BEGIN", "VTIMEZONE");
    w.Line("TZID", z.tzid);
    w.Line("BEGIN", "STANDARD");
    w.Line("DTSTART", z.daylight_offset.empty() ? "20000101T000000" : "20071104T020000");
    if (!z.standard_rule.empty()) w.Line("RRULE", z.standard_rule);
    w.Line("TZNAME", z.standard_name);
    // The offset in force before the change: Pacific standard time goes from -0700 to -0800, while
    // a zone without daylight time has the same offset on both sides.
    w.Line("TZOFFSETFROM", z.daylight_offset.empty() ? z.standard_offset : z.daylight_offset);
    w.Line("TZOFFSETTO", z.standard_offset);
    w.Line("END", "STANDARD");
    if (!z.daylight_offset.empty()) {
        w.Line("BEGIN", "DAYLIGHT");
        w.Line("DTSTART", "20070311T020000");
        w.Line("RRULE", z.daylight_rule);
        w.Line("TZNAME", z.daylight_name);
        w.Line("TZOFFSETFROM", z.standard_offset);
        w.Line("TZOFFSETTO", z.daylight_offset);
        w.Line("END", "DAYLIGHT");
    }
    w.Line("END", "VTIMEZONE");
}

// Upper-case GUID text like the UIDs Windows Calendar writes.
std::string MakeUid(SeededRandom &rng) {
    // Two draws supply the bits. The fixed bits make the third group start with 4 and the fourth
    // with 8, 9, A or B, the form of a random (version 4) UUID. The text is 36 characters, so it
    // fits the buffer.
    const uint64_t a = rng.Next(), b = rng.Next();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(0x4000 | (a & 0x0FFF)),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

std::string MakeDescription(SeededRandom &rng, bool long_text) {
    // Gives 6 to 15 sentences for long text, else 1 or 2. The result is unescaped and can hold
    // line feeds, so it has to go out through TextLine.
    const uint32_t sentences = long_text ? 6 + rng.Below(10) : 1 + rng.Below(2);
    std::string text;
    for (uint32_t i = 0; i < sentences; ++i) {
        if (i) text += ' ';
        text += rng.Pick(DescriptionSentences());
    }
    return text;
}

std::string_view Weekday(uint32_t index) {
    static constexpr std::array<std::string_view, 7> kDays = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return kDays[index % 7];
}

// Expects the summary unescaped, since TextLine escapes it here; text escaped beforehand would get
// its backslashes doubled.
void WriteAlarm(IcalLineWriter &w, SeededRandom &rng, std::string_view summary) {
    static constexpr std::array<std::string_view, 4> kTriggers = {"-PT15M", "-PT5M", "-PT1H", "-P1D"};
    w.Line("BEGIN", "VALARM");
    w.Line("ACTION", "DISPLAY");
    w.Line("TRIGGER", rng.Pick(kTriggers));
    w.TextLine("DESCRIPTION", summary);
    w.Line("END", "VALARM");
}

// Holds references only, so the line writer and the random source must outlive it.
class ItemWriter {
public:
    ItemWriter(IcalLineWriter &w, SeededRandom &rng) : w_(w), rng_(rng) {}

    void Event(uint32_t index) {
        // The product is computed in 64 bits. Index 0 starts at 00:00 on 2024-01-01, index 1 at
        // 00:53, and index 28 (1484 minutes) at 00:44 the next day.
        const int64_t start = kFirstStart + index * kMinutesBetweenItems;
        const CivilTime begin = CivilFromMinutes(start);
        std::string summary{rng_.Pick(EventTitles())};
        if (rng_.Percent(40)) summary += std::string(" – ") + std::string(rng_.Pick(Places()));

        w_.Line("BEGIN", "VEVENT");
        Stamp(start);
        // One draw picks the form: 0 to 14 all-day, 15 to 59 timed in a zone, 60 to 99 timed in
        // UTC.
        const uint32_t form = rng_.Below(100);
        if (form < 15) {
            // DTEND is exclusive in iCalendar, so a one-day event on 20240101 ends on 20240102.
            const CivilTime next_day = CivilFromMinutes(start + 1440);
            w_.Line("DTSTART;VALUE=DATE", DateText(begin));
            w_.Line("DTEND;VALUE=DATE", DateText(next_day));
            w_.Line("TRANSP", "TRANSPARENT");
            if (rng_.Percent(30)) w_.Line("RRULE", "FREQ=YEARLY");
        } else {
            // Lengths run from 15 to 120 minutes in quarter-hour steps.
            const int64_t length = 15 * (1 + rng_.Below(8));
            const CivilTime end = CivilFromMinutes(start + length);
            if (form < 60) {
                const Zone &zone = kZones[rng_.Below(kZones.size())];
                const std::string param = "TZID=" + std::string(zone.tzid);
                // The computed clock digits are written as local time of the zone, with no
                // conversion from UTC.
                w_.Line("DTSTART;" + param, DateTimeText(begin));
                w_.Line("DTEND;" + param, DateTimeText(end));
            } else {
                w_.Line("DTSTART", DateTimeText(begin) + "Z");
                w_.Line("DTEND", DateTimeText(end) + "Z");
            }
            Rule(index);
        }
        w_.TextLine("SUMMARY", summary);
        if (rng_.Percent(35)) w_.TextLine("LOCATION", rng_.Pick(Places()));
        if (rng_.Percent(45)) w_.TextLine("DESCRIPTION", MakeDescription(rng_, rng_.Percent(50)));
        w_.Line("UID", MakeUid(rng_));
        if (rng_.Percent(40)) WriteAlarm(w_, rng_, summary);
        w_.Line("END", "VEVENT");
    }

    void Task(uint32_t index) {
        const int64_t start = kFirstStart + index * kMinutesBetweenItems;
        const std::string summary{rng_.Pick(TaskTitles())};

        w_.Line("BEGIN", "VTODO");
        Stamp(start);
        if (rng_.Percent(50)) w_.Line("DTSTART", DateTimeText(CivilFromMinutes(start)) + "Z");
        // Due 1 to 14 days after the start, so never before a DTSTART written above.
        const CivilTime due = CivilFromMinutes(start + 1440 * (1 + rng_.Below(14)));
        if (rng_.Percent(30))
            w_.Line("DUE;VALUE=DATE", DateText(due));
        else
            w_.Line("DUE", DateTimeText(due) + "Z");
        w_.TextLine("SUMMARY", summary);
        w_.Line("PRIORITY", std::to_string(rng_.Below(10)));
        if (rng_.Percent(25)) {
            w_.Line("STATUS", "COMPLETED");
            w_.Line("COMPLETED", DateTimeText(due) + "Z");
            w_.Line("PERCENT-COMPLETE", "100");
        } else {
            w_.Line("STATUS", "NEEDS-ACTION");
        }
        if (rng_.Percent(30)) w_.TextLine("DESCRIPTION", MakeDescription(rng_, rng_.Percent(40)));
        if (rng_.Percent(10)) w_.Line("RRULE", "FREQ=MONTHLY;BYMONTHDAY=1");
        w_.Line("UID", MakeUid(rng_));
        if (rng_.Percent(20)) WriteAlarm(w_, rng_, summary);
        w_.Line("END", "VTODO");
    }

private:
    // Goes back 1 to 60 days. The earliest possible stamp is 2023-11-02, well inside the range
    // CivilFromMinutes handles.
    void Stamp(int64_t start) {
        // Created some days before the item's start.
        const CivilTime stamp = CivilFromMinutes(start - 1440 * (1 + rng_.Below(60)));
        w_.Line("DTSTAMP", DateTimeText(stamp) + "Z");
    }

    void Rule(uint32_t index) {
        // Of 100 values, 0 to 14 give a weekly rule and 15 to 22 a monthly one; the others write
        // nothing, so the event does not repeat.
        const uint32_t kind = rng_.Below(100);
        if (kind < 15) {
            std::string rule = "FREQ=WEEKLY";
            if (rng_.Percent(40)) rule += ";INTERVAL=" + std::to_string(2 + rng_.Below(2));
            rule += ";BYDAY=" + std::string(Weekday(index));
            // Two steps on in a cycle of seven never names the same day twice: index 5 gives
            // "SA,MO".
            if (rng_.Percent(30)) rule += "," + std::string(Weekday(index + 2));
            if (rng_.Percent(40)) rule += ";COUNT=" + std::to_string(5 + rng_.Below(50));
            w_.Line("RRULE", rule);
        } else if (kind < 23) {
            if (rng_.Percent(50))
                w_.Line("RRULE", "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(1 + rng_.Below(28)));
            else
                w_.Line("RRULE", "FREQ=MONTHLY;BYDAY=" + std::to_string(1 + rng_.Below(4)) +
                                     std::string(Weekday(index)) + ";UNTIL=20301231T000000Z");
        }
    }

    IcalLineWriter &w_;
    SeededRandom &rng_;
};

}  // namespace

std::string GenerateCalendar(const CalendarShape &shape) {
    SeededRandom rng(shape.seed);
    IcalLineWriter w;
    w.Line("BEGIN", "VCALENDAR");
    w.Line("VERSION", "2.0");
    w.Line("PRODID", "-//Microsoft Corporation//Windows Calendar 1.0//EN");
    w.Line("CALSCALE", "GREGORIAN");
    w.Line("METHOD", "PUBLISH");
    // Every zone is defined ahead of the items, whether or not an event refers to it, and without
    // using up a draw.
    for (const Zone &zone : kZones) WriteZone(w, zone);

    ItemWriter items(w, rng);
    for (uint32_t i = 0; i < shape.items; ++i) {
        if (rng.Percent(78))
            items.Event(i);
        else
            items.Task(i);
    }
    w.Line("END", "VCALENDAR");
    return w.TakeBytes();
}

}  // namespace kavo::bench
