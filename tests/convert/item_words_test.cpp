// Priority and status tables, the decimal reader, the item kind, the
// record time forms and the reminder arithmetic.
#include <gtest/gtest.h>

#include <climits>

#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_times.h"
#include "convert/reminder.h"
#include "tests/support/record_fixture.h"

namespace {

// Checks the small helpers that the conversions in both directions are built on: value tables, a
// number reader, the record's time forms and the distance between a reminder and its start. Most
// tests run a list of input and expected result through one function and print the input on
// failure. Odd input has a fixed answer throughout, either a default value such as 2, 0 or
// ICAL_STATUS_NONE, or an empty optional where a default could be mistaken for a real result.
TEST(PriorityTables, CalendarToRecordAndBack) {
    struct Row {
        int ical, record;
    };
    // Only 0, 1 and 6 have a counterpart of their own; the other values, -1 among them, fall to 2.
    for (Row r : {Row{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 2}, {8, 2}, {9, 2}, {-1, 2}})
        EXPECT_EQ(wincal_PriorityToVCal(r.ical), r.record) << r.ical;
    // The way back is lossy: 6 becomes 3 and then 6 again, but 9 becomes 2 and returns as 5.
    // Record values outside 0 to 3 also give 5.
    for (Row r : {Row{0, 0}, {1, 1}, {5, 2}, {6, 3}, {5, 4}, {5, 7}, {5, -1}})
        EXPECT_EQ(wincal_PriorityToICal(r.record), r.ical) << r.record;
}

TEST(StatusWords, EventTaskAndReverse) {
    EXPECT_STREQ(wincal_EventStatusWord(ICAL_STATUS_TENTATIVE), "TENTATIVE");
    EXPECT_STREQ(wincal_EventStatusWord(ICAL_STATUS_CANCELLED), "DECLINED");
    EXPECT_STREQ(wincal_EventStatusWord(ICAL_STATUS_CONFIRMED), "DELEGATED");
    // An event has no word for completed and falls back to NEEDS ACTION, while a task keeps
    // COMPLETED.
    EXPECT_STREQ(wincal_EventStatusWord(ICAL_STATUS_COMPLETED), "NEEDS ACTION");
    EXPECT_STREQ(wincal_EventStatusWord(ICAL_STATUS_INPROCESS), "NEEDS ACTION");
    EXPECT_STREQ(wincal_TaskStatusWord(ICAL_STATUS_COMPLETED), "COMPLETED");
    EXPECT_STREQ(wincal_TaskStatusWord(ICAL_STATUS_INPROCESS), "NEEDS ACTION");
    EXPECT_STREQ(wincal_TaskStatusWord(ICAL_STATUS_CANCELLED), "DECLINED");

    EXPECT_EQ(wincal_EventStatusFromWord("TENTATIVE"), ICAL_STATUS_TENTATIVE);
    EXPECT_EQ(wincal_EventStatusFromWord("DECLINED"), ICAL_STATUS_CANCELLED);
    EXPECT_EQ(wincal_EventStatusFromWord("DELEGATED"), ICAL_STATUS_CONFIRMED);
    EXPECT_EQ(wincal_EventStatusFromWord("NEEDS ACTION"), ICAL_STATUS_NEEDSACTION);
    // The words must match exactly: lower case fails, and so does the hyphen of the iCalendar
    // spelling.
    for (const char *other : {"declined", "COMPLETED", "ACCEPTED", "", "NEEDS-ACTION"})
        EXPECT_EQ(wincal_EventStatusFromWord(other), ICAL_STATUS_NONE) << other;
}

TEST(ReadDecimal, ReadsLikeAtoiWithoutOverflow) {
    struct Row {
        const char *text;
        int value;
    };
    // Leading blanks and a sign are taken and reading ends at the first non-digit, so "  7x" gives
    // 7. A number too large stops at INT_MAX, where atoi would be undefined.
    for (Row r :
         {Row{"3", 3}, {"  7x", 7}, {"-2", -2}, {"+1", 1}, {"", 0}, {"abc", 0}, {"99999999999999999999", INT_MAX}})
        EXPECT_EQ(wincal_ReadDecimal(r.text), r.value) << r.text;
    // Null gives 0 like unreadable text, so a caller cannot tell either from a real zero.
    EXPECT_EQ(wincal_ReadDecimal(nullptr), 0);
}

TEST(ItemKind, OnlyOneAndTwoHaveAKind) {
    tKAVO_Object rec{};
    struct Row {
        uint8_t kind;
        icalcomponent_kind expected;
    };
    for (Row r : {Row{1, ICAL_VEVENT_COMPONENT},
                  {2, ICAL_VTODO_COMPONENT},
                  {0, ICAL_NO_COMPONENT},
                  {3, ICAL_NO_COMPONENT},
                  {255, ICAL_NO_COMPONENT}}) {
        rec.item_kind = r.kind;
        EXPECT_EQ(wincal_ItemKindOfRecord(&rec), r.expected) << int(r.kind);
    }
    // Null is answered like an unknown kind, so callers need only one check.
    EXPECT_EQ(wincal_ItemKindOfRecord(nullptr), ICAL_NO_COMPONENT);
}

TEST(RecordTimeForm, OnlyTheThreeForms) {
    for (const char *good : {"20080315", "20080315T093000", "20080315T093000Z"})
        EXPECT_TRUE(wincal_IsRecordTimeForm(good)) << good;
    // Near misses of the three forms: a date with Z, a time without seconds, a letter among the
    // digits, and one character too many.
    for (const char *bad : {"", "2008031", "2008-03-15", "2008-03-15T09:30:00", "20080315T0930", "20080315T093000X",
                            "20080315Z", "20080315T093000ZZ", "2008031aT093000"})
        EXPECT_FALSE(wincal_IsRecordTimeForm(bad)) << bad;
    EXPECT_FALSE(wincal_TimeFromRecordText(nullptr).has_value());
    auto utc = wincal_TimeFromRecordText("20080315T093000Z");
    ASSERT_TRUE(utc.has_value());
    EXPECT_TRUE(icaltime_is_utc(*utc));
    // The Z has to survive the way through icaltimetype and back.
    EXPECT_EQ(wincal_RecordTimeText(*utc), "20080315T093000Z");
}

TEST(ReminderMinutes, CountsBackFromTheStart) {
    // Times without Z are read in the zone of the machine, so the zone is fixed: 08:15Z is 09:15
    // in Berlin in March, 15 minutes before 09:30.
    kavo::test::ScopedTimeZone berlin("Europe/Berlin");
    auto start_at = [](const char *text) {
        DATE_Value start = DATE_FromIso8601(text);
        // Marks the start as usable by hand.
        start.status = DATE_Status::Valid;
        return start;
    };
    struct Row {
        const char *start, *reminder;
        int minutes;
    };
    for (Row r : {Row{"20080315T093000", "20080315T091500", 15},
                  {"20080315T093000", "20080314T093000", 1440},
                  {"20080315T093000", "20080315T081500Z", 15},
                  {"20080315T093000", "20080315T093000", 0},
                  {"20080315T093000", "20080315T080000", 90},
                  {"20080315T093000", "20080313T070000", 2 * 1440 + 150}}) {
        // The last row spans more than a day: from 07:00 on the 13th to 09:30 on the 15th are two
        // days and 150 minutes, 3030 in all.
        auto minutes = wincal_ReminderMinutes(start_at(r.start), r.reminder);
        ASSERT_TRUE(minutes.has_value()) << r.reminder;
        EXPECT_EQ(*minutes, r.minutes) << r.reminder;
    }
    // A reminder after the start counts forward.
    EXPECT_EQ(wincal_ReminderMinutes(start_at("20080315T093000"), "20080315T100000"), -30);
    // Unreadable text gives no result, since 0 already means a reminder at the start itself.
    EXPECT_FALSE(wincal_ReminderMinutes(start_at("20080315T093000"), "not a date").has_value());
    // A default value is no usable start, so even a readable reminder yields nothing.
    DATE_Value none;
    EXPECT_FALSE(wincal_ReminderMinutes(none, "20080315T091500").has_value());
}

}  // namespace
