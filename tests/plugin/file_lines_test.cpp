// Lines the parser cannot read are written back as the file had them, in
// their component and place, and no X-LIC-ERROR line is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/file_system.h"
#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "tests/support/store_test_env.h"
#include "tests/support/samples.h"

namespace {

using kavo::platform::Fs_FromTextMode;
using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::SampleBytes;

// One component of a file: its name and its own property lines (unfolded).
struct Component {
    std::string name;
    // Lines of a nested component go to that component's own entry, so an event's lines do not
    // include those of its alarm. BEGIN, END and empty lines are left out.
    std::vector<std::string> lines;
};

// Components below the calendar, in file order.
std::vector<Component> Components(const std::string &bytes) {
    std::vector<std::string> lines;
    std::string text = Fs_FromTextMode(bytes);
    size_t at = 0;
    while (at < text.size()) {
        // Without a final line feed, find gives npos; the clamp to the text's size still yields
        // the last line, and the step past it ends the loop.
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        // A fold loses exactly one blank: "SUMMARY:ab" followed by " cd" becomes "SUMMARY:abcd".
        // After an empty line the text is appended to that empty entry, so it comes out as a line
        // of its own.
        if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
        at = end + 1;
    }
    std::vector<Component> components;
    // Indexes rather than pointers, because components grows while parents are still open and a
    // reallocation would leave pointers dangling.
    std::vector<size_t> open;
    for (const std::string &line : lines) {
        if (line.rfind("BEGIN:", 0) == 0) {
            // The size before the push is the index the new component gets.
            open.push_back(components.size());
            components.push_back({line.substr(6), {}});
        } else if (line.rfind("END:", 0) == 0) {
            // The name after END: is not compared; it closes the innermost open component. An END
            // with nothing open is ignored.
            if (!open.empty()) open.pop_back();
        } else if (!open.empty() && !line.empty()) {
            // The innermost open component takes the line, so properties that follow a nested END
            // go to the parent again.
            components[open.back()].lines.push_back(line);
        }
    }
    // Removed only after the loop, since the indexes in open would shift otherwise. The calendar's
    // own properties go with it, so tests using this list do not compare them.
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](const Component &c) { return c.name == "VCALENDAR"; }),
                     components.end());
    return components;
}

std::string PropertyName(const std::string &line) {
    // The name ends at the first parameter or at the value: "DTSTART;TZID=X:2026" gives "DTSTART".
    // With neither sign in the line, the whole line is the name.
    std::string name = line.substr(0, line.find_first_of(";:"));
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The property names of each component, sorted, hash stamps left out.
std::vector<std::vector<std::string>> NameSets(const std::vector<Component> &components) {
    std::vector<std::vector<std::string>> sets;
    for (const Component &c : components) {
        std::vector<std::string> names;
        for (const std::string &line : c.lines)
            if (PropertyName(line) != "X-BT-COMP-HASH") names.push_back(PropertyName(line));
        // Repeated names stay in the list so they can be counted; sorting puts them side by side,
        // which the std::unique calls in the sample test depend on.
        std::sort(names.begin(), names.end());
        sets.push_back(names);
    }
    return sets;
}

class KeptLinesTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the store is closed while env_ still
    // exists, also when an ASSERT left the test early with the store open.
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    // Opens, stamps the first item's hash (a change), closes; the new bytes.
    std::string Rewrite() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // string.
        EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        icalcomponent *first = wincal_FirstItem(3);
        if (first) wincal_StampHash(first);
        // Marked outside the check for an item, so a calendar without items takes the same path.
        wincal_MarkChanged();
        winCal_Close(KAVO_STORE_CALENDAR);
        return env_.CalendarBytes();
    }
    CalendarEnv env_;
};

// Real calendars: every component keeps all its lines, none gains an error.
class KeptLinesSampleTest : public KeptLinesTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeptLinesSampleTest, NothingLostNoErrorAdded) {
    std::string original = SampleBytes(GetParam());
    env_.PutCalendar(original);
    std::string written = Rewrite();
    std::vector<Component> before = Components(original), after = Components(written);
    // Must stop the test on a mismatch: the loops below use one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].name, before[i].name) << i;
    // libical writes a multi-valued line (EXDATE:a,b) as one line per value,
    // so a name may come back more often, never less often or new.
    std::vector<std::vector<std::string>> names_before = NameSets(before), names_after = NameSets(after);
    for (size_t i = 0; i < names_before.size(); ++i) {
        // Two checks per component: the distinct names must be equal, then no name may occur less
        // often. One EXDATE line that comes back as two passes: the distinct sets are both
        // {EXDATE}, and 2 >= 1.
        std::vector<std::string> distinct_before = names_before[i], distinct_after = names_after[i];
        distinct_before.erase(std::unique(distinct_before.begin(), distinct_before.end()), distinct_before.end());
        distinct_after.erase(std::unique(distinct_after.begin(), distinct_after.end()), distinct_after.end());
        EXPECT_EQ(distinct_after, distinct_before) << "component " << i << " " << before[i].name;
        for (const std::string &name : distinct_before)
            EXPECT_GE(std::count(names_after[i].begin(), names_after[i].end(), name),
                      std::count(names_before[i].begin(), names_before[i].end(), name))
                << "component " << i << " " << name;
    }
    // A sample may hold such a line itself, and then it has to be kept; only a file without one
    // can show that none was added.
    bool had_error = original.find("X-LIC-ERROR") != std::string::npos;
    if (!had_error) {
        EXPECT_EQ(written.find("X-LIC-ERROR"), std::string::npos);
    }
    EXPECT_EQ(written.find("X-KAVO-UNREAD-LINE"), std::string::npos);
    EXPECT_EQ(Rewrite(), written) << "a second rewrite changes nothing";
}

// The last argument builds the test names, as the paths contain slashes, dots and dashes that
// googletest does not allow in a name.
INSTANTIATE_TEST_SUITE_P(
    Samples, KeptLinesSampleTest,
    ::testing::Values("ics/exchange-2010-windows-tzids-exdate.ics", "ics/exchange-cdo-request-odd-escapes.ics",
                      "ics/google-calendar-bad-rrule-exdates.ics", "ics/odd-aalarm-in-icalendar-2.ics",
                      "ics/apple-ical-1.5-todos-exdate-attach.ics", "ics/odd-bad-property-names.ics",
                      "ics/odd-no-version-blank-lines.ics", "ics/outlook-2007-shared-calendar-attendees.ics",
                      "ics/mozilla-bom-folded-names-todo.ics", "ics/windows-calendar-weekly-japanese-tzid.ics",
                      "large/math-birthdays-1321-events.ics"),
    kavo::test::SampleTestName);

// Unreadable lines of several kinds, in an event and in its alarm.
const char *const kUnreadable[] = {
    "LOCATION:",
    "DTSTART;TZID=\"Zone One:20261222T090000\"",
    "AALARM:20261222T083000",
    "RRULE:RRULE:FREQ=WEEKLY;BYDAY=MO",
    "x-lower-case:kept as written",
};

// With false, the text holds no X-LIC-ERROR at all, so a single one in the output must have been
// added while reading or writing.
std::string FixtureText(bool file_holds_error_line = true) {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:event-1\nSUMMARY:First\n";
    for (const char *line : kUnreadable) text += std::string(line) + "\n";
    if (file_holds_error_line) text += "X-LIC-ERROR:held by the file itself\n";
    text +=
        "DESCRIPTION:after the bad lines\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nREPEAT:\nEND:VALARM\nEND:VEVENT\n"
        "BEGIN:VTODO\nUID:task-1\nSUMMARY:Clean\nEND:VTODO\nEND:VCALENDAR\n";
    return Crlf(text);
}

TEST_F(KeptLinesTest, UnreadableLinesStayInPlaceWithoutErrorLinesOfTheFile) {
    env_.PutCalendar(FixtureText(false));
    std::string first = Rewrite();
    std::vector<Component> components = Components(first);
    ASSERT_EQ(components.size(), 3u);
    std::vector<std::string> expected = {"UID:event-1", "SUMMARY:First"};
    for (const char *line : kUnreadable) expected.push_back(line);
    expected.push_back("DESCRIPTION:after the bad lines");
    std::vector<std::string> event = components[0].lines;
    // Rewrite stamps the hash into the first item, a line the fixture does not have, so it is
    // taken out before the exact comparison.
    event.erase(std::remove_if(event.begin(), event.end(),
                               [](const std::string &l) { return l.rfind("X-BT-COMP-HASH", 0) == 0; }),
                event.end());
    EXPECT_EQ(event, expected);
    EXPECT_EQ(first.find("X-LIC-ERROR"), std::string::npos);
    EXPECT_EQ(Rewrite(), first);
}

TEST_F(KeptLinesTest, UnreadableLinesStayInPlaceThroughRewrites) {
    env_.PutCalendar(FixtureText());
    std::string first = Rewrite();
    std::vector<Component> components = Components(first);
    ASSERT_EQ(components.size(), 3u);
    const std::vector<std::string> &event = components[0].lines;
    // Each kept line, byte for byte, between SUMMARY and DESCRIPTION as before.
    auto position = [&](const std::string &line) {
        // A missing line gives event.size(), which the ASSERT_LT below turns into a failure.
        return std::find(event.begin(), event.end(), line) - event.begin();
    };
    long summary = position("SUMMARY:First");
    long previous = summary;
    for (const char *line : kUnreadable) {
        long at = position(line);
        ASSERT_LT(at, static_cast<long>(event.size())) << line;
        // Each line must directly follow the one before. In the fixture UID is at 0 and SUMMARY at
        // 1, so the five unreadable lines belong at 2 to 6 and the file's own error line at 7.
        EXPECT_EQ(at, previous + 1) << line;
        previous = at;
    }
    EXPECT_EQ(position("X-LIC-ERROR:held by the file itself"), previous + 1);
    EXPECT_EQ(std::count_if(event.begin(), event.end(),
                            [](const std::string &l) { return l.rfind("X-LIC-ERROR", 0) == 0; }),
              1);
    // Components are numbered by their BEGIN lines: 0 is the event, 1 its alarm, 2 the task.
    EXPECT_NE(std::find(components[1].lines.begin(), components[1].lines.end(), "REPEAT:"), components[1].lines.end())
        << "a line kept inside the alarm";
    EXPECT_EQ(Rewrite(), first);
    EXPECT_EQ(Rewrite(), first);
}

TEST_F(KeptLinesTest, KeptLinesAreOutsideTheHashAndItemsStayReadable) {
    env_.PutCalendar(FixtureText());
    Rewrite();
    // Rewrite has closed the store, so this reads the written file afresh, stamp and kept lines
    // included. TearDown closes it.
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    icalcomponent *event = wincal_FindItemByUid("event-1");
    ASSERT_NE(event, nullptr);
    std::string current, stored;
    wincal_RefreshHash(event, &current, &stored);
    EXPECT_EQ(current, stored) << "no change reported for an untouched item";
    // Neither opening a file with kept lines nor comparing the hash may count as a change.
    EXPECT_FALSE(wincal_Store().changed);
    std::string text;
    ASSERT_TRUE(wincal_ItemHashText(event, &text));
    EXPECT_EQ(text.find("RRULE:RRULE"), std::string::npos);
    // What the parser could read is there as properties.
    EXPECT_NE(icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY), nullptr);
    // The closing quote of the fixture's TZID comes after the time, so the colon lies inside the
    // quotes and the line has no value to read.
    EXPECT_EQ(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), nullptr);
    uint32_t count = 0;
    winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count);
    // The event and the task; the alarm inside the event is not counted.
    EXPECT_EQ(count, 2u);
}

TEST_F(KeptLinesTest, CleanFileIsReadAsBefore) {
    std::string clean = Crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:x\nEND:VEVENT\nEND:VCALENDAR\n");
    env_.PutCalendar(clean);
    std::string written = Rewrite();
    // Also fixes the place of the stamp: directly after the item's last property.
    EXPECT_NE(written.find("UID:a\r\nSUMMARY:x\r\nX-BT-COMP-HASH:"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(KeptLinesTest, ExtensionComponentsKeepTheirNames) {
    env_.PutCalendar(
        Crlf("BEGIN:VCALENDAR\nBEGIN:X-CALENDAR-NOTE\nX-TEXT:calendar level\n"
             "END:X-CALENDAR-NOTE\nBEGIN:VEVENT\nUID:e\nBEGIN:X-ATTACHED\nX-PART:inside\n"
             "END:X-ATTACHED\nEND:VEVENT\nEND:VCALENDAR\n"));
    std::string written = Rewrite();
    EXPECT_NE(written.find("BEGIN:X-CALENDAR-NOTE\r\nX-TEXT:calendar level\r\nEND:X-CALENDAR-NOTE\r\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("BEGIN:X-ATTACHED\r\nX-PART:inside\r\nEND:X-ATTACHED\r\n"), std::string::npos);
    // Searches for the bare prefix, so a helper name of any ending that reached the file would be
    // found.
    EXPECT_EQ(written.find("X-KAVO-"), std::string::npos);
    EXPECT_EQ(Rewrite(), written);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    std::string current, stored;
    wincal_RefreshHash(wincal_FindItemByUid("e"), &current, &stored);
    EXPECT_EQ(current, stored);
}

}  // namespace

namespace {

// The lookup finds every component however their addresses lie: rising
// (one run), in a few runs, and in many.
TEST(FileLinesLookup, FindsEveryComponentInAnyOrderOfAddresses) {
    std::vector<icalcomponent *> made;
    for (int i = 0; i < 200; ++i) made.push_back(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    std::vector<icalcomponent *> by_address = made;
    // Sorting gives a known address order to build the cases from, whatever order the allocator
    // handed the components out in.
    std::sort(by_address.begin(), by_address.end());
    std::vector<icalcomponent *> runs;  // three rising runs
    // Part 0 takes indexes 0, 3, 6 and so on, part 1 starts at 1, part 2 at 2. That gives rising
    // runs of 67, 67 and 66 components, each starting at a lower address than the previous one
    // ended.
    for (int part = 0; part < 3; ++part)
        for (size_t i = part; i < by_address.size(); i += 3) runs.push_back(by_address[i]);
    // No address is higher than the one before it, so this is 200 runs of one component each.
    std::vector<icalcomponent *> falling(by_address.rbegin(), by_address.rend());
    for (const auto &order : {by_address, runs, falling}) {
        FileLines lines;
        for (icalcomponent *c : order) lines.AddComponent(c, 0, 0, false, lines.EntryCount());
        // Comes after the last AddComponent and before the first Find.
        lines.Done();
        for (uint32_t i = 0; i < order.size(); ++i) {
            const FileLines::Component *entry = lines.Find(order[i]);
            ASSERT_NE(entry, nullptr);
            // The index is the position in order of adding, not of address, however the lookup is
            // arranged inside.
            EXPECT_EQ(lines.IndexOf(entry), i);
        }
    }
    // The same components pass through three FileLines, each destroyed at the end of its round, so
    // ownership stays with the test and each component is freed once, here.
    for (icalcomponent *c : made) icalcomponent_free(c);
}

}  // namespace
