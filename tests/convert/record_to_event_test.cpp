// Record -> VEVENT: (record, expected component text) in Europe/Berlin,
// one hour ahead of UTC in winter.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/conversions.h"
#include "convert/record.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::ComponentLines;
using kavo::test::OwnedRecord;
using kavo::test::PutRaw;
using Lines = std::vector<std::string>;

// One slot to fill before the conversion runs. A null raw and an empty one are different inputs: a
// null start without the all-day flag gives the 4501 no-date value, an empty priority gives
// PRIORITY:0, and an empty end adds no DTEND.
struct Put {
    // Mostly an EVENT_ constant. The row for ignored slots uses the plain numbers 2, 4 and 18 and
    // expects no line from them.
    int slot;
    const char *raw;  // null: a node without a value
};

// The rows are brace-initialised by position, so a field that is added or moved here has to be
// matched in each row of the table.
struct EventCase {
    const char *name;
    std::vector<Put> puts;
    // 0 keeps times, while 1 and 2 both give VALUE=DATE lines. The written end is the day after
    // the last one: an end of 20080317T235900 becomes 20080318, and an end of 20080314 before a
    // start on the 15th becomes 20080316. A plain date later than the start, such as 20080320,
    // stays as it is.
    uint8_t all_day;
    // Compared whole and in order. An empty list means the record added nothing, so the BEGIN and
    // END lines of the event itself do not belong here, though those of an alarm do.
    Lines lines;
};

// The alarm for a reminder at 09:15 and a start at 09:30. The trigger is relative to the start and
// counted in minutes, so a full day before reads -PT1440M, and a reminder after the start loses
// the minus sign, as in PT30M for 10:00.
const Lines kAlarm15 = {"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT15M", "END:VALARM"};

// The table is built on the first call, from inside a test, so kAlarm15 is already initialised
// when the lambdas copy it. Later calls return the same vector. Expected lines follow the order in
// which the converter writes, not the order of the puts: DTEND comes before DTSTART although the
// row puts the start first.
const std::vector<EventCase> &Cases() {
    // clang-format off
    static const std::vector<EventCase> cases = {
        {"all-day date", {{EVENT_DTSTART, "20080315"}, {EVENT_DTEND, "20080320"}}, 1,
         {"DTSTART;VALUE=DATE:20080315", "DTEND;VALUE=DATE:20080320"}},
        {"all-day end not after the start", {{EVENT_DTSTART, "20080315"}, {EVENT_DTEND, "20080314"}}, 1,
         {"DTSTART;VALUE=DATE:20080315", "DTEND;VALUE=DATE:20080316"}},
        {"all-day end at a time of its day", {{EVENT_DTSTART, "20080315T000000"}, {EVENT_DTEND, "20080317T235900"}}, 1,
         {"DTSTART;VALUE=DATE:20080315", "DTEND;VALUE=DATE:20080318"}},
        {"all-day local date-time", {{EVENT_DTSTART, "20080315T000000"}}, 1,
         {"DTSTART;VALUE=DATE:20080315", "DTEND;VALUE=DATE:20080316"}},
        {"all-day UTC, no zone conversion", {{EVENT_DTSTART, "20080315T000000Z"}}, 2,
         {"DTSTART;VALUE=DATE:20080315", "DTEND;VALUE=DATE:20080316"}},
        {"all-day without start", {{EVENT_DTEND, "20080316"}}, 1, {}},
        {"all-day with short start", {{EVENT_DTSTART, "2008"}}, 1, {}},
        {"all-day with start without value", {{EVENT_DTSTART, nullptr}}, 1, {}},
        {"UTC start becomes local", {{EVENT_DTSTART, "20080315T083000Z"}}, 0, {"DTSTART:20080315T093000"}},
        {"date start becomes midnight", {{EVENT_DTSTART, "20080315"}}, 0, {"DTSTART:20080315T000000"}},
        {"end before start", {{EVENT_DTSTART, "20080315T093000"}, {EVENT_DTEND, "20080315T103000"}}, 0,
         {"DTEND:20080315T103000", "DTSTART:20080315T093000"}},
        // An unreadable date is the no-date value of 4501, written as it
        // reads back although libical's constructors refuse such a year.
        // An unreadable end is no end; an unreadable start keeps the no-date value.
        {"unreadable start and end", {{EVENT_DTSTART, "garbage"}, {EVENT_DTEND, "garbage"}}, 0,
         {"DTSTART:45010101T000000"}},
        {"empty end", {{EVENT_DTSTART, "20080315T093000"}, {EVENT_DTEND, ""}}, 0, {"DTSTART:20080315T093000"}},
        {"start without value", {{EVENT_DTSTART, nullptr}}, 0, {"DTSTART:45010101T000000"}},
        {"start beyond libical's years", {{EVENT_DTSTART, "45010101T000000"}}, 0, {"DTSTART:45010101T000000"}},
        {"exdate beyond libical's years", {{EVENT_EXDATE, "45010101T000000"}}, 0, {"EXDATE:45010101T000000"}},
        {"exdate of no real day", {{EVENT_EXDATE, "20260231T000000"}}, 0, {}},
        {"status DECLINED", {{EVENT_STATUS, "DECLINED"}}, 0, {"STATUS:CANCELLED"}},
        {"status words", {{EVENT_STATUS, "DELEGATED"}}, 0, {"STATUS:CONFIRMED"}},
        {"status tentative", {{EVENT_STATUS, "TENTATIVE"}}, 0, {"STATUS:TENTATIVE"}},
        {"status needs action", {{EVENT_STATUS, "NEEDS ACTION"}}, 0, {"STATUS:NEEDS-ACTION"}},
        {"status lower case", {{EVENT_STATUS, "declined"}}, 0, {}},
        {"status COMPLETED", {{EVENT_STATUS, "COMPLETED"}}, 0, {}},
        {"priority 3", {{EVENT_PRIORITY, "3"}}, 0, {"PRIORITY:6"}},
        {"priority 7", {{EVENT_PRIORITY, "7"}}, 0, {"PRIORITY:5"}},
        {"priority empty", {{EVENT_PRIORITY, ""}}, 0, {"PRIORITY:0"}},
        {"priority with blanks", {{EVENT_PRIORITY, " 1x"}}, 0, {"PRIORITY:1"}},
        {"empty texts", {{EVENT_DESCRIPTION, ""}, {EVENT_SUMMARY, ""}, {EVENT_CATEGORIES, ""}, {EVENT_CLASS, ""},
                         {EVENT_LOCATION, ""}, {EVENT_ATTENDEE, ""}}, 0,
         {"CATEGORIES:", "CLASS:", "LOCATION:", "ATTENDEE:"}},
        {"texts in slot order", {{EVENT_ATTENDEE, "mailto:a@example.org"}, {EVENT_SUMMARY, "Talk"},
                                 {EVENT_DESCRIPTION, "About it"}, {EVENT_CATEGORIES, "Work"},
                                 {EVENT_CLASS, "PRIVATE"}, {EVENT_LOCATION, "Hall"}}, 0,
         {"CATEGORIES:Work", "DESCRIPTION:About it", "SUMMARY:Talk", "CLASS:PRIVATE", "LOCATION:Hall",
          "ATTENDEE:mailto:a@example.org"}},
        // What libical would read back from the file: one category per comma.
        {"categories list", {{EVENT_CATEGORIES, "Business, Holiday Cards,VIP"}}, 0,
         {"CATEGORIES:Business", "CATEGORIES:Holiday Cards", "CATEGORIES:VIP"}},
        // Written as the parser writes the file's own line, so the item reads
        // back the same (a copied property would escape the ';').
        // vCalendar separates a list with ';'; an escaped one is text.
        {"category list", {{EVENT_CATEGORIES, "Home;Garden"}}, 0, {"CATEGORIES:Home", "CATEGORIES:Garden"}},
        {"category holding a semicolon", {{EVENT_CATEGORIES, "Home\\;Garden"}}, 0, {"CATEGORIES:Home;Garden"}},
        // What libical would take off when it reads the file again.
        {"texts with blanks at their ends", {{EVENT_SUMMARY, " Talk\t"}, {EVENT_LOCATION, "  Hall  "},
                                             {EVENT_CLASS, " PRIVATE "}, {EVENT_DESCRIPTION, "   "}}, 0,
         {"SUMMARY:Talk", "CLASS:PRIVATE", "LOCATION:Hall"}},
        {"reminder 15 minutes", {{EVENT_DTSTART, "20080315T093000"}, {EVENT_AALARM, "20080315T091500"}}, 0,
         [] { Lines l{"DTSTART:20080315T093000"}; l.insert(l.end(), kAlarm15.begin(), kAlarm15.end()); return l; }()},
        {"reminder in slot 13 only, UTC",
         {{EVENT_DTSTART, "20080315T093000"}, {EVENT_DALARM, "20080315T081500Z"}}, 0,
         [] { Lines l{"DTSTART:20080315T093000"}; l.insert(l.end(), kAlarm15.begin(), kAlarm15.end()); return l; }()},
        {"reminder a day before",
         {{EVENT_DTSTART, "20080315T093000"}, {EVENT_AALARM, "20080314T093000"}}, 0,
         {"DTSTART:20080315T093000", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT1440M",
          "END:VALARM"}},
        {"reminder after the start", {{EVENT_DTSTART, "20080315T093000"}, {EVENT_AALARM, "20080315T100000"}}, 0,
         {"DTSTART:20080315T093000", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:PT30M",
          "END:VALARM"}},
        {"empty slot 12, slot 13 holding a time",
         {{EVENT_DTSTART, "20080315T093000"}, {EVENT_AALARM, ""}, {EVENT_DALARM, "20080315T091500"}}, 0,
         {"DTSTART:20080315T093000", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT15M",
          "END:VALARM"}},
        {"reminder without start", {{EVENT_AALARM, "20080315T091500"}}, 0, {}},
        {"exdate as it comes", {{EVENT_EXDATE, "20080401T093000"}}, 0, {"EXDATE:20080401T093000"}},
        {"exdate without value", {{EVENT_EXDATE, nullptr}}, 0, {}},
        {"exdate unreadable", {{EVENT_EXDATE, "soon"}}, 0, {}},
        {"recurrence", {{EVENT_RRULE, "W2 MO TU #4"}}, 0, {"RRULE:FREQ=WEEKLY;COUNT=4;INTERVAL=2;BYDAY=MO,TU"}},
        {"unreadable recurrence adds no rule", {{EVENT_RRULE, "not a rule"}}, 0, {}},
        {"minutely recurrence adds no rule", {{EVENT_RRULE, "M15 #3"}}, 0, {}},
        {"empty recurrence adds no rule", {{EVENT_RRULE, ""}}, 0, {}},
        {"attachment", {{EVENT_ATTACH, "aGVsbG8="}}, 0, {"ATTACH;VALUE=BINARY;ENCODING=BASE64:aGVsbG8="}},
        {"empty attachment", {{EVENT_ATTACH, ""}}, 0, {}},
        {"attachment wrapped over lines", {{EVENT_ATTACH, "aGVs\r\nbG8=\n"}}, 0,
         {"ATTACH;VALUE=BINARY;ENCODING=BASE64:aGVsbG8="}},
        {"ignored slots", {{2, "x"}, {4, "y"}, {18, "z"}}, 0, {}},
    };
    // clang-format on
    return cases;
}

// Each row gets its own record and event, so a slot or property from one row cannot show up in the
// next.
TEST(RecordToEvent, SlotTable) {
    // Has to stay in scope for the whole loop, because expected values depend on the zone: a start
    // of 08:30Z is written as 09:30, and a reminder at 08:15Z counts as 09:15, 15 minutes before a
    // 09:30 start.
    kavo::test::ScopedTimeZone berlin("Europe/Berlin");
    for (const EventCase &c : Cases()) {
        OwnedRecord rec;
        rec->item_kind = KAVO_ITEM_EVENT;
        rec->all_day = c.all_day;
        // Null values are passed on as well, since a node without a value is an input of its own
        // and not the same as a slot that was never put.
        for (const Put &p : c.puts) PutRaw(rec.get(), p.slot, p.raw);
        kavo::test::IcalPtr event(icalcomponent_new_vevent());
        // Adds to the component it is given, so the event must exist beforehand and is inspected
        // afterwards through the same pointer.
        wincal_FilliCalendarEvent(rec.get(), event.get());
        // EXPECT lets the remaining rows run after a mismatch, and the name tells which row
        // failed.
        EXPECT_EQ(ComponentLines(event.get()), c.lines) << c.name;
    }
}

// Checks the attachment through libical's own parser, where the table compares only the text.
TEST(RecordToEvent, AttachmentReadsBackAsTheSameData) {
    OwnedRecord rec;
    PutRaw(rec.get(), EVENT_ATTACH, "aGVsbG8gd29ybGQ=");
    kavo::test::IcalPtr event(icalcomponent_new_vevent());
    wincal_FilliCalendarEvent(rec.get(), event.get());
    // The string lies in a buffer that libical manages and reuses later, so it is parsed at once
    // and not freed here.
    auto back = kavo::test::ParseComponent(icalcomponent_as_ical_string(event.get()));
    icalproperty *p = icalcomponent_get_first_property(back.get(), ICAL_ATTACH_PROPERTY);
    // Stops the test here, since the next call needs a real property. The check on attach below
    // does the same for the getters.
    ASSERT_NE(p, nullptr);
    icalattach *attach = icalproperty_get_attach(p);
    ASSERT_NE(attach, nullptr);
    // Holds only if the parser took the value as inline data, which depends on the VALUE=BINARY
    // parameter being written.
    EXPECT_FALSE(icalattach_get_is_url(attach));
    // libical hands inline data back still in base64, so the comparison is with the encoded text
    // that was put in. The cast is there because EXPECT_STREQ takes plain char pointers.
    EXPECT_STREQ(reinterpret_cast<const char *>(icalattach_get_data(attach)), "aGVsbG8gd29ybGQ=");
}

TEST(RecordToEvent, WrittenEventParsesWithoutErrors) {
    // Unreadable rules and dates must not leave lines the next open drops.
    OwnedRecord rec;
    // A minutely rule, which the table expects to add no RRULE line.
    PutRaw(rec.get(), EVENT_RRULE, "M15 #3");
    PutRaw(rec.get(), EVENT_EXDATE, "2008-13-45");
    // The start is not dropped like the other two unreadable values: it is written as a date in
    // 4501, a line that the parser must accept too.
    PutRaw(rec.get(), EVENT_DTSTART, "garbage");
    PutRaw(rec.get(), EVENT_DTEND, "20080315T093000");
    kavo::test::IcalPtr event(icalcomponent_new_vevent());
    wincal_FilliCalendarEvent(rec.get(), event.get());
    auto back = kavo::test::ParseComponent(icalcomponent_as_ical_string(event.get()));
    // The parser records a line it cannot read as an X-LIC-ERROR property, and this counts those,
    // so zero means that each written line was understood.
    EXPECT_EQ(icalcomponent_count_errors(back.get()), 0);
}

}  // namespace
