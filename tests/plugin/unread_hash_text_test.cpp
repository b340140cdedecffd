// The hash text of an unread item built from its own lines is the hash
// text of the item read, on every sample and on generated calendars; and
// the lines that libical would not write back as they stand send the item
// to be read.
#include <gtest/gtest.h>

#include <string>

#include "bench/gencal/calendar_generator.h"
#include "kavo/kavo.h"
#include "plugin/slots/operations.h"
#include "plugin/store/store.h"
#include "plugin/text/unread_hash_text.h"
#include "tests/plugin/unread_hash_check.h"
#include "tests/support/store_test_env.h"

namespace {

using kavo::test::CalendarEnv;

struct Counts {
    size_t from_lines = 0, read = 0;
};

// Opens the calendar and checks every unread item; the counts of items
// whose lines gave the text and of those read.
Counts CheckCalendar(const CalendarEnv &env, const std::string &bytes, const std::string &what) {
    Counts counts;
    env.PutCalendar(bytes);
    if (winCal_Open(KAVO_STORE_CALENDAR) != KAVO_OK) return counts;
    const std::string mismatch = kavo::test::UnreadHashTextMismatch(&counts.from_lines, &counts.read);
    EXPECT_EQ(mismatch, "") << what;
    winCal_Close(KAVO_STORE_CALENDAR);
    return counts;
}

TEST(UnreadHashText, EverySampleGivesTheTextOfTheItemRead) {
    CalendarEnv env;
    Counts all;
    for (const char *folder : {"ics", "large"})
        for (const std::string &name : kavo::test::SampleNames(folder)) {
            const std::string relative = std::string(folder) + "/" + name;
            const Counts counts = CheckCalendar(env, kavo::test::SampleBytes(relative), relative);
            all.from_lines += counts.from_lines;
            all.read += counts.read;
        }
    // Most sample items hold a line libical writes otherwise (a default
    // VALUE parameter, INTERVAL=1): they are read, and must be.
    EXPECT_GT(all.from_lines, 0u) << "items whose lines gave the text; read: " << all.read;
}

TEST(UnreadHashText, GeneratedCalendarsGiveTheTextOfTheItemRead) {
    CalendarEnv env;
    for (uint64_t seed : {1, 2, 3}) {
        const Counts counts = CheckCalendar(env, kavo::bench::GenerateCalendar({2000, seed}),
                                            "seed " + std::to_string(seed));
        EXPECT_GT(counts.from_lines, counts.read * 4) << "seed " << seed << ": most items need no reading";
    }
}

// Items of one shape each, alone in a calendar: whether their lines give
// the hash text (and if so, that it is the item's).
TEST(UnreadHashText, LinesLibicalWouldNotWriteBackSendTheItemToBeRead) {
    // clang-format off
    const struct {
        const char *why;
        std::string lines;
        bool from_lines;
    } cases[] = {
        {"plain lines", "SUMMARY:a\\, b\r\nDTSTART;VALUE=DATE:20260105\r\n", true},
        {"a stamp among them, and other X- lines", "X-BT-COMP-HASH:AAAA\r\nX-OTHER;X-P=1:b\\c\r\nSUMMARY:a\r\n", true},
        {"two stamps", "X-BT-COMP-HASH:AAAA\r\nSUMMARY:a\r\nX-BT-COMP-HASH:BBBB\r\n", true},
        {"a long line folded elsewhere than libical folds it",
         "DESCRIPTION:" + std::string(70, 'x') + "\r\n " + std::string(70, 'y') + "\r\n", true},
        {"an alarm", "SUMMARY:a\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:d\r\n"
                     "END:VALARM\r\n", true},
        {"a rule in another order", "RRULE:BYDAY=MO;FREQ=WEEKLY\r\n", false},
        {"a property name in lower case", "summary:a\r\n", false},
        {"a default VALUE parameter", "DTSTART;VALUE=DATE-TIME:20260105T100000Z\r\n", false},
        {"a text escape libical writes otherwise", "SUMMARY:a\\Nb\r\n", false},
        {"a duration libical writes otherwise", "DURATION:PT0H15M\r\n", false},
    };
    // clang-format on
    CalendarEnv env;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string calendar =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:u-1\r\n" + c.lines +
            "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const Counts counts = CheckCalendar(env, calendar, c.why);
        EXPECT_EQ(counts.from_lines + counts.read, 1u) << "the item is left unread by the open";
        EXPECT_EQ(counts.from_lines, c.from_lines ? 1u : 0u);
    }
}

}  // namespace
