// The serialised-form test says a line is in libical's written form only
// when libical, given the line, makes one property of it and writes that
// property back as the line folded. Judged by libical itself on a table of
// lines, on a cross of property, parameter and value shapes, on lines long
// enough to fold, on every item line of the sample calendars and of a
// generated one, and on many mutations of those lines. And the fold is
// libical's for lines of every length and kind of character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/gencal/calendar_generator.h"
#include "plugin/text/content_line.h"
#include "plugin/text/line_certainty.h"
#include "plugin/text/line_serialised.h"
#include "plugin/text/property_text.h"
#include "tests/plugin/clean_line_oracle.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::BrokenSerialisedPromise;
using kavo::test::IsParserLine;
using kavo::test::ItemLine;
using kavo::test::ReadLineWithLibical;

// Checks every promise the answer makes for the line; the answer.
bool CheckLine(icalcomponent_kind parent, std::string_view line) {
    const bool serialised = wincal_IsSerialisedForm(parent, line);
    if (serialised) {
        EXPECT_TRUE(wincal_IsCleanItemLine(parent, line)) << line;
        EXPECT_EQ(BrokenSerialisedPromise(line, ReadLineWithLibical(parent, line)), "") << line;
    }
    return serialised;
}

// Whether libical writes the line back as it is (folded), whatever the
// test says.
bool LibicalWritesBack(icalcomponent_kind parent, std::string_view line) {
    return BrokenSerialisedPromise(line, ReadLineWithLibical(parent, line)).empty();
}

// The judge sees each way a line can fail to be written back.
TEST(LineSerialisedTest, OracleSeesEachFault) {
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"DTSTART:20240101", "libical writes [DTSTART;VALUE=DATE:20240101\n]"},
        {"CATEGORIES:a,b", "2 properties"},
        {"SUMMARY;LANGUAGE=\"en\":x", "libical writes [SUMMARY;LANGUAGE=en:x\n]"},
        {"TRIGGER:PT0H15M", "libical writes [TRIGGER:PT15M\n]"},
        {"NOSUCHNAME:x", "an X-LIC-ERROR property"},
    };
    for (const auto &[line, fault] : faults) {
        const std::string broken = BrokenSerialisedPromise(line, ReadLineWithLibical(ICAL_VEVENT_COMPONENT, line));
        EXPECT_NE(broken.find(fault), std::string::npos) << line << ": " << broken;
    }
    EXPECT_TRUE(LibicalWritesBack(ICAL_VEVENT_COMPONENT, "X-A:b"));
}

// What the test says of a line, and what libical does with it.
enum class Verdict {
    kSure,       // in the serialised form, and the test says so
    kRewritten,  // libical writes something else (or not one property)
    kMissed,     // libical writes it back, but the test is not sure
};

struct Case {
    std::string_view line;
    Verdict verdict;
};

// Lines of each shape the test knows, and of the shapes libical changes.
TEST(LineSerialisedTest, JudgesLinesOfEachShape) {
    using enum Verdict;
    const Case cases[] = {
        // Texts and their escapes.
        {"SUMMARY:Lunch", kSure},
        {"SUMMARY:a\\,b\\;c\\nd\\\\e \"q\"", kSure},
        {"SUMMARY:Réunion – 東京本社 5F", kSure},
        {"summary:lower-case name", kRewritten},
        {"SUMMARY:  leading blanks", kRewritten},
        {"SUMMARY:a;b", kRewritten},
        {"SUMMARY:a,b", kRewritten},
        {"SUMMARY:a\\Nb", kRewritten},
        {"SUMMARY:a\\tb", kRewritten},
        {"SUMMARY:a\\xb", kRewritten},
        {"SUMMARY:a\\\"b", kRewritten},
        {"SUMMARY:ends in a backslash\\", kRewritten},
        {"SUMMARY;VALUE=TEXT:x", kRewritten},
        {"DESCRIPTION;ALTREP=\"cid:part1@example.com\":Text: with colons", kSure},
        {"DESCRIPTION;LANGUAGE=de:Bitte die Unterlagen vorab lesen\\; Rückfragen", kSure},
        {"UID:040000008200E00074C5B7101A82E008", kSure},
        {"RELATED-TO;RELTYPE=PARENT:uid-1", kSure},
        {"COMMENT:a\tb", kMissed},  // a tab is written as it is; the test takes no control byte
        {"CATEGORIES:Business", kSure},
        {"CATEGORIES:a;b", kSure},
        {"CATEGORIES:a,b", kRewritten},
        {"RESOURCES:Projector", kSure},
        // X properties: ';' and ',' stay as they are.
        {"X-MICROSOFT-CDO-BUSYSTATUS:BUSY", kSure},
        {"X-A;X-B=1:a,b;c\\nd\\\\e", kSure},
        {"X-BT-COMP-HASH:0123456789abcdefABCDEF+/xyz", kSure},
        {"X-A:a\\;b", kRewritten},
        {"X-A:a\\,b", kRewritten},
        {"X-ALT-DESC;FMTTYPE=text/html:<!DOCTYPE HTML>\\n<HTML>", kSure},
        // Dates and date-times: VALUE only where it is not the default, and first.
        {"DTSTART:20240101T090000Z", kSure},
        {"DTSTART;TZID=Europe/Berlin:20240101T090000", kSure},
        {"DTSTART;TZID=大阪、札幌、東京:20240101T023900", kSure},
        {"DTSTART;TZID=\"W. Europe Standard Time\":20240101T090000", kRewritten},
        {"DTSTART;TZID=\"GMT+05:30\":20240101T090000", kSure},
        {"DTSTART;VALUE=DATE:20240101", kSure},
        {"DTSTART:20240101", kRewritten},
        {"DTSTART;VALUE=DATE-TIME:20240101T090000", kRewritten},
        {"DTSTART;TZID=Europe/Berlin;VALUE=DATE:20240101", kRewritten},
        {"DTSTART;VALUE=DATE;TZID=Europe/Berlin:20240101", kSure},
        {"DTEND;VALUE=DATE:20240102", kSure},
        {"DUE:20240110T051800Z", kSure},
        {"RECURRENCE-ID;TZID=Europe/Paris:20040315T183000", kSure},
        {"COMPLETED:20040323T230000Z", kSure},
        {"DTSTAMP:20231126T000000Z", kSure},
        {"CREATED:20041012T001849Z", kSure},
        {"LAST-MODIFIED:20041012T001849Z", kSure},
        {"EXDATE;TZID=Europe/Paris:20040710T110000", kSure},
        {"EXDATE;VALUE=DATE:20050101", kSure},
        {"EXDATE:20240101T090000,20240108T090000", kRewritten},
        {"RDATE:20240101T090000Z", kMissed},
        // Durations and triggers, printed the one way.
        {"DURATION:PT1H30M", kSure},
        {"DURATION:P1W", kSure},
        {"DURATION:-P1DT2H", kSure},
        {"DURATION:P0D", kRewritten},
        {"DURATION:+PT1H", kRewritten},
        {"DURATION:PT01H", kRewritten},
        {"TRIGGER:-PT15M", kSure},
        {"TRIGGER:PT0S", kSure},
        {"TRIGGER:-PT0S", kRewritten},
        {"TRIGGER:-PT00H15M00S", kRewritten},
        {"TRIGGER;RELATED=END:-P1D", kSure},
        {"TRIGGER;RELATED=start:-P1D", kRewritten},
        {"TRIGGER;VALUE=DATE-TIME:20240101T090000Z", kSure},
        {"TRIGGER;VALUE=DURATION:-PT15M", kRewritten},
        // Rules, printed in libical's order.
        {"RRULE:FREQ=WEEKLY", kSure},
        {"RRULE:FREQ=WEEKLY;COUNT=10;INTERVAL=2;BYDAY=MO,TU,FR;WKST=SU", kSure},
        {"RRULE:FREQ=YEARLY;UNTIL=20301231T235959Z;BYDAY=-1SU;BYMONTH=3", kSure},
        {"RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", kSure},
        {"RRULE:FREQ=DAILY;BYMINUTE=0,30;BYHOUR=0,12", kSure},
        {"RRULE:FREQ=DAILY;BYHOUR=0,12;BYMINUTE=0,30", kRewritten},
        {"RRULE:FREQ=MONTHLY;BYDAY=3SA;UNTIL=20301231T235959Z", kRewritten},
        {"RRULE:FREQ=WEEKLY;INTERVAL=1;UNTIL=20040717T160000Z", kRewritten},
        {"RRULE:FREQ=WEEKLY;WKST=MO", kRewritten},
        {"RRULE:FREQ=WEEKLY;BYDAY=FR,MO", kRewritten},
        {"RRULE:FREQ=MONTHLY;BYDAY=+1MO", kRewritten},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=01", kRewritten},
        {"RRULE:freq=weekly", kRewritten},
        {"RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", kRewritten},
        {"RRULE;X-BUSYMAC-REGENERATE=TRASH:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", kSure},
        {"EXRULE:FREQ=DAILY;COUNT=3", kSure},
        // Whole numbers and enumerated words.
        {"SEQUENCE:0", kSure},
        {"PRIORITY:5", kSure},
        {"PERCENT-COMPLETE:100", kSure},
        {"SEQUENCE:007", kRewritten},
        {"SEQUENCE:+1", kRewritten},
        {"SEQUENCE:-0", kRewritten},
        {"STATUS:CONFIRMED", kSure},
        {"STATUS:NEEDS ACTION", kSure},
        {"STATUS:Unknown-word", kSure},
        {"STATUS:confirmed", kRewritten},
        {"CLASS:PUBLIC", kSure},
        {"TRANSP:TRANSPARENT", kSure},
        {"ACTION:DISPLAY", kSure},
        {"ACTION:Display", kRewritten},
        // Addresses and their parameters: quoted exactly where libical quotes.
        {"ATTENDEE;CN=A B;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:a@example.com", kSure},
        {"ATTENDEE;CUTYPE=INDIVIDUAL;CN=x@example.com;ROLE=REQ-PARTICIPANT:MAILTO:x@example.com", kSure},
        {"ORGANIZER;CN=\"Smith, John\":mailto:john@example.com", kSure},
        {"ORGANIZER;CN=\"Meher Tendjoukian\":MAILTO:meher@example.com", kRewritten},
        {"ATTENDEE;ROLE=chair:mailto:a@example.com", kRewritten},
        {"ATTENDEE;ROLE=X-ODD:mailto:a@example.com", kSure},
        {"ATTENDEE;DELEGATED-TO=\"mailto:b@example.com\":mailto:a@example.com", kSure},
        {"ATTENDEE;DELEGATED-TO=a,b:mailto:a@example.com", kRewritten},
        {"ATTENDEE;CN=a^nb:mailto:a@example.com", kMissed},
        {"ATTENDEE;CN=a^^b:mailto:a@example.com", kRewritten},
        {"ATTENDEE;cn=A:mailto:a@example.com", kRewritten},
        {"ATTENDEE;X-REPLYTIME=16021023T001800Z;RSVP=TRUE:mailto:a@example.com", kSure},
        {"ATTENDEE:mailto:niccokunzmann@googlemail.com", kSure},
        {"ATTENDEE;VALUE=CAL-ADDRESS:mailto:a@example.com", kRewritten},
        {"URL:http://example.com/", kSure},
        {"URL;VALUE=URI:http://example.com/", kRewritten},
        {"ATTACH:http://example.com/a.doc", kSure},
        {"ATTACH;VALUE=URI:http://example.com/a.doc", kRewritten},
        {"ATTACH;VALUE=BINARY;ENCODING=BASE64:AAAA", kMissed},
        {"ATTACH;FMTTYPE=text/plain:http://example.com/a.txt", kMissed},
        // Not clean, or not known.
        {"GEO:1.5;2.5", kRewritten},
        {"NOSUCHNAME:x", kRewritten},
        {"X-LIC-ERROR:x", kRewritten},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const bool sure = CheckLine(ICAL_VEVENT_COMPONENT, c.line);
        EXPECT_EQ(sure, c.verdict == Verdict::kSure);
        if (!sure) {
            EXPECT_EQ(LibicalWritesBack(ICAL_VEVENT_COMPONENT, c.line), c.verdict == Verdict::kMissed);
        }
    }
    // Parameters too long for the parser's own buffers (it reads those
    // another way).
    const std::string long_name(100, 'n'), long_words = "Smith, " + std::string(90, 'j') + " Jr";
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "ATTENDEE;CN=\"" + long_words + "\":mailto:a@example.com"));
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "ATTENDEE;CN=" + long_name + ":mailto:a@example.com"));
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "DTSTART;TZID=" + long_name + ":20240101T090000"));
    EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, "X-" + long_name + ";X-" + long_name + "=" + long_name + ":v"));
    EXPECT_FALSE(CheckLine(ICAL_VEVENT_COMPONENT, "ATTENDEE;CN=\"" + long_words + " \":mailto:a@example.com"));
    // The parent: items and alarms only.
    EXPECT_TRUE(CheckLine(ICAL_VTODO_COMPONENT, "DUE;VALUE=DATE:20240110"));
    EXPECT_TRUE(CheckLine(ICAL_VALARM_COMPONENT, "REPEAT:2"));
    EXPECT_TRUE(CheckLine(ICAL_VALARM_COMPONENT, "X-WR-ALARMUID:E51E2B4A-0C77-4BE2-9C29-B55C5C1E8E5F"));
    EXPECT_FALSE(wincal_IsSerialisedForm(ICAL_VJOURNAL_COMPONENT, "SUMMARY:x"));
    EXPECT_FALSE(wincal_IsSerialisedForm(ICAL_VCALENDAR_COMPONENT, "SUMMARY:x"));
}

// Every word libical knows for an enumerated property, as it spells it and
// in other letter cases: a word it would spell in capitals is never sure
// in small letters.
TEST(LineSerialisedTest, JudgesEveryWordOfEachEnumeratedProperty) {
    struct Range {
        std::string_view name;
        int first, last;  // the enumeration's X and NONE
    };
    const Range ranges[] = {{"ACTION", ICAL_ACTION_X, ICAL_ACTION_NONE},
                            {"CLASS", ICAL_CLASS_X, ICAL_CLASS_NONE},
                            {"STATUS", ICAL_STATUS_X, ICAL_STATUS_NONE},
                            {"TRANSP", ICAL_TRANSP_X, ICAL_TRANSP_NONE}};
    for (const Range &range : ranges)
        for (int e = range.first + 1; e < range.last; ++e) {
            const char *word = icalproperty_enum_to_string(e);
            if (!word || !*word) continue;
            std::string lower(word), mixed(word);
            for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (size_t i = 1; i < mixed.size(); ++i)
                mixed[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[i])));
            const std::string name(range.name);
            EXPECT_TRUE(CheckLine(ICAL_VEVENT_COMPONENT, name + ":" + word)) << word;
            CheckLine(ICAL_VEVENT_COMPONENT, name + ":" + lower);
            CheckLine(ICAL_VEVENT_COMPONENT, name + ":" + mixed);
            CheckLine(ICAL_VEVENT_COMPONENT, name + ":" + mixed + "x");
        }
}

// Every property with parameters of each kind and shape and values of each
// kind: the cross of what the parser and the printer decide.
TEST(LineSerialisedTest, JudgesEveryPropertyParameterAndValueSoundly) {
    // clang-format off
    const std::string_view names[] = {
        "ACTION", "ATTACH", "ATTENDEE", "CATEGORIES", "CLASS", "COMMENT", "COMPLETED", "CONTACT", "CREATED",
        "DESCRIPTION", "DTEND", "DTSTAMP", "DTSTART", "DUE", "DURATION", "EXDATE", "EXRULE", "LAST-MODIFIED",
        "LOCATION", "ORGANIZER", "PERCENT-COMPLETE", "PRIORITY", "RDATE", "RECURRENCE-ID", "RELATED-TO",
        "REPEAT", "RESOURCES", "RRULE", "SEQUENCE", "STATUS", "SUMMARY", "TRANSP", "TRIGGER", "UID", "URL",
        "X-FOO", "Summary", "GEO"};
    const std::string_view parameters[] = {
        "", ";VALUE=DATE", ";VALUE=DATE-TIME", ";VALUE=TEXT", ";VALUE=DURATION", ";VALUE=URI",
        ";VALUE=BINARY", ";VALUE=RECUR", ";VALUE=INTEGER", ";VALUE=CAL-ADDRESS", ";VALUE=PERIOD",
        ";TZID=Europe/Berlin", ";TZID=\"a b\"", ";TZID=\"a;b\"", ";CN=x", ";CN=\"x, y\"", ";CN=\"x\"",
        ";LANGUAGE=en", ";ROLE=CHAIR", ";ROLE=chair", ";ROLE=\"CHAIR\"", ";PARTSTAT=X-ODD", ";RSVP=TRUE",
        ";RELATED=END", ";ENCODING=BASE64", ";ENCODING=QUOTED-PRINTABLE", ";FMTTYPE=text/plain",
        ";X-A=1", ";X-A=\"1:2\"", ";X-A=a^nb", ";CN=x;VALUE=DATE", ";VALUE=DATE;CN=x", ";CN=x;ROLE=CHAIR"};
    const std::string_view values[] = {
        "text", "a\\,b\\;c", "a;b", "a,b", "a\\nb", "20240101", "20240101T090000", "20240101T090000Z",
        "20240101T090000Z,20240102T090000Z", "-PT15M", "PT0H15M", "P1W", "PT0S", "FREQ=DAILY",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "FREQ=WEEKLY;INTERVAL=1", "7", "07", "-3", "mailto:a@b.c",
        "CONFIRMED", "confirmed", "PUBLIC", "OPAQUE", "DISPLAY", "http://example.com/", "1.5;2.5"};
    // clang-format on
    size_t sure = 0, lines = 0;
    for (std::string_view name : names)
        for (std::string_view parameter : parameters)
            for (std::string_view value : values) {
                const std::string line = std::string(name) + std::string(parameter) + ":" + std::string(value);
                SCOPED_TRACE(line);
                ++lines;
                sure += CheckLine(ICAL_VEVENT_COMPONENT, line);
            }
    std::cout << sure << " of " << lines << " crossed lines sure\n";
}

// Each byte and escape that decides a text, at every place of a value
// (the test passes over runs of bytes at once): the answer is the same
// wherever it stands.
TEST(LineSerialisedTest, JudgesEachTextByteWhereverItStands) {
    const std::string_view prefixes[] = {"SUMMARY:", "CATEGORIES:", "X-A:", "ATTENDEE:"};
    const std::string_view marks[] = {";",  ",",    "\\", "\\n", "\\N",  "\\;", "\\,", "\\\\", "\x01",
                                      "\t", "\x7F", "\"", "é",   "\xFF", "^",   ":",   "\\x"};
    for (std::string_view prefix : prefixes)
        for (std::string_view mark : marks) {
            std::optional<bool> first;
            for (size_t at = 1; at <= 30; ++at) {
                std::string line(prefix);
                line += std::string(at, 'a') + std::string(mark) + std::string(30 - at, 'b');
                SCOPED_TRACE(line);
                const bool sure = CheckLine(ICAL_VEVENT_COMPONENT, line);
                if (!first) first = sure;
                EXPECT_EQ(sure, *first);
            }
        }
}

// Lines long enough to fold, of known properties with parameters: cut at
// every length around libical's 75 bytes, with characters of one to four
// bytes, blanks, ';' and ':' where the cut falls.
TEST(LineSerialisedTest, JudgesFoldedLinesSoundly) {
    const std::string_view prefixes[] = {"SUMMARY:", "DESCRIPTION;LANGUAGE=en:", "X-A:",
                                         "ATTENDEE;CN=\"Smith, John\";ROLE=REQ-PARTICIPANT:mailto:",
                                         "LOCATION;ALTREP=\"http://example.com/a;b\":"};
    const std::string_view fillers[] = {"a", "é", "東", "😀", " ", "a b", "\\n", "\\;", ";", ":", "x:y", "\\\\"};
    size_t sure = 0, lines = 0;
    for (std::string_view prefix : prefixes)
        for (std::string_view filler : fillers)
            for (std::string_view mark : {"", "é", "東", "😀", " ", ";"})
                for (size_t length = 60; length <= 160; ++length) {
                    std::string line(prefix);
                    while (line.size() < length) line += filler;
                    // The mark falls on each place of the first and second cut.
                    const size_t at = 66 + length % 14;
                    if (at < line.size()) line.insert(at, mark);
                    if (line.back() == ' ' || line.back() == '\\') line += 'z';
                    SCOPED_TRACE(line);
                    ++lines;
                    sure += CheckLine(ICAL_VEVENT_COMPONENT, line);
                }
    std::cout << sure << " of " << lines << " folded lines sure\n";
    EXPECT_GT(sure, 0u);
}

// The fold alone, against libical's serialiser of X properties (whose name
// and value it writes as they are) of every length and kind of byte,
// including bytes no UTF-8 character starts with and CR LF cut in two.
TEST(LineSerialisedTest, FoldsAsLibical) {
    struct PropertyFree {
        void operator()(icalproperty *p) const { icalproperty_free(p); }
    };
    // clang-format off
    const std::string_view fillers[] = {"a", "é", "東", "😀", " ", ";", ":", "ab;", "\x80", "\xF4\x80", "a\x80",
                                        "é a", "東京 :", "x y;z", "\xC3\xA9\x80"};
    // clang-format on
    size_t checked = 0;
    for (std::string_view name : {"X-A", "X-MICROSOFT-CDO-BUSYSTATUS", "X-A-VERY-LONG-NAME-OF-AN-EXTENSION-PROPERTY"})
        for (std::string_view filler : fillers)
            for (size_t length = 1; length <= 240; ++length) {
                std::string value;
                while (value.size() < length) value += filler;
                std::unique_ptr<icalproperty, PropertyFree> property(icalproperty_new_x(value.c_str()));
                ASSERT_TRUE(property);
                icalproperty_set_x_name(property.get(), std::string(name).c_str());
                const std::string libical = wincal_PropertyText(property.get());
                std::string folded;
                wincal_AppendFoldedAsLibical(folded, std::string(name) + ":" + value);
                ASSERT_EQ(folded, libical) << name << ":" << value;
                ++checked;
            }
    // Appending keeps what is there.
    std::string out = "kept\n";
    wincal_AppendFoldedAsLibical(out, "X-A:b");
    EXPECT_EQ(out, "kept\nX-A:b\n");
    std::cout << checked << " lines folded as libical folds them\n";
}

std::vector<std::filesystem::path> SampleFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(KAVO_SAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".ics") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool IsItemKind(icalcomponent_kind kind) {
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT || kind == ICAL_VALARM_COMPONENT;
}

// The calendars the test reads: every sample, and a generated one.
struct Calendar {
    std::string name;
    std::string bytes;
};

std::vector<Calendar> Calendars() {
    std::vector<Calendar> calendars;
    for (const auto &file : SampleFiles())
        calendars.push_back({file.parent_path().filename().string() + "/" + file.filename().string(),
                             kavo::test::ReadFile(file.string())});
    calendars.push_back({"generated/1000 items", kavo::bench::GenerateCalendar({1000, 1})});
    return calendars;
}

// How many of a set of calendars' item lines are sure, and of their items
// how many have every line sure.
TEST(LineSerialisedTest, JudgesEveryItemLineSoundly) {
    struct Tally {
        size_t lines = 0, sure = 0, items = 0, sure_items = 0;
    };
    std::map<std::string, Tally> by_group;
    // Unsure lines by name, and of those the ones libical writes back.
    std::map<std::string, size_t> unsure_names, missed_names;
    for (const Calendar &calendar : Calendars()) {
        size_t items = 0;
        const std::vector<ItemLine> lines = kavo::test::ItemLinesOf(calendar.bytes, &items);
        const std::string group = calendar.name.substr(0, calendar.name.find('/'));
        Tally &tally = by_group[group];
        tally.items += items;
        std::vector<bool> unsure(items + 1, false);
        for (const ItemLine &l : lines) {
            if (!IsItemKind(l.parent)) continue;
            SCOPED_TRACE(calendar.name + ": " + l.line);
            ++tally.lines;
            if (CheckLine(l.parent, l.line)) {
                ++tally.sure;
                continue;
            }
            unsure[l.item] = true;
            const std::string name(wincal_LineName(l.line));
            ++unsure_names[name];
            if (LibicalWritesBack(l.parent, l.line)) ++missed_names[name];
        }
        for (size_t i = 1; i <= items; ++i) tally.sure_items += !unsure[i];
    }
    for (const auto &[group, t] : by_group)
        std::cout << group << ": " << t.sure << " of " << t.lines << " item lines sure, " << t.sure_items << " of "
                  << t.items << " items with every line sure\n";
    std::cout << "unsure lines by name:";
    for (const auto &[name, count] : unsure_names) std::cout << ' ' << name << '=' << count;
    std::cout << "\nof them written back by libical:";
    for (const auto &[name, count] : missed_names) std::cout << ' ' << name << '=' << count;
    std::cout << '\n';
    EXPECT_GT(by_group["generated"].sure, 0u);
}

// Byte flips, cuts, inserted characters that matter to the parser or the
// printer, and case changes of item lines: every mutant judged sure must
// be written back.
TEST(LineSerialisedTest, JudgesMutatedItemLinesSoundly) {
    std::vector<ItemLine> pool;
    for (const Calendar &calendar : Calendars()) {
        size_t items = 0;
        for (ItemLine &l : kavo::test::ItemLinesOf(calendar.bytes, &items))
            if (IsItemKind(l.parent) && l.line.size() < 400) pool.push_back(std::move(l));
    }
    ASSERT_FALSE(pool.empty());
    std::mt19937 random(29);
    const std::string inserts = ";:\"\\,=0123456789 -TZPWDHMS^nN\t";
    size_t tried = 0, sure = 0;
    for (int round = 0; round < 6000; ++round) {
        const ItemLine &source = pool[random() % pool.size()];
        const std::string line = kavo::test::MutatedLine(source.line, random, inserts, true);
        if (!IsParserLine(line)) continue;
        SCOPED_TRACE(line);
        ++tried;
        sure += CheckLine(source.parent, line);
    }
    std::cout << sure << " of " << tried << " mutated lines judged sure\n";
}

}  // namespace
