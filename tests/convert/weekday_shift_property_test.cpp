// Property: a weekly or monthly rule whose start changes its day on the way
// between the host and the calendar (a UTC start that is already tomorrow
// in local time, a Sydney start that is still yesterday in Berlin) keeps
// its instants. Random machine zones, item zones, starts, weekdays and
// month days; both rules expanded by libical's recurrence iterator, the
// occurrences compared as UTC instants. Occurrences at another UTC offset
// than the start's (or within a day of a change of offset) are left out,
// and so are starts next to a change: across a change to or from summer
// time a floating rule keeps its wall-clock time and a UTC rule its UTC
// time.
// KAVO_SHIFT_SEED=<number> runs other cases than the fixed seed.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "convert/conversions.h"
#include "convert/record.h"
#include "recur/rrule_map.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::IcalPtr;
using kavo::test::OwnedRecord;

constexpr int kCases = 300;

const char *const kZones[] = {
    "Australia/Sydney",  "Pacific/Auckland", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/Los_Angeles",
    "America/St_Johns",  "Asia/Kolkata",     "Asia/Kathmandu",     "Europe/Berlin",     "UTC",
    "America/Sao_Paulo", "Asia/Tokyo",       "Pacific/Honolulu",   "Atlantic/Azores"};
const char *const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

unsigned Seed() {
    const char *text = std::getenv("KAVO_SHIFT_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 25u;
}

struct Case {
    const char *machine_zone;
    const char *item_zone;
    icaltimetype start;  // wall-clock digits (UTC for the host's record)
    bool weekly;
    std::vector<int> days;  // weekdays 0 (SU) to 6, or month days
};

Case RandomCase(std::mt19937 &rng) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    Case c;
    c.machine_zone = kZones[pick(0, std::size(kZones) - 1)];
    c.item_zone = kZones[pick(0, std::size(kZones) - 1)];
    c.start = icaltime_null_time();
    c.start.year = pick(2020, 2030);
    c.start.month = pick(1, 12);
    // Days of the month 2 to 27: a day that moves stays within every month.
    c.start.day = pick(2, 27);
    // Near midnight more often than not: there the days move.
    c.start.hour = pick(0, 3) == 0 ? pick(0, 23) : (pick(0, 1) == 0 ? pick(0, 2) : pick(21, 23));
    c.start.minute = pick(0, 3) * 15;
    c.weekly = pick(0, 2) != 0;
    std::set<int> days;
    const int count = pick(1, c.weekly ? 5 : 3);
    while (static_cast<int>(days.size()) < count) days.insert(c.weekly ? pick(0, 6) : pick(2, 27));
    c.days.assign(days.begin(), days.end());
    // A rule on the start's day, so that the start is its first occurrence.
    if (c.weekly) {
        const int start_day = icaltime_day_of_week(c.start) - 1;
        if (!days.count(start_day)) c.days.push_back(start_day);
    } else if (!days.count(c.start.day)) {
        c.days.push_back(c.start.day);
    }
    return c;
}

std::string RRuleText(const Case &c) {
    std::string text = c.weekly ? "FREQ=WEEKLY;BYDAY=" : "FREQ=MONTHLY;BYMONTHDAY=";
    for (size_t i = 0; i < c.days.size(); ++i) {
        if (i > 0) text += ',';
        text += c.weekly ? kDays[c.days[i]] : std::to_string(c.days[i]);
    }
    return text;
}

std::string LegacyText(const Case &c) {
    std::string text = c.weekly ? "W1" : "MD1";
    for (int d : c.days) text += std::string(" ") + (c.weekly ? kDays[d] : std::to_string(d));
    return text + " #0";
}

std::string TimeText(const icaltimetype &t, const char *suffix) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute, t.second,
                  suffix);
    return text;
}

icaltimezone *Zone(const char *name) {
    return std::string(name) == "UTC" ? icaltimezone_get_utc_timezone() : icaltimezone_get_builtin_timezone(name);
}

int OffsetAt(const icaltimetype &utc, icaltimezone *zone) {
    int dst = 0;
    icaltimetype at = utc;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &at, &dst);
}

// Whether the zones keep their offsets at utc for a day either side (a
// wall-clock time in the hour that a change skips or repeats has no one
// instant).
bool SameOffsets(const icaltimetype &utc, const std::vector<icaltimezone *> &zones, const std::vector<int> &offsets) {
    for (int hours : {-26, 0, 26}) {
        icaltimetype near = utc;
        icaltime_adjust(&near, 0, hours, 0, 0);
        for (size_t i = 0; i < zones.size(); ++i)
            if (OffsetAt(near, zones[i]) != offsets[i]) return false;
    }
    return true;
}

// UTC instants (as text) of a rule from start (in its own zone, or
// floating in floating_zone), for the weeks or months given, keeping only
// those at the start's UTC offset in each of the zones named. The rule is
// expanded on wall-clock digits and each occurrence converted on its own:
// libical's iterator on a zoned start drifts by the hour after a day whose
// wall-clock time a change skipped.
std::set<std::string> Instants(const std::string &rrule, icaltimetype start, icaltimezone *floating_zone, int span,
                               bool weekly, const std::vector<icaltimezone *> &zones) {
    icalrecurrencetype recur = icalrecurrencetype_from_string(rrule.c_str());
    EXPECT_NE(recur.freq, ICAL_NO_RECURRENCE) << rrule;
    icaltimezone *zone = start.zone != nullptr ? const_cast<icaltimezone *>(start.zone) : floating_zone;
    start.zone = nullptr;
    icaltimetype end = start;
    if (weekly) {
        icaltime_adjust(&end, 7 * span, 0, 0, 0);
    } else {
        end.month += span;
        end = icaltime_normalize(end);
    }
    auto to_utc = [&](icaltimetype t) {
        t.zone = zone;
        return icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
    };
    const icaltimetype start_utc = to_utc(start);
    std::vector<int> start_offsets;
    for (icaltimezone *z : zones) start_offsets.push_back(OffsetAt(start_utc, z));
    if (!SameOffsets(start_utc, zones, start_offsets)) return {"a start next to a change of offset"};

    std::set<std::string> instants;
    icalrecur_iterator *it = icalrecur_iterator_new(recur, start);
    if (it == nullptr) return {"no iterator for " + rrule};
    for (icaltimetype next = icalrecur_iterator_next(it);
         !icaltime_is_null_time(next) && icaltime_compare(next, end) < 0; next = icalrecur_iterator_next(it)) {
        const icaltimetype utc = to_utc(next);
        if (SameOffsets(utc, zones, start_offsets)) instants.insert(TimeText(utc, "Z"));
    }
    icalrecur_iterator_free(it);
    return instants;
}

std::string Describe(const Case &c) {
    return std::string("machine ") + c.machine_zone + ", item " + c.item_zone + ", start " + TimeText(c.start, "") +
           ", " + RRuleText(c);
}

int Span(const Case &c) { return c.weekly ? 8 : 14; }

// The host's record with a UTC start and a legacy rule becomes an event
// with a floating local start: the same instants.
TEST(WeekdayShift, HostRulesWithAUtcStartKeepTheirInstants) {
    std::mt19937 rng(Seed());
    int moved = 0;
    for (int i = 0; i < kCases; ++i) {
        const Case c = RandomCase(rng);
        SCOPED_TRACE(Describe(c));
        kavo::test::ScopedTimeZone machine(c.machine_zone);
        icaltimezone *local = Zone(c.machine_zone);

        OwnedRecord rec;
        rec->item_kind = KAVO_ITEM_EVENT;
        kavo::test::PutRaw(rec.get(), EVENT_DTSTART, TimeText(c.start, "Z").c_str());
        kavo::test::PutRaw(rec.get(), EVENT_RRULE, LegacyText(c).c_str());
        IcalPtr event(icalcomponent_new_vevent());
        wincal_FilliCalendarEvent(rec.get(), event.get());
        icalproperty *dtstart = icalcomponent_get_first_property(event.get(), ICAL_DTSTART_PROPERTY);
        icalproperty *rrule = icalcomponent_get_first_property(event.get(), ICAL_RRULE_PROPERTY);
        ASSERT_NE(dtstart, nullptr);
        ASSERT_NE(rrule, nullptr);
        icalrecurrencetype back = icalproperty_get_rrule(rrule);
        const std::string back_text = icalrecurrencetype_as_string(&back);
        const icaltimetype local_start = icalproperty_get_dtstart(dtstart);
        moved += local_start.day != c.start.day;

        icaltimetype utc_start = c.start;
        utc_start.zone = icaltimezone_get_utc_timezone();
        EXPECT_EQ(Instants(back_text, local_start, local, Span(c), c.weekly, {local}),
                  Instants(RRuleText(c), utc_start, nullptr, Span(c), c.weekly, {local}))
            << "became " << back_text << " from " << TimeText(local_start, "");
    }
    EXPECT_GT(moved, kCases / 5) << "too few starts changed their day to test anything";
}

// An item with a start in its own zone becomes a record with a floating
// local start and a legacy rule, which maps back to the same instants.
TEST(WeekdayShift, ItemRulesInAnotherZoneKeepTheirInstantsOnTheHost) {
    std::mt19937 rng(Seed() + 1);
    int moved = 0;
    for (int i = 0; i < kCases; ++i) {
        const Case c = RandomCase(rng);
        SCOPED_TRACE(Describe(c));
        kavo::test::ScopedTimeZone machine(c.machine_zone);
        icaltimezone *local = Zone(c.machine_zone);
        icaltimezone *item_zone = Zone(c.item_zone);

        const std::string tzid = std::string(c.item_zone) == "UTC" ? "" : std::string(";TZID=") + c.item_zone;
        const std::string start_text = TimeText(c.start, tzid.empty() ? "Z" : "");
        IcalPtr calendar = kavo::test::ParseComponent("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:x\nDTSTART" +
                                                      tzid + ":" + start_text + "\nRRULE:" + RRuleText(c) +
                                                      "\nEND:VEVENT\nEND:VCALENDAR\n");
        icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
        ASSERT_NE(event, nullptr);
        OwnedRecord rec;
        wincal_FillVCalendarEvent(event, rec.get(), "x");
        const std::string record_start = wincal_RawFirstValue(wincal_SlotNode(rec.get(), EVENT_DTSTART));
        std::string rrule;
        ASSERT_EQ(wincal_FilliCalendarRRule(rrule, wincal_SlotNode(rec.get(), EVENT_RRULE)), 1);
        icaltimetype host_start = icaltime_from_string(record_start.c_str());
        // A UTC item start reaches the host as it is; a zoned one as floating local time.
        if (!tzid.empty()) moved += host_start.day != c.start.day;

        icaltimetype item_start = c.start;
        item_start.zone = item_zone;
        EXPECT_EQ(Instants(rrule, host_start, local, Span(c), c.weekly, {local, item_zone}),
                  Instants(RRuleText(c), item_start, nullptr, Span(c), c.weekly, {local, item_zone}))
            << "the host got " << record_start << " and " << rrule;
    }
    EXPECT_GT(moved, kCases / 5) << "too few starts changed their day to test anything";
}

}  // namespace
