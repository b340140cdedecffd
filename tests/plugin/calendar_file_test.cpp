// Opening and closing the store on the calendar file: where it is, what a
// missing, unchanged, changed or rejected file becomes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "plugin/slots/open_close.h"
#include "plugin/slots/operations.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"
#include "plugin/text/source_text.h"
#include "tests/support/store_test_env.h"
#include "tests/support/samples.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::SampleBytes;
using kavo::test::SampleNames;

// Every rewrite starts with these lines, whatever header the file had when it was read.
constexpr const char kHeader[] =
    "BEGIN:VCALENDAR\r\nMETHOD:PUBLISH\r\nVERSION:2.0\r\n"
    "PRODID:-//Tarvex Corporation//Linkmere Client\r\n";
// The whole file for a calendar without items: the four header lines and the END line.
const std::string kEmptyCalendar = std::string(kHeader) + "END:VCALENDAR\r\n";

class CalendarFileTest : public ::testing::Test {
protected:
    // The store outlives a single test, so a test that stops at a failed ASSERT must not leave it
    // open for the next. Closing twice does no harm, as a close without an open store returns
    // KAVO_OK. env_ is destroyed only after TearDown, so its folder is still there for this close.
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    CalendarEnv env_;
};

// The file form of every child of the calendar, in order: what a reader of
// the file gets back as items.
std::vector<std::string> ChildTexts() {
    // wincal_NextChild takes no position, so the walk's place is kept behind the call and two
    // walks must not be interleaved. The result is plain text, which stays usable after the store
    // is closed and its components are gone.
    std::vector<std::string> texts;
    for (icalcomponent *child = wincal_FirstChild(); child; child = wincal_NextChild())
        texts.push_back(winCal_ComponentFileText(child, wincal_Store().lines));
    return texts;
}

// BEGIN lines of the text, in order, below the outer calendar.
std::vector<std::string> BeginLines(const std::string &text) {
    // The search wants a line feed before BEGIN, which leaves out the outer calendar at the very
    // start of the text. Each entry stops at the CR or LF, so files with either line end give
    // equal lists.
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = text.find("\nBEGIN:", at)) != std::string::npos) {
        size_t end = text.find_first_of("\r\n", at + 1);
        lines.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return lines;
}

TEST_F(CalendarFileTest, PathNamesTheAccountsCalendarInLocalAppData) {
    char path[kCalendarPathSize];
    // Asking for the name also creates the folder, which does not exist in a fresh environment;
    // the directory check below relies on that.
    ASSERT_EQ(GetCalendarFileName(path, sizeof path), 0);
    EXPECT_EQ(std::string(path), env_.calendar());
    EXPECT_TRUE(std::filesystem::is_directory(env_.folder()));
}

TEST_F(CalendarFileTest, OverlongPathFailsTheOpen) {
    // The 240 extra characters push the full path past kCalendarPathSize. The name must then come
    // back empty rather than cut short, because a shortened path would name some other file.
    std::string deep = std::string(KAVO_BINARY_DIR) + "/" + std::string(240, 'x');
    setenv("LOCALAPPDATA", deep.c_str(), 1);
    char path[kCalendarPathSize];
    EXPECT_EQ(GetCalendarFileName(path, sizeof path), 1);
    EXPECT_EQ(path[0], '\0');
    EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_ERR_STORE_OPEN_FAILED);
    EXPECT_FALSE(wincal_StoreIsOpen());
}

TEST_F(CalendarFileTest, MissingFileAndFolderBecomeFiveLines) {
    ASSERT_FALSE(std::filesystem::exists(env_.folder()));
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_TRUE(std::filesystem::exists(env_.calendar()));  // created empty at open
    // Starts at 7 so that the 0 checked below must have been written by the call.
    uint32_t count = 7;
    EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count), KAVO_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(winCal_Close(KAVO_STORE_CALENDAR), KAVO_OK);
    // Nothing was added or marked as changed, yet the close writes: a file that was empty at open
    // always gets its five lines.
    EXPECT_EQ(env_.CalendarBytes(), kEmptyCalendar);
    EXPECT_FALSE(wincal_StoreIsOpen());
}

TEST_F(CalendarFileTest, EmptyFileIsWrittenAtClose) {
    // A file of zero bytes counts as a new calendar, unlike one holding only blank lines, which is
    // rejected further down.
    env_.PutCalendar("");
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_EQ(env_.CalendarBytes(), kEmptyCalendar);
}

// Every real calendar opens, and an open and close without change keeps
// its bytes.
class SampleOpenTest : public CalendarFileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SampleOpenTest, UnchangedCalendarKeepsItsBytes) {
    std::string bytes = SampleBytes(GetParam());
    // An empty sample would be given the five lines at close and fail for a misleading reason, so
    // the test stops here instead.
    ASSERT_FALSE(bytes.empty());
    env_.PutCalendar(bytes);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    // The close writes only when this flag is set or the file was empty, which is what preserves
    // the original bytes, odd line ends included.
    EXPECT_FALSE(wincal_Store().changed);
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
}

// A changed calendar is written in the fixed form and opens again to the
// same items with the same properties.
TEST_P(SampleOpenTest, ChangedCalendarRoundTrips) {
    std::string bytes = SampleBytes(GetParam());
    env_.PutCalendar(bytes);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    std::vector<std::string> before = ChildTexts();
    // Forces the rewrite without touching an item, so any difference afterwards comes from reading
    // and writing alone.
    wincal_MarkChanged();
    winCal_Close(KAVO_STORE_CALENDAR);
    std::string written = env_.CalendarBytes();
    // rfind with position 0 tests for a prefix: the result is 0 only when the text starts with the
    // header.
    EXPECT_EQ(written.rfind(kHeader, 0), 0u) << "fixed header";
    EXPECT_TRUE(written.ends_with("END:VCALENDAR\r\n"));
    // Two CRs in a row would mean that a line end already holding a CR was expanded once more.
    EXPECT_EQ(written.find("\r\r"), std::string::npos);
    EXPECT_EQ(written.find("\xEF\xBB\xBF"), std::string::npos);
    // Every line end is one CR LF.
    for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1))
        ASSERT_EQ(written[at - 1], '\r') << "at byte " << at;

    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    // Compares the items from a fresh parse of the written file with the texts taken from the
    // original.
    EXPECT_EQ(ChildTexts(), before);
    wincal_MarkChanged();
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_EQ(env_.CalendarBytes(), written) << "a second rewrite changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleOpenTest, ::testing::ValuesIn(kavo::test::CalendarSamples()),
                         kavo::test::SampleTestName);

// Names of the extension properties inside the components (below the
// calendar), one entry per line, in order.
std::vector<std::string> ComponentExtensionNames(const std::string &text) {
    // The walk starts at the first nested BEGIN, so X- properties in the calendar's own header are
    // passed over. A name ends at the colon or at the semicolon before a parameter: "X-OWN:1"
    // gives "X-OWN".
    std::vector<std::string> names;
    size_t at = text.find("\nBEGIN:");
    while (at != std::string::npos && (at = text.find("\nX-", at)) != std::string::npos) {
        size_t end = text.find_first_of(":;", at + 1);
        names.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return names;
}

TEST_F(CalendarFileTest, ChangedCalendarDropsCalendarPropertiesAndKeepsComponents) {
    // Calendar names, time zones, alarms, events with their own X- lines.
    for (const char *sample :
         {"ics/google-calendar-multiple-alarms.ics", "ics/outlook-2007-shared-calendar-attendees.ics",
          "ics/windows-calendar-weekly-japanese-tzid.ics"}) {
        SCOPED_TRACE(sample);
        std::string bytes = SampleBytes(sample);
        env_.PutCalendar(bytes);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        wincal_MarkChanged();
        winCal_Close(KAVO_STORE_CALENDAR);
        std::string written = env_.CalendarBytes();
        // The calendar's own properties go because the header is replaced as a whole. The producer
        // names belong to this list since the fixed header carries a PRODID of its own.
        for (const char *dropped : {"X-WR-CALNAME", "X-WR-TIMEZONE", "CALSCALE", "Google Inc", "Microsoft Corporation"})
            EXPECT_EQ(written.find(dropped), std::string::npos) << dropped;
        EXPECT_EQ(BeginLines(written), BeginLines(bytes));
        // Both texts pass through the same conversion, so the sample's line ends cannot make the
        // two lists differ.
        std::string text = kavo::platform::Fs_FromTextMode(bytes);
        EXPECT_EQ(ComponentExtensionNames(kavo::platform::Fs_FromTextMode(written)), ComponentExtensionNames(text));
    }
}

TEST_F(CalendarFileTest, TimeZonesKeepTheirFileOrder) {
    env_.PutCalendar(
        Crlf("BEGIN:VCALENDAR\nBEGIN:VTIMEZONE\nTZID:First\nEND:VTIMEZONE\n"
             "BEGIN:VTIMEZONE\nTZID:Second\nEND:VTIMEZONE\nBEGIN:VTIMEZONE\nTZID:Third\n"
             "END:VTIMEZONE\nBEGIN:VEVENT\nUID:e\nEND:VEVENT\nEND:VCALENDAR\n"));
    // Checked after each of two rewrites: a writer that reversed the zones would have them in the
    // right order again after the second, and a check at the end alone would miss it.
    for (int rewrite = 0; rewrite < 2; ++rewrite) {
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        wincal_MarkChanged();
        winCal_Close(KAVO_STORE_CALENDAR);
        std::string written = env_.CalendarBytes();
        size_t first = written.find("TZID:First"), second = written.find("TZID:Second"),
               third = written.find("TZID:Third"), event = written.find("BEGIN:VEVENT");
        EXPECT_LT(first, second);
        EXPECT_LT(second, third);
        EXPECT_LT(third, event);
    }
}

TEST_F(CalendarFileTest, TwoCalendarsAreWrittenAsOne) {
    // The event sits in the first calendar and the task in the second, so the counts show which
    // calendars were read. The time zone is not counted as an item.
    env_.PutCalendar(
        Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:first\nBEGIN:VTIMEZONE\nTZID:Zone\n"
             "BEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n"
             "END:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:one\nSUMMARY:One\nX-OWN:1\nEND:VEVENT\n"
             "END:VCALENDAR\nBEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:two\nEND:VTODO\n"
             "END:VCALENDAR\n"));
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    uint32_t count = 0;
    winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count);
    EXPECT_EQ(count, 1u) << "only the first calendar holds the items";
    wincal_MarkChanged();
    winCal_Close(KAVO_STORE_CALENDAR);
    std::string written = env_.CalendarBytes();
    // No BEGIN:VCALENDAR appears in the list, which shows that the second wrapper is gone while
    // its task was kept.
    EXPECT_EQ(BeginLines(written),
              (std::vector<std::string>{"BEGIN:VTIMEZONE", "BEGIN:STANDARD", "BEGIN:VEVENT", "BEGIN:VTODO"}));
    EXPECT_NE(written.find("X-OWN:1\r\n"), std::string::npos);
    EXPECT_EQ(written.find("X-WR-CALNAME"), std::string::npos);
    // After the rewrite both items share one calendar, so the count rises from 1 to 2 on reading
    // the file again.
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count);
    EXPECT_EQ(count, 2u);
}

TEST_F(CalendarFileTest, RejectedFilesFailAndKeepTheirBytes) {
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"blank lines", "\r\n\r\n\r\n"},
        {"spaces and blank lines", "  \r\n\r\n"},
        {"plain text", "hello world\r\n"},
        {"unterminated event", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\n"},
        {"NUL byte", std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\0b\r\nEND:VEVENT\r\n"
                                 "END:VCALENDAR\r\n",
                                 65)},
        {"unterminated sample", SampleBytes("vcs/malformed-unterminated-vevent.vcs")},
    };
    // Each case must fail without a trace: no store is left open, the close that follows still
    // succeeds, and it writes nothing. Otherwise a file the parser could not read would be
    // replaced by an empty calendar.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_.PutCalendar(c.bytes);
        EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_ERR_STORE_OPEN_FAILED);
        EXPECT_FALSE(wincal_StoreIsOpen());
        EXPECT_EQ(winCal_Close(KAVO_STORE_CALENDAR), KAVO_OK);
        EXPECT_EQ(env_.CalendarBytes(), c.bytes);
    }
}

TEST_F(CalendarFileTest, UnreadableCalendarFailsTheOpen) {
    // The path exists but cannot be read as a file, which must not be mistaken for a missing
    // calendar and answered with a new one.
    std::filesystem::create_directories(env_.calendar());  // a folder where the file should be
    EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_ERR_STORE_OPEN_FAILED);
    EXPECT_FALSE(wincal_StoreIsOpen());
}

TEST_F(CalendarFileTest, SecondOpenKeepsUnsavedChanges) {
    env_.PutCalendar(SampleBytes("ics/outlook-2010-meeting-attendees.ics"));
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    icalcomponent *added = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(added, icalproperty_new_uid("added-task"));
    // The store takes this very component into its tree, not a copy, and marks itself as changed;
    // the checks below rely on both.
    ASSERT_TRUE(wincal_AppendItem(added));
    env_.PutCalendar(kEmptyCalendar);  // another program writes meanwhile
    // Opening an open store succeeds without reading the file again. A new parse would discard the
    // added task and leave the pointer dangling.
    EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_TRUE(wincal_Store().changed);
    // The UID was added in lower case, so this lookup also shows that letter case is ignored.
    EXPECT_EQ(wincal_FindItemByUid("ADDED-TASK"), added);
    winCal_Close(KAVO_STORE_CALENDAR);
    // The file was rewritten in the meantime, and the close must still bring the session's task
    // into it.
    EXPECT_NE(env_.CalendarBytes().find("UID:added-task\r\n"), std::string::npos);
}

}  // namespace
