// Record -> VTODO: (record, expected component text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/conversions.h"
#include "convert/record.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::ComponentLines;
using kavo::test::OwnedRecord;
using kavo::test::PutRaw;
using Lines = std::vector<std::string>;

// A null raw stands for a node without a value. Unlike in an event, a start of that kind adds no
// line here instead of a date in 4501.
struct Put {
    int slot;
    const char *raw;
};

// There is no all-day flag: the form of each value decides. 20080320 becomes DUE;VALUE=DATE, while
// 20080320T170000 stays a date-time.
struct TodoCase {
    const char *name;
    std::vector<Put> puts;
    Lines lines;
};

// Takes the whole trigger line, because the parameters belong to the expectation: a task reminder
// is written as an absolute UTC time with VALUE=DATE-TIME, not as an offset from the start.
Lines Alarm(const char *trigger) {
    return {"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", trigger, "END:VALARM"};
}

TEST(RecordToTodo, SlotTable) {
    // Needed for the floating reminder: 09:15 in Berlin is expected as 08:15Z. Due dates are not
    // converted, and a completed time only gets a Z added.
    kavo::test::ScopedTimeZone berlin("Europe/Berlin");
    // clang-format off
    const std::vector<TodoCase> cases = {
        {"due date", {{TASK_DUE, "20080320"}}, {"DUE;VALUE=DATE:20080320"}},
        {"due UTC", {{TASK_DUE, "20080320T170000Z"}}, {"DUE:20080320T170000Z"}},
        {"due floating", {{TASK_DUE, "20080320T170000"}}, {"DUE:20080320T170000"}},
        {"completed gets a Z", {{TASK_COMPLETED, "20080315T100000"}}, {"COMPLETED:20080315T100000Z"}},
        {"completed keeps its Z", {{TASK_COMPLETED, "20080315T100000Z"}}, {"COMPLETED:20080315T100000Z"}},
        {"completed date is unreadable", {{TASK_COMPLETED, "20080315"}}, {}},
        {"completed empty", {{TASK_COMPLETED, ""}}, {}},
        {"completed without value", {{TASK_COMPLETED, nullptr}}, {}},
        // A floating reminder is local time (Berlin, an hour ahead, here).
        {"reminder absolute UTC", {{TASK_AALARM, "20080315T091500"}}, Alarm("TRIGGER;VALUE=DATE-TIME:20080315T081500Z")},
        {"reminder after the start, slot 12",
         {{TASK_DTSTART, "20080315T093000"}, {TASK_DALARM, "20080316T080000Z"}},
         [] { Lines l{"DTSTART:20080315T093000"}; Lines a = Alarm("TRIGGER;VALUE=DATE-TIME:20080316T080000Z");
              // The alarm lines go last because libical writes the properties of a component
              // before its subcomponents. The trigger stays absolute even though this task has a
              // start.
              l.insert(l.end(), a.begin(), a.end()); return l; }()},
        {"empty slot 11, slot 12 holding a time", {{TASK_AALARM, ""}, {TASK_DALARM, "20080316T080000Z"}},
         Alarm("TRIGGER;VALUE=DATE-TIME:20080316T080000Z")},
        {"unreadable reminder", {{TASK_AALARM, "tomorrow"}}, {}},
        {"status not read", {{TASK_STATUS, "COMPLETED"}}, {}},
        {"extended form is not a record form", {{TASK_DTSTART, "2008-03-15T09:30:00"}}, {}},
        {"start without value", {{TASK_DTSTART, nullptr}}, {}},
        {"slot order", {{TASK_ATTENDEE, "mailto:a@example.org"}, {TASK_EXDATE, "20080401"},
                        {TASK_RRULE, "D1 #0"}, {TASK_CLASS, "CONFIDENTIAL"}, {TASK_SUMMARY, "Pay"},
                        {TASK_DTSTART, "20080315"}, {TASK_PRIORITY, "2"}, {TASK_DTEND, "20080316"},
                        {TASK_DUE, "20080317"}, {TASK_DESCRIPTION, "Bills"}, {TASK_CATEGORIES, "Home"}},
         {"CATEGORIES:Home", "DESCRIPTION:Bills", "DUE;VALUE=DATE:20080317", "DTEND;VALUE=DATE:20080316",
          "PRIORITY:5", "DTSTART;VALUE=DATE:20080315", "SUMMARY:Pay", "CLASS:CONFIDENTIAL",
          "RRULE:FREQ=DAILY", "EXDATE;VALUE=DATE:20080401", "ATTENDEE:mailto:a@example.org"}},
        {"attachment", {{TASK_ATTACH, "aGVsbG8="}}, {"ATTACH;VALUE=BINARY;ENCODING=BASE64:aGVsbG8="}},
        {"unreadable recurrence", {{TASK_RRULE, "#?"}}, {}},
    };
    // clang-format on
    for (const TodoCase &c : cases) {
        OwnedRecord rec;
        rec->item_kind = KAVO_ITEM_TASK;
        // The order of the puts must not matter: the slot order row puts the attendee first and
        // expects it last.
        for (const Put &p : c.puts) PutRaw(rec.get(), p.slot, p.raw);
        kavo::test::IcalPtr todo(icalcomponent_new_vtodo());
        wincal_FilliCalendarTodo(rec.get(), todo.get());
        // An ordered comparison of all lines, so a property too many fails a row just as a missing
        // one does.
        EXPECT_EQ(ComponentLines(todo.get()), c.lines) << c.name;
    }
}

// Unlike the table, this sets no zone. The floating 09:15 is expected back as 09:15Z, which holds
// where local time equals UTC.
TEST(RecordToTodo, AbsoluteTriggerReadsBack) {
    OwnedRecord rec;
    PutRaw(rec.get(), TASK_AALARM, "20080315T091500");
    kavo::test::IcalPtr todo(icalcomponent_new_vtodo());
    wincal_FilliCalendarTodo(rec.get(), todo.get());
    auto back = kavo::test::ParseComponent(icalcomponent_as_ical_string(todo.get()));
    // The alarm is a subcomponent, so it has to be found before its trigger property can be read.
    icalcomponent *alarm = icalcomponent_get_first_component(back.get(), ICAL_VALARM_COMPONENT);
    ASSERT_NE(alarm, nullptr);
    icaltriggertype trigger = icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
    // For an absolute trigger libical fills the time member. With a relative one that member would
    // be the null time and the offset would be in the duration.
    EXPECT_STREQ(icaltime_as_ical_string(trigger.time), "20080315T091500Z");
    EXPECT_EQ(icalcomponent_count_errors(back.get()), 0);
}

}  // namespace
