// Property: a random legacy rule of a form that iCalendar can say and the
// RRULE made of it fall on the same days for ten years from a random start
// (the legacy days worked out from the legacy grammar, the RRULE's by
// libical's recurrence iterator); and a random RRULE of a form that the
// legacy grammar can say falls on the same days after the trip to legacy
// text and back. Neither trip may trace a part that it left out.
// KAVO_RULE_SEED=<number> runs other cases than the fixed seed.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "recur/rrule_map.h"
#include "tests/support/trace_capture.h"
#include "tests/recur/ical_days.h"
#include "tests/recur/legacy_days.h"
#include "tests/recur/prop_chain.h"

namespace {

using recur_test::Day;
using recur_test::LegacyModel;
using recur_test::PositionGroup;

// Both tests compare days over this span from the start, and end dates are drawn from the same
// span, so an UNTIL can cut the list at any point of it.
constexpr int kYears = 10;
constexpr int kCases = 1500;

// An unset or empty variable gives the fixed seed 19; text without a leading number gives 0, which
// is what strtoul answers then.
unsigned Seed() {
    const char *text = std::getenv("KAVO_RULE_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 19u;
}

// Keeps the rule mapping's own lines by their prefix, since a line traced by another module must
// not fail a case.
std::vector<std::string> ErgLines() {
    std::vector<std::string> lines;
    for (const std::string &line : kavo::test::TraceLines()) {
        if (line.rfind("KAVO:  ERG", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// One generator feeds every draw in sequence, so adding, dropping or moving a draw changes all
// later cases of the same seed.
class Random {
public:
    explicit Random(unsigned seed) : rng_(seed) {}

    // Both ends are included, and low must not exceed high.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    // n distinct values of low to high (with low <= value <= high).
    std::vector<int> Distinct(int n, int low, int high) {
        std::vector<int> values;
        // Draws again on a repeat, so the loop ends only if low to high holds at least n values.
        // With n = 0 nothing is drawn and the list is empty.
        while (static_cast<int>(values.size()) < n) {
            const int v = Pick(low, high);
            bool known = false;
            for (int x : values) known = known || x == v;
            if (!known) values.push_back(v);
        }
        return values;
    }

    // Ordinals 1 to 5 from either end of the month.
    std::vector<int> Ordinals(int n) {
        std::vector<int> values = Distinct(n, 1, 10);
        // 1 to 5 stay and 6 to 10 become -1 to -5 (6 gives 5 - 6 = -1). The mapping is one to one
        // and skips 0, so the values stay distinct.
        for (int &v : values) v = v > 5 ? 5 - v : v;
        return values;
    }

    // Day numbers 1 to 31 from either end of the month, most near the ends.
    std::vector<int> DayNumbers(int n) {
        std::vector<int> values = Distinct(n, 1, 62);
        // 32 becomes -1 and 62 becomes -31; 0, which is no day, cannot come up.
        for (int &v : values) v = v > 31 ? 31 - v : v;
        return values;
    }

    // Values are distinct only within a group. Two groups may share a position and weekday, which
    // tests that a day named twice counts once.
    std::vector<PositionGroup> Groups(int max_groups) {
        std::vector<PositionGroup> groups(static_cast<size_t>(Pick(1, max_groups)));
        for (PositionGroup &g : groups) {
            g.ordinals = Ordinals(Pick(1, 2));
            g.weekdays = Distinct(Pick(1, 3), 1, 7);
        }
        return groups;
    }

    Day Date(int first_year, int last_year) {
        const int year = Pick(first_year, last_year), month = Pick(1, 12);
        // The day is drawn last because its upper bound depends on the year and month, 29 February
        // included.
        return {year, month, Pick(1, recur_test::DaysInMonth(year, month))};
    }

private:
    std::mt19937 rng_;
};

// Fills all but the end date and its time, which the test adds once it knows the start.
LegacyModel RandomLegacy(Random &r) {
    LegacyModel m;
    m.kind = static_cast<LegacyModel::Kind>(r.Pick(0, 5));
    m.interval = r.Pick(1, 3);
    switch (m.kind) {
    case LegacyModel::kWeekly: m.items = r.Distinct(r.Pick(0, 4), 1, 7); break;
    case LegacyModel::kMonthlyPos: m.groups = r.Groups(2); break;
    case LegacyModel::kMonthlyDay: m.items = r.DayNumbers(r.Pick(0, 3)); break;
    case LegacyModel::kYearlyMonth:
        m.items = r.Distinct(r.Pick(0, 3), 1, 12);
        // A day level is nested only under named months: without them the mapping leaves it out
        // and traces that, which the test counts as a failure.
        if (!m.items.empty()) {
            switch (r.Pick(0, 2)) {
            case 1:
                m.nested = LegacyModel::kMonthlyDay;
                m.nested_days = r.DayNumbers(r.Pick(1, 2));
                break;
            case 2:
                m.nested = LegacyModel::kMonthlyPos;
                m.nested_groups = r.Groups(1);
                break;
            default: break;
            }
        }
        break;
    case LegacyModel::kYearlyDay: m.items = r.Distinct(r.Pick(0, 3), 1, 366); break;
    default: m.interval = r.Pick(1, 4); break;
    }
    m.end = static_cast<LegacyModel::End>(r.Pick(0, 4));
    m.count = r.Pick(1, 20);
    return m;
}

// A start on one of the rule's days in its own period, or false.
bool FindStart(Random &r, const LegacyModel &m, Day *start) {
    // Tries random dates until one is among the rule's days. Rare days can use up the attempts: 31
    // December of a leap year, the only date with year day 366, comes up once in 1488 draws (9/36
    // * 1/12 * 1/31).
    for (int attempt = 0; attempt < 3000; ++attempt) {
        const Day day = r.Date(1995, 2030);
        for (const Day &d : m.PeriodDays(day, 0)) {
            if (d == day) {
                *start = day;
                return true;
            }
        }
    }
    return false;
}

// Splits the second of the day (0 to 86399) into clock fields: 34261 gives 09:31:01. No zone is
// set, so the time is floating.
icaltimetype StartTime(const Day &day, int seconds) {
    icaltimetype t = icaltime_null_time();
    t.year = day.year;
    t.month = day.month;
    t.day = day.day;
    t.hour = seconds / 3600;
    t.minute = seconds / 60 % 60;
    t.second = seconds % 60;
    return t;
}

TEST(RuleDaysProperty, LegacyRulesAndTheirRRulesFallOnTheSameDays) {
    const unsigned seed = Seed();
    SCOPED_TRACE("KAVO_RULE_SEED=" + std::to_string(seed));
    Random r(seed);
    int checked = 0;
    for (int i = 0; i < kCases; ++i) {
        LegacyModel m = RandomLegacy(r);
        Day start{};
        if (!FindStart(r, m, &start)) continue;  // e.g. 30 February
        const int seconds = r.Pick(0, 86399);
        // Drawn from 1 January of the start's year, so the end may also lie before the start. Both
        // end fields must be set before Text() is called.
        m.until = r.Date(start.year, start.year + kYears);
        m.until_seconds = r.Pick(0, 86399);
        const std::string legacy = m.Text();

        recur_test::Field field(legacy.c_str());
        // Cleared for each case, so that the check for left-out parts sees this mapping alone.
        kavo::test::TraceClear();
        std::string rrule;
        ASSERT_EQ(wincal_FilliCalendarRRule(rrule, field.first), 1) << legacy;
        ASSERT_EQ(ErgLines(), std::vector<std::string>{}) << legacy;
        ASSERT_EQ(recur_test::ICalDays(rrule, StartTime(start, seconds), kYears),
                  recur_test::LegacyDays(m, start, seconds, kYears))
            << legacy << " from " << recur_test::DayText(start) << " gave " << rrule;
        ++checked;
    }
    // Keeps the test from passing on skipped cases: more than 1350 of the 1500 must have found a
    // start.
    EXPECT_GT(checked, kCases * 9 / 10);
}

// With names, the values must start at 1, because value 1 takes the first name; without, the
// numbers themselves are written. An empty list gives empty text.
std::string Join(const std::vector<int> &values, const char *const *names = nullptr) {
    std::string text;
    for (int v : values) {
        if (!text.empty()) text += ',';
        text += names != nullptr ? names[v - 1] : std::to_string(v);
    }
    return text;
}

const char *const kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Writes each ordinal of a group with each of its weekdays: ordinals 1 and -1 with weekdays 2 and
// 6 give 1MO,1FR,-1MO,-1FR.
std::string Positions(Random &r) {
    std::string text;
    for (const PositionGroup &g : r.Groups(2)) {
        for (int o : g.ordinals) {
            for (int w : g.weekdays) text += (text.empty() ? "" : ",") + std::to_string(o) + kCodes[w - 1];
        }
    }
    return text;
}

bool AnyDayInMonths(const std::vector<int> &days, const std::vector<int> &months) {
    for (int month : months) {
        for (int day : days) {
            // 2000 is a leap year, so February counts 29 days. The sign does not matter: -30 needs
            // a month of 30 days just as 30 does.
            if (std::abs(day) <= recur_test::DaysInMonth(2000, month)) return true;
        }
    }
    return false;
}

// Stays within the forms that survive the trip; a part without a legacy form would be traced and
// fail the test.
std::string RandomRRule(Random &r, const Day &start) {
    std::string text;
    const std::string interval = r.Pick(0, 1) ? ";INTERVAL=" + std::to_string(r.Pick(1, 3)) : "";
    switch (r.Pick(0, 4)) {
    case 0: text = "FREQ=DAILY" + interval; break;
    // No INTERVAL here: this form travels as a weekly rule, which cannot say "every second day, if
    // it is a Monday".
    case 1: text = "FREQ=DAILY;BYDAY=" + Join(r.Distinct(r.Pick(1, 6), 1, 7), kCodes); break;
    case 2:
        text = "FREQ=WEEKLY" + interval;
        if (r.Pick(0, 3)) text += ";BYDAY=" + Join(r.Distinct(r.Pick(1, 5), 1, 7), kCodes);
        break;
    case 3:
        text = "FREQ=MONTHLY" + interval;
        if (const int by = r.Pick(0, 2); by == 1) {
            text += ";BYDAY=" + Positions(r);
        } else if (by == 2) {
            text += ";BYMONTHDAY=" + Join(r.DayNumbers(r.Pick(1, 3)));
        }
        break;
    default:
        text = "FREQ=YEARLY" + interval;
        if (const int by = r.Pick(0, 4); by == 1) {
            text += ";BYYEARDAY=" + Join(r.Distinct(r.Pick(1, 3), 1, 366));
        } else if (by >= 2) {
            // Months that hold one of the days at least in leap years: a
            // rule without any day makes libical search for a long time.
            std::vector<int> months, days{start.day};
            // With months alone (by == 2) the start's day is the one tested: for a start on the
            // 31st, months 2 and 4 are drawn again. Positions (by == 4) need no check, as even
            // February has a fifth weekday in leap years.
            do {
                months = r.Distinct(r.Pick(1, 3), 1, 12);
                if (by == 3) days = r.DayNumbers(r.Pick(1, 2));
            } while (by != 4 && !AnyDayInMonths(days, months));
            text += ";BYMONTH=" + Join(months);
            if (by == 3) text += ";BYMONTHDAY=" + Join(days);
            if (by == 4) text += ";BYDAY=" + Positions(r);
        }
        break;
    }
    // COUNT or UNTIL or neither, since iCalendar forbids both in one rule. The UNTIL has no Z, to
    // match the floating start.
    if (const int end = r.Pick(0, 2); end == 1) {
        text += ";COUNT=" + std::to_string(r.Pick(1, 30));
    } else if (end == 2) {
        const Day until = r.Date(start.year, start.year + kYears);
        char part[32];
        std::snprintf(part, sizeof part, ";UNTIL=%sT%02d%02d00", recur_test::DayText(until).c_str(), r.Pick(0, 23),
                      r.Pick(0, 59));
        text += part;
    }
    return text;
}

TEST(RuleDaysProperty, RRulesFallOnTheSameDaysAfterTheTripThroughLegacyText) {
    const unsigned seed = Seed();
    SCOPED_TRACE("KAVO_RULE_SEED=" + std::to_string(seed));
    // Another seed than the first test's, so the two do not run on the same sequence of draws.
    Random r(seed + 1);
    for (int i = 0; i < kCases; ++i) {
        const Day day = r.Date(1995, 2030);
        const icaltimetype start = StartTime(day, r.Pick(0, 86399));
        const std::string rrule = RandomRRule(r, day);

        kavo::test::TraceClear();
        recur_test::Field field;
        wincal_FillVCalendarRRule(start, icalrecurrencetype_from_string(rrule.c_str()), &field.first);
        const std::vector<std::string> legacy = field.Texts();
        // Must stop the test here, because the lines below read legacy[0].
        ASSERT_EQ(legacy.size(), 1u) << rrule;
        std::string back;
        ASSERT_EQ(wincal_FilliCalendarRRule(back, field.first), 1) << legacy[0];
        ASSERT_EQ(ErgLines(), std::vector<std::string>{}) << rrule << " -> " << legacy[0];
        // Compares days and not text, because the text may rightly change: FREQ=DAILY;BYDAY=SA,SU
        // comes back as a weekly rule, and a plain FREQ=MONTHLY gains the start's day as
        // BYMONTHDAY.
        ASSERT_EQ(recur_test::ICalDays(back, start, kYears), recur_test::ICalDays(rrule, start, kYears))
            << rrule << " from " << recur_test::DayText(day) << " -> " << legacy[0] << " -> " << back;
    }
}

}  // namespace
