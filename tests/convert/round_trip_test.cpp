// Calendar -> record -> calendar for every event and task of the real
// calendar files. Kept: summary, description, location, start, end or due,
// priority (as its record class), status (events), all-day and the first
// reminder (events). The record cannot carry, and these are not compared:
// TZID zones (times come back as floating local time), EXDATE, RDATE,
// ATTACH, ORGANIZER, attendee parameters, recurrence parts without a legacy
// form, task reminders and task status, seconds of a reminder and all
// extension properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/date.h"
#include "convert/conversions.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_times.h"
#include "tests/support/record_fixture.h"

namespace {

namespace fs = std::filesystem;
// Counts the reminders that get past every early return in CheckEvent and are really compared. The
// test demands a minimum at the end, so skipped comparisons cannot pass unnoticed.
size_t g_reminders_compared = 0;
using kavo::test::IcalPtr;
using kavo::test::OwnedRecord;

std::vector<fs::path> SampleCalendars() {
    std::vector<fs::path> files;
    for (const char *dir : {"ics", "large"})
        for (const auto &entry : fs::directory_iterator(fs::path(KAVO_SAMPLES_DIR) / dir))
            if (entry.path().extension() == ".ics") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Text(icalcomponent *c, icalproperty_kind kind) {
    icalproperty *p = icalcomponent_get_first_property(c, kind);
    if (p == nullptr) return "";
    const char *text = icalvalue_get_text(icalproperty_get_value(p));
    return text != nullptr ? text : "";
}

// The component keeps ownership of the returned property, so it must not be used after the
// component is freed.
icalproperty *First(icalcomponent *c, icalproperty_kind kind) { return icalcomponent_get_first_property(c, kind); }

// The moment a record time text stands for, in local days; a Z is UTC.
double LocalDays(const std::string &text) { return DATE_FromIso8601(text.c_str()).date; }

// The record text of a time as the event conversion writes it back: UTC
// becomes local, everything else keeps its digits.
std::string ExpectedEventTime(const icaltimetype &time) {
    std::string text = wincal_RecordTimeText(time);
    if (text.size() == 8) return text;
    return DATE_ToText(LocalDays(text), true, true, true);
}

// A time of the item with its zone (a VTIMEZONE of the file or one of
// libical's) as the host sees it: Berlin time, floating; others as written.
icaltimetype AsHostSees(icalproperty *p, icalcomponent *item) {
    icaltimetype time = icalproperty_get_datetime_with_component(p, item);
    if (time.is_date || time.zone == nullptr || icaltime_is_utc(time)) return time;
    time = icaltime_convert_to_zone(time, icaltimezone_get_builtin_timezone("Europe/Berlin"));
    time.zone = nullptr;
    return time;
}

std::string Original(icalcomponent *c, icalproperty_kind kind) {
    icalproperty *p = First(c, kind);
    if (p == nullptr) return "";
    return wincal_RecordTimeText(AsHostSees(p, c));
}

void CheckCommonText(icalcomponent *orig, icalcomponent *back, const std::string &where) {
    EXPECT_EQ(Text(back, ICAL_SUMMARY_PROPERTY), Text(orig, ICAL_SUMMARY_PROPERTY)) << where;
    EXPECT_EQ(Text(back, ICAL_DESCRIPTION_PROPERTY), Text(orig, ICAL_DESCRIPTION_PROPERTY)) << where;
    if (icalproperty *p = First(orig, ICAL_PRIORITY_PROPERTY)) {
        ASSERT_NE(First(back, ICAL_PRIORITY_PROPERTY), nullptr) << where;
        EXPECT_EQ(icalproperty_get_priority(First(back, ICAL_PRIORITY_PROPERTY)),
                  wincal_PriorityToICal(wincal_PriorityToVCal(icalproperty_get_priority(p))))
            << where;
    } else {
        EXPECT_EQ(First(back, ICAL_PRIORITY_PROPERTY), nullptr) << where;
    }
}

void CheckEvent(icalcomponent *orig, icalcomponent *back, const tKAVO_Object &rec, const std::string &where) {
    CheckCommonText(orig, back, where);
    EXPECT_EQ(Text(back, ICAL_LOCATION_PROPERTY), Text(orig, ICAL_LOCATION_PROPERTY)) << where;

    icalproperty *start = First(orig, ICAL_DTSTART_PROPERTY);
    icalproperty *back_start = First(back, ICAL_DTSTART_PROPERTY);
    ASSERT_EQ(start != nullptr, back_start != nullptr) << where;
    if (start == nullptr) return;
    icaltimetype start_time = AsHostSees(start, orig);
    EXPECT_EQ(wincal_RecordTimeText(icalproperty_get_dtstart(back_start)), ExpectedEventTime(start_time)) << where;
    EXPECT_EQ(icalproperty_get_dtstart(back_start).is_date != 0, rec.all_day != 0) << where;

    // The end: DTEND, or DTSTART plus DURATION.
    std::string end;
    if (icalproperty *p = First(orig, ICAL_DTEND_PROPERTY)) {
        end = ExpectedEventTime(AsHostSees(p, orig));
    } else if (icalproperty *d = First(orig, ICAL_DURATION_PROPERTY)) {
        end = ExpectedEventTime(icaltime_add(start_time, icalproperty_get_duration(d)));
    }
    icalproperty *back_end = First(back, ICAL_DTEND_PROPERTY);
    // An all-day event whose end is not after its start lasts its start day.
    if (rec.all_day != 0 && end <= wincal_RecordTimeText(start_time))
        end = wincal_RecordTimeText(icaltime_add(start_time, icaldurationtype_from_int(86400)));
    ASSERT_EQ(!end.empty(), back_end != nullptr) << where;
    if (back_end != nullptr) {
        EXPECT_EQ(wincal_RecordTimeText(icalproperty_get_dtend(back_end)), end) << where;
    }

    icalproperty_status status = ICAL_STATUS_NONE;
    if (icalproperty *p = First(orig, ICAL_STATUS_PROPERTY)) {
        status = icalproperty_get_status(p);
        if (status != ICAL_STATUS_TENTATIVE && status != ICAL_STATUS_CANCELLED && status != ICAL_STATUS_CONFIRMED)
            status = ICAL_STATUS_NEEDSACTION;
    }
    icalproperty *back_status = First(back, ICAL_STATUS_PROPERTY);
    EXPECT_EQ(back_status != nullptr ? icalproperty_get_status(back_status) : ICAL_STATUS_NONE, status) << where;

    // The first reminder, when the record got one that lies before the start
    // in the same notation (both UTC or both not) as the start.
    tKAVO_PropNode *reminder = rec.fields[EVENT_AALARM - 1];
    icalcomponent *back_alarm = icalcomponent_get_first_component(back, ICAL_VALARM_COMPONENT);
    if (reminder == nullptr || rec.all_day != 0) return;
    std::string reminder_text = reminder->values != nullptr ? reminder->values->text : "";
    std::string start_text = wincal_RecordTimeText(start_time);
    if ((reminder_text.back() == 'Z') != (start_text.back() == 'Z')) return;
    // A reminder after the start counts forward.
    double lead_days = LocalDays(start_text) - LocalDays(reminder_text);
    ASSERT_NE(back_alarm, nullptr) << where;
    icaltriggertype trigger = icalproperty_get_trigger(First(back_alarm, ICAL_TRIGGER_PROPERTY));
    int back_minutes = icaldurationtype_as_int(trigger.duration) / -60;
    EXPECT_NEAR(back_minutes, lead_days * 1440.0, 1.0) << where;
    ++g_reminders_compared;
}

void CheckTodo(icalcomponent *orig, icalcomponent *back, const std::string &where) {
    CheckCommonText(orig, back, where);
    for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DUE_PROPERTY, ICAL_DTEND_PROPERTY})
        EXPECT_EQ(Original(back, kind), Original(orig, kind)) << where << " " << icalproperty_kind_to_string(kind);
    EXPECT_EQ(First(back, ICAL_STATUS_PROPERTY), nullptr) << where;
    // COMPLETED is carried as UTC.
    EXPECT_EQ(Original(back, ICAL_COMPLETED_PROPERTY), Original(orig, ICAL_COMPLETED_PROPERTY)) << where;
}

TEST(RoundTrip, EveryEventAndTaskOfTheSampleCalendars) {
    kavo::test::ScopedTimeZone berlin("Europe/Berlin");
    size_t events = 0, tasks = 0;
    for (const fs::path &file : SampleCalendars()) {
        IcalPtr root(icalparser_parse_string(ReadAll(file).c_str()));
        if (!root) continue;
        std::vector<icalcomponent *> calendars;
        if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) calendars.push_back(root.get());
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c != nullptr;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
        for (icalcomponent *calendar : calendars) {
            int index = 0;
            for (icalcomponent *item = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); item != nullptr;
                 item = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT), ++index) {
                std::string where = file.filename().string() + " #" + std::to_string(index);
                OwnedRecord rec;
                if (icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT) {
                    wincal_FillVCalendarEvent(item, rec.get(), "round-trip");
                    IcalPtr back(icalcomponent_new_vevent());
                    wincal_FilliCalendarEvent(rec.get(), back.get());
                    CheckEvent(item, back.get(), rec.rec, where);
                    IcalPtr reread(icalparser_parse_string(icalcomponent_as_ical_string(back.get())));
                    EXPECT_EQ(icalcomponent_count_errors(reread.get()), 0) << where;
                    ++events;
                } else if (icalcomponent_isa(item) == ICAL_VTODO_COMPONENT) {
                    wincal_FillVCalendarTodo(item, rec.get(), "round-trip");
                    IcalPtr back(icalcomponent_new_vtodo());
                    wincal_FilliCalendarTodo(rec.get(), back.get());
                    CheckTodo(item, back.get(), where);
                    IcalPtr reread(icalparser_parse_string(icalcomponent_as_ical_string(back.get())));
                    EXPECT_EQ(icalcomponent_count_errors(reread.get()), 0) << where;
                    ++tasks;
                }
            }
        }
    }
    EXPECT_GT(events, 1400u);
    EXPECT_GT(tasks, 10u);
    EXPECT_GT(g_reminders_compared, 20u);
}

}  // namespace
