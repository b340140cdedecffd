// The clean-line test says a line is clean only when libical's parser
// reads it cleanly: judged by the parser itself on a table of lines, on
// every item line of the sample calendars, and on many mutations of those
// lines; and the text it gives for a clean TEXT line is libical's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <strings.h>

#include "plugin/text/content_line.h"
#include "plugin/text/line_certainty.h"
#include "plugin/text/parser_feed.h"
#include "tests/plugin/clean_line_oracle.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::BrokenCleanPromise;
using kavo::test::BrokenTextPromise;
using kavo::test::IsParserLine;
using kavo::test::ReadLineWithLibical;

// Checks every promise the two answers make for the line; the answer of
// the clean-line test.
bool CheckLine(icalcomponent_kind parent, std::string_view line) {
    // The two answers are asked for separately: the clean-line test depends on the parent, while
    // the text one is given only the line and so answers the same under any parent.
    const bool clean = wincal_IsCleanItemLine(parent, line);
    std::string text;
    const bool has_text = wincal_CleanTextValue(line, &text);
    // A text given is a second promise: the line must also be clean in an event. The check names
    // VEVENT whatever parent was passed in, because the text answer knows no parent.
    if (has_text) {
        EXPECT_TRUE(wincal_IsCleanItemLine(ICAL_VEVENT_COMPONENT, line)) << line;
    }
    // With neither answer given there is no promise to hold, so libical is not asked. A false
    // result therefore means the test was not sure, not that libical rejects the line.
    if (!clean && !has_text) return false;
    // One reading by libical serves both checks below, which compare it with different promises.
    const kavo::test::LineOutcome outcome = ReadLineWithLibical(parent, line);
    // The oracle describes what went wrong as a string, so the empty string is the sign of a kept
    // promise.
    if (clean) {
        EXPECT_EQ(BrokenCleanPromise(line, outcome), "") << "judged clean: " << line;
    }
    if (has_text) {
        EXPECT_EQ(BrokenTextPromise(text, outcome), "") << "text of: " << line;
    }
    // A broken promise is reported by the EXPECTs above and does not change the result, so callers
    // can use it for expected answers and for counts.
    return clean;
}

// The judge itself sees each way a line can go wrong.
TEST(LineCertaintyTest, OracleSeesEachFault) {
    // Each line is paired with a piece of the message the oracle must give for it. The comparison
    // below is a search, so the message may say more than that piece.
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"NOSUCHNAME:x", "an X-LIC-ERROR property"},
        {"SUMMARY:", "an X-LIC-ERROR property"},
        {"DTSTART:2020-1", "an X-LIC-ERROR property"},
        {"RRULE:FREQ=NEVER", "an X-LIC-ERROR property"},
    };
    for (const auto &[line, fault] : faults) {
        const std::string broken = BrokenCleanPromise(line, ReadLineWithLibical(ICAL_VEVENT_COMPONENT, line));
        EXPECT_NE(broken.find(fault), std::string::npos) << line << ": " << broken;
    }
    // The opposite check: an oracle that complained of every line would pass the loop above, but
    // not this.
    EXPECT_EQ(BrokenCleanPromise("X-A:b", ReadLineWithLibical(ICAL_VEVENT_COMPONENT, "X-A:b")), "");
    // icalerrno: most clean lines leave it, one with a VALUE parameter clears it.
    EXPECT_EQ(ReadLineWithLibical(ICAL_VEVENT_COMPONENT, "DTSTART:20200101").error, kavo::test::kErrnoBefore);
    EXPECT_EQ(ReadLineWithLibical(ICAL_VEVENT_COMPONENT, "DTSTART;VALUE=DATE:20200101").error, ICAL_NO_ERROR);
    // The stderr probe is tried both ways too: a call that writes must be noticed, and one that
    // does nothing must not.
    EXPECT_TRUE(kavo::test::CallWritesStderr([] { std::fputs("x", stderr); }));
    EXPECT_FALSE(kavo::test::CallWritesStderr([] {}));
}

// A table entry, where clean is the exact answer expected of the clean-line test. An entry with
// false fixes where the test declines; it is no statement about libical, since CheckLine may
// return before asking it.
struct Case {
    std::string_view line;
    bool clean;
};

// The exact answer is compared here, so a test that grows more cautious fails as well as one that
// grows too bold. The crossed and mutated lines further down catch only the second.
TEST(LineCertaintyTest, JudgesLinesOfEachKindOfValue) {
    const Case cases[] = {
        // Text, escapes and odd characters.
        {"SUMMARY:Lunch", true},
        {"summary:lower-case name", true},
        {"SUMMARY:  leading blanks", true},
        {"SUMMARY:a\\,b\\;c\\nd\\\\e\\x\"q\"", true},
        {"SUMMARY:ends in a backslash\\", true},
        {"DESCRIPTION;LANGUAGE=de;ALTREP=\"cid:x;y:z\":Text: with colons; and semicolons", true},
        {"SUMMARY:", false},
        {"SUMMARY;LANGUAGE=:x", false},
        {"SUMMARY;=x:y", false},
        {"SUMMARY;:x", false},
        {"SUMMARY;LANGUAGE=\"en:x", false},
        {"SUMMARY;VALUE=TEXT:x", true},
        {"SUMMARY;VALUE=INTEGER:x", false},
        {"SEQUENCE;VALUE=TEXT:1", false},
        {"UID:040000008200E00074C5B7101A82E008", true},
        {"UID;X-FOO=\"a b\":uid with blanks", true},
        // Names.
        {"NOSUCHNAME:x", false},
        {"X-MICROSOFT-CDO-BUSYSTATUS:BUSY", true},
        {"x-lower:x", false},
        {"X-:x", false},
        {"X-BAD_UNDERSCORE/SLASH:TRUE", true},
        {"X-A\"B:x", false},
        {"X-A B:x", false},
        {"X-LIC-ERROR:x", false},
        {"X-FOO;VALUE=DATE:20200101", false},
        {"X-FOO;X-BAR=1:a,b\\,c", true},
        {"BEGIN:VALARM", false},
        {"END:VEVENT", false},
        {"DTSTART\"x\":20200101", false},
        {":x", false},
        // Dates and date-times.
        {"DTSTART:20200101T090000Z", true},
        {"DTSTART;TZID=Europe/Berlin:20200101T090000", true},
        {"DTSTART;TZID=\"W. Europe Standard Time\":20200101T090000", true},
        {"DTSTART;TZID=GMT+05:30:20200101T090000", false},
        {"DTSTART;VALUE=DATE:20200101", true},
        {"DTEND;VALUE=DATE-TIME:20200101T090000", true},
        {"DTSTART;VALUE=PERIOD:20200101", false},
        {"DTSTART:2020-01-01", false},
        {"DTSTART:20200101T0900", false},
        {"DTSTART:2020010", false},
        {"DTSTART:00000000", false},
        {"DTSTART: 20200101", false},
        {"DTSTAMP:20200101T090000Z", true},
        {"LAST-MODIFIED:20200101T090000Z", true},
        {"EXDATE:20200101T090000,20200108T090000", true},
        {"EXDATE;TZID=Tokyo Standard Time:20200101T090000,20200108T090000", true},
        {"EXDATE;VALUE=DATE:20200101,20200108", true},
        {"EXDATE:20200101T090000,", false},
        {"EXDATE:20200101T090000,,20200102", false},
        {"EXDATE:20200101T090000,x", false},
        {"RDATE;VALUE=PERIOD:20200101T090000Z/PT1H", false},
        {"RECURRENCE-ID;TZID=x:20200101T090000", true},
        // Durations and triggers.
        {"DURATION:PT1H30M", true},
        {"DURATION:P1W", true},
        {"DURATION:-P1DT2H", true},
        {"DURATION:P1W2D", false},
        {"DURATION:PT", false},
        {"DURATION:1H", false},
        {"TRIGGER:-PT15M", true},
        {"TRIGGER;RELATED=END:PT0S", true},
        {"TRIGGER;VALUE=DATE-TIME:20200101T090000Z", true},
        {"TRIGGER:20200101T090000Z", false},
        {"TRIGGER;VALUE=DURATION:-PT30M", true},
        {"TRIGGER:-PT15", false},
        // Rules.
        {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,-1FR;WKST=SU", true},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=10", true},
        {"RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20301231T235959Z", true},
        {"RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", true},
        {"RRULE:FREQ=DAILY;COUNT=0", false},
        {"RRULE:FREQ=DAILY;COUNT=3;UNTIL=20200101", false},
        {"RRULE:FREQ=DAILY;FREQ=WEEKLY", false},
        {"RRULE:INTERVAL=2", false},
        {"RRULE:FREQ=FORTNIGHTLY", false},
        {"RRULE:FREQ=WEEKLY;BYDAY=XX", false},
        {"RRULE:FREQ=YEARLY;BYMONTH=13", false},
        {"RRULE:FREQ=DAILY;", false},
        // Whole numbers and words.
        {"SEQUENCE:0", true},
        {"PRIORITY:5", true},
        {"PERCENT-COMPLETE:100", true},
        {"SEQUENCE:x", false},
        {"STATUS:CONFIRMED", true},
        {"STATUS:NOT-A-STATUS", true},
        {"STATUS:NEEDS ACTION", true},
        {"CLASS:PRIVATE", true},
        {"TRANSP:OPAQUE", true},
        {"ACTION:DISPLAY", true},
        {"CATEGORIES:Business,Meeting", true},
        {"CATEGORIES:a\\,b", false},
        // Addresses.
        {"ORGANIZER;CN=\"Smith, John\":mailto:john@example.com", true},
        {"ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;CN=A B:mailto:a@example.com", true},
        {"ATTENDEE;NOSUCHPARAM=1:mailto:a@example.com", false},
        {"ATTENDEE;ROLE=REQ-PARTICIPANT:", false},
        {"SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:m=F6chen", true},
        {"ATTACH:http://example.com/a.doc", true},
        {"ATTACH;VALUE=BINARY;ENCODING=BASE64:AAAA", true},
        {"ATTACH;VALUE=BINARY;ENCODING=BASE64:not base64: at all", true},
        {"ATTACH;VALUE=URI:Pop", true},
        {"URL:http://example.com/", true},
        {"URL;VALUE=URI:http://example.com/", true},
        {"ORGANIZER;VALUE=CAL-ADDRESS:mailto:a@example.com", true},
    };
    for (const Case &c : cases) {
        // Failures inside CheckLine are reported at the same few places for every entry, so the
        // trace tells which line was being judged.
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(CheckLine(ICAL_VEVENT_COMPONENT, c.line), c.clean);
    }
    // Parameters too long for the parser's own buffers.
    const std::string long_name(100, 'n');
    // The quoted value is 101 bytes, 100 letters and a blank before the closing quote. The next
    // line gives the 100 letters unquoted, so both ways of reading a long parameter value are
    // tried.
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "ATTENDEE;CN=\"" + long_name + " \":mailto:a@example.com"));
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "ATTENDEE;CN=" + long_name + ":mailto:a@example.com"));
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "DTSTART;TZID=" + long_name + ":20200101T090000"));
    // Property name, parameter name and parameter value are all long at once: 102, 102 and 100
    // bytes.
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "X-" + long_name + ";X-" + long_name + "=" + long_name + ":v"));
    EXPECT_TRUE(CheckLine(ICAL_VTODO_COMPONENT, "DUE;VALUE=DATE:20200101"));
    EXPECT_TRUE(CheckLine(ICAL_VALARM_COMPONENT, "REPEAT:2"));
    // Only the parent can be the reason for these two refusals, as a plain SUMMARY is clean in an
    // event. Calendar and time zone components are not item parents.
    EXPECT_FALSE(wincal_IsCleanItemLine(ICAL_VCALENDAR_COMPONENT, "SUMMARY:x"));
    EXPECT_FALSE(wincal_IsCleanItemLine(ICAL_VTIMEZONE_COMPONENT, "SUMMARY:x"));
}

// Every name with every VALUE type and a value of each kind: the cross
// of what the parser decides by name, type and value.
TEST(LineCertaintyTest, JudgesEveryNameTypeAndValueSoundly) {
    // clang-format off
    const std::string_view names[] = {
        "ACTION", "ATTACH", "ATTENDEE", "CATEGORIES", "CLASS", "COMMENT", "COMPLETED", "CONTACT", "CREATED",
        "DESCRIPTION", "DTEND", "DTSTAMP", "DTSTART", "DUE", "DURATION", "EXDATE", "EXRULE", "GEO",
        "LAST-MODIFIED", "LOCATION", "ORGANIZER", "PERCENT-COMPLETE", "PRIORITY", "RDATE", "RECURRENCE-ID",
        "RELATED-TO", "REPEAT", "RESOURCES", "RRULE", "SEQUENCE", "STATUS", "SUMMARY", "TRANSP", "TRIGGER",
        "UID", "URL", "X-FOO", "FREEBUSY", "REQUEST-STATUS", "TZOFFSETFROM", "METHOD"};
    // clang-format on
    // clang-format off
    const std::string_view types[] = {"",         ";VALUE=TEXT",    ";VALUE=DATE",    ";VALUE=DATE-TIME",
                                      ";VALUE=DURATION", ";VALUE=URI", ";VALUE=BINARY", ";VALUE=CAL-ADDRESS",
                                      ";VALUE=INTEGER",  ";VALUE=RECUR", ";VALUE=PERIOD", ";VALUE=BOOLEAN",
                                      ";VALUE=date",     ";VALUE=X-ODD"};
    // clang-format on
    // clang-format off
    const std::string_view values[] = {"text",       "20200101",         "20200101T090000Z", "-PT15M",
                                       "FREQ=DAILY", "7",                "mailto:a@b.c",     "1.5;2.5",
                                       "a,b",        "20200101,20200102", "TRUE"};
    // clang-format on
    size_t clean = 0;
    // 41 names, 14 types and 11 values make 6314 lines. Most pairings make no sense, and that is
    // the point: no expected answers are listed, and only lines judged clean are held to libical.
    for (std::string_view name : names)
        for (std::string_view type : types)
            for (std::string_view value : values) {
                // A type brings its own semicolon, so the empty one gives a line without
                // parameters: DTSTART, ;VALUE=DATE and 20200101 make DTSTART;VALUE=DATE:20200101,
                // and with the empty type DTSTART:20200101.
                const std::string line = std::string(name) + std::string(type) + ":" + std::string(value);
                SCOPED_TRACE(line);
                clean += CheckLine(ICAL_VEVENT_COMPONENT, line);
            }
    // Without this the test would pass with nothing checked if the clean-line test answered false
    // to everything.
    EXPECT_GT(clean, 0u);
}

// Every parameter name with values of each shape, one or two of them, on
// properties of several kinds.
TEST(LineCertaintyTest, JudgesEveryParameterSoundly) {
    // clang-format off
    const std::string_view names[] = {
        "ALTREP",   "CN",       "CUTYPE", "DELEGATED-FROM", "DELEGATED-TO",  "DIR",    "ENCODING",
        "FMTTYPE",  "LANGUAGE", "MEMBER", "PARTSTAT",       "RANGE",         "RELATED", "RELTYPE",
        "ROLE",     "RSVP",     "SENT-BY", "SCHEDULE-AGENT", "SCHEDULE-FORCE-SEND", "SCHEDULE-STATUS",
        "EMAIL",    "FILENAME", "CHARSET", "TZID",           "tzid",          "X-A",    "x-a",
        "X-LIC-ERRORTYPE", "FBTYPE", "IANA-NAME", "VALUE"};
    // clang-format on
    // clang-format off
    const std::string_view shapes[] = {"x", "\"a;b:c\"", "a b", "a,b", "\"\"", "a^nb", "\"a^'b\"",
                                       "\"a\"b", "DATE-TIME", "\"DATE-TIME\"", "GMT+05:30"};
    // clang-format on
    const std::string_view properties[] = {"SUMMARY", "DTSTART", "ATTENDEE", "X-FOO", "EXDATE"};
    // clang-format off
    const std::string_view values[] = {"text", "20200101T090000", "mailto:a@b.c", "v:w", "20200101T090000,20200102T090000"};
    // clang-format on
    for (size_t p = 0; p < std::size(properties); ++p)
        for (std::string_view name : names)
            for (std::string_view shape : shapes)
                for (std::string_view second : {"", ";CN=x", ";TZID=y"}) {
                    // Property and value are paired by the same index p, so a property added to
                    // one array needs its value at the same place in the other. With p = 1, CN,
                    // the shape a b and ;TZID=y the line is DTSTART;CN=a b;TZID=y:20200101T090000.
                    const std::string line = std::string(properties[p]) + ";" + std::string(name) + "=" +
                                             std::string(shape) + std::string(second) + ":" + std::string(values[p]);
                    SCOPED_TRACE(line);
                    // The answer is dropped because no particular one is expected; CheckLine
                    // itself reports a clean answer that libical contradicts.
                    CheckLine(ICAL_VEVENT_COMPONENT, line);
                    // The same parameters before a value that holds a colon itself. If the test
                    // and the parser disagree on which colon ends the parameters, as they might
                    // after a stray quote or in GMT+05:30, the value they see differs.
                    const std::string colon = std::string(properties[p]) + ";" + std::string(name) + "=" +
                                              std::string(shape) + std::string(second) + ":" + "20200101T090000:x";
                    CheckLine(ICAL_VEVENT_COMPONENT, colon);
                }
}

TEST(LineCertaintyTest, GivesTextAsLibicalUnescapesIt) {
    // The second entry shows the rules together: leading blanks are dropped, an escaped comma,
    // semicolon or backslash loses its backslash, both n and N give a newline, t gives a tab, and
    // an unknown escape such as x gives a blank. A lone backslash at the end vanishes, and a
    // quoted semicolon or colon does not end a parameter.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"UID:plain", "plain"},
        {"UID:  a\\,b\\;c\\nd\\Ne\\\\f\\tg\\x", "a,b;c\nd\ne\\f\tg "},
        {"SUMMARY;LANGUAGE=en:ends\\", "ends"},
        {"UID;X-A=\"q;:\":v", "v"},
    };
    for (const auto &[line, want] : cases) {
        std::string text;
        // ASSERT rather than EXPECT, as without a text there is nothing to compare below.
        ASSERT_TRUE(wincal_CleanTextValue(line, &text)) << line;
        EXPECT_EQ(text, want);
        // The table holds the text to a value written by hand; this holds it to what libical makes
        // of the same line.
        CheckLine(ICAL_VEVENT_COMPONENT, line);
    }
    std::string text;
    // Getting no text does not mean the line is unclean: dates, X properties and CATEGORIES can be
    // clean and are still declined here. An empty UID is declined too.
    EXPECT_FALSE(wincal_CleanTextValue("DTSTART:20200101", &text));
    EXPECT_FALSE(wincal_CleanTextValue("X-FOO:x", &text));
    EXPECT_FALSE(wincal_CleanTextValue("CATEGORIES:x", &text));
    EXPECT_FALSE(wincal_CleanTextValue("UID:", &text));
}

// The item lines of a calendar text, each with the kind of component it
// stands in, and which item (a top component's) it belongs to.
struct ItemLine {
    // The innermost open component, so a line of an alarm has VALARM here and not the event around
    // it.
    icalcomponent_kind parent;
    // Counted from 1; 0 marks lines met before the first event or to-do, such as those of a time
    // zone at the top. Lines of an alarm carry the number of the item that holds it.
    size_t item;
    // An owned copy, because the text the lines are read from ends with ItemLines.
    std::string line;
};

// Walks the text with a stack of open components. The count is added to *items, not set, so the
// caller must start it at 0. For BEGIN:VCALENDAR, BEGIN:VEVENT, SUMMARY:x the stack grows to 2,
// *items becomes 1, and SUMMARY:x is stored with VEVENT and item 1.
std::vector<ItemLine> ItemLines(const std::string &bytes, size_t *items) {
    std::vector<ItemLine> lines;
    const std::string text = wincal_CalendarText(std::string(bytes));
    // Lines come from the reader as C strings, which a NUL byte would cut short, so such a text
    // gives no lines and no items.
    if (text.find('\0') != std::string::npos) return lines;
    std::vector<icalcomponent_kind> open;
    wincal_ParserLines reader(text);
    while (char *raw = reader.Next()) {
        const std::string_view line(raw);
        std::string_view name;
        switch (wincal_BoundaryOf(line, &name)) {
        case wincal_Boundary::kBegin: {
            const icalcomponent_kind kind = icalcomponent_string_to_kind(std::string(name).c_str());
            // Checked before the push: a stack of one means the component stands directly in the
            // calendar. An event nested deeper starts no new item.
            if (open.size() == 1 && (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)) ++*items;
            // Pushed whatever kind the name gave, even an unknown one, so that its END takes off
            // this entry and not the parent's.
            open.push_back(kind);
            break;
        }
        case wincal_Boundary::kEnd:
            // The name after END is not compared with the open component, and an END with nothing
            // open is passed over instead of popping an empty stack.
            if (!open.empty()) open.pop_back();
            break;
        case wincal_Boundary::kNone:
            // A stack of one holds only the calendar's own properties, such as VERSION, which are
            // no item lines.
            if (open.size() >= 2 && !wincal_IsBlankLine(line))
                lines.push_back({open.back(), *items, std::string(line)});
        }
    }
    return lines;
}

std::vector<std::filesystem::path> SampleFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(KAVO_SAMPLES_DIR))
        if (entry.is_regular_file() && (entry.path().extension() == ".ics" || entry.path().extension() == ".vcs"))
            files.push_back(entry.path());
    // Directory order is unspecified. The mutation test picks lines by index with a fixed seed, so
    // it needs the same file order to make the same mutants again.
    std::sort(files.begin(), files.end());
    return files;
}

// The sizes are compared first, which keeps strncasecmp within both views; they need not end in a
// NUL.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ItemLines also returns lines of other nested components, such as time zones, and callers use
// this to leave those out.
bool IsItemKind(icalcomponent_kind kind) {
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT || kind == ICAL_VALARM_COMPONENT;
}

TEST(LineCertaintyTest, JudgesEverySampleLineSoundly) {
    // Counts for the printed summary; an item is clean when none of its judged lines, its alarms'
    // included, was unsure.
    struct Tally {
        size_t lines = 0, clean = 0, items = 0, clean_items = 0;
    };
    std::map<std::string, Tally> by_folder;
    // Unsure lines by name, and of those the ones libical reads cleanly.
    std::map<std::string, size_t> unsure_names, missed_names;
    for (const auto &file : SampleFiles()) {
        size_t items = 0;
        const std::vector<ItemLine> lines = ItemLines(kavo::test::ReadFile(file.string()), &items);
        // Keyed by the name of the folder directly around the file, so folders of the same name in
        // different places share one tally.
        Tally &tally = by_folder[file.parent_path().filename().string()];
        tally.items += items;
        // One slot more than there are items, because items count from 1 and slot 0 takes lines
        // that belong to none.
        std::vector<bool> unsure(items + 1, false);
        for (const ItemLine &l : lines) {
            if (!IsItemKind(l.parent)) continue;
            SCOPED_TRACE(file.filename().string() + ": " + l.line);
            ++tally.lines;
            if (CheckLine(l.parent, l.line)) {
                ++tally.clean;
                std::string uid;
                // Stronger than CheckLine, which lets the text answer be declined: a clean UID
                // line in the samples must also give its text.
                if (SameName(wincal_LineName(l.line), "UID")) {
                    EXPECT_TRUE(wincal_CleanTextValue(l.line, &uid));
                }
            } else {
                unsure[l.item] = true;
                const std::string name(wincal_LineName(l.line));
                ++unsure_names[name];
                // Libical is asked about a line the test was not sure of, to count where it is
                // more cautious than it need be. This is a figure to print, not a failure.
                if (BrokenCleanPromise(l.line, ReadLineWithLibical(l.parent, l.line)).empty()) ++missed_names[name];
            }
        }
        // Starts at 1 to leave out the slot of lines without an item; each item not marked unsure
        // adds one.
        for (size_t i = 1; i <= items; ++i) tally.clean_items += !unsure[i];
    }
    for (const auto &[folder, t] : by_folder)
        std::cout << folder << ": " << t.clean << " of " << t.lines << " item lines clean, " << t.clean_items << " of "
                  << t.items << " items all clean\n";
    std::cout << "unsure lines by name:";
    for (const auto &[name, count] : unsure_names) std::cout << ' ' << name << '=' << count;
    std::cout << "\nof them clean to libical:";
    for (const auto &[name, count] : missed_names) std::cout << ' ' << name << '=' << count;
    std::cout << '\n';
}

// Byte flips, cuts, inserted characters that matter to the parser, and
// case changes of sample lines: every mutant judged clean must be clean.
TEST(LineCertaintyTest, JudgesMutatedSampleLinesSoundly) {
    std::vector<ItemLine> pool;
    for (const auto &file : SampleFiles()) {
        // Needed only because ItemLines counts into it; the mutants do not use item numbers.
        size_t items = 0;
        for (ItemLine &l : ItemLines(kavo::test::ReadFile(file.string()), &items))
            if (IsItemKind(l.parent) && l.line.size() < 400) pool.push_back(std::move(l));
    }
    // An empty pool would make the modulo below divide by zero, so the test stops here.
    ASSERT_FALSE(pool.empty());
    // The fixed seed makes each run try the same mutants while the samples stay the same, so a
    // failure can be repeated.
    std::mt19937 random(29);
    const std::string inserts = ";:\"\\,=0123456789 -TZPW^";
    size_t tried = 0, clean = 0;
    for (int round = 0; round < 6000; ++round) {
        const ItemLine &source = pool[random() % pool.size()];
        const std::string line = kavo::test::MutatedLine(source.line, random, inserts, false);
        // Skipped before tried is raised, so the printed total can be less than the 6000 rounds.
        if (!IsParserLine(line)) continue;
        SCOPED_TRACE(line);
        ++tried;
        // The mutant is judged under the parent its source line stood in, as the answer depends on
        // both.
        clean += CheckLine(source.parent, line);
    }
    std::cout << clean << " of " << tried << " mutated lines judged clean\n";
}

}  // namespace
