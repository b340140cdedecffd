// The open reads the plug-in's own stamp lines without libical's parser and
// gives each property back to its component. The tree and the line memory
// must be exactly what the parse of every line gives: on texts that put a
// stamp line in every place that matters, on every sample file with stamps
// put before its items' boundaries, and with stamps put at random lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "platform/file_system.h"
#include "plugin/text/calendar_read.h"
#include "plugin/text/line_memory.h"
#include "plugin/text/parser_feed.h"
#include "plugin/text/tree_free.h"
#include "tests/support/store_test_env.h"
#include "tests/support/samples.h"

namespace {

// A whole line with its own line end, so it can be inserted at any line start without joining its
// neighbours. The value is 27 characters long; the cases below that lengthen it by one, pad it,
// fold it or end it with a space must stay one step away from this exact form, so a change here
// has to be carried over to them.
constexpr char kStamp[] = "X-BT-COMP-HASH:2jmj7l5rSw0yVb/vlWAYkK/YBwk\n";

// The body follows the calendar's own three lines and must end with a line feed, or END:VCALENDAR
// would run on from its last line.
std::string Calendar(const std::string &body) {
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//stamps//EN\n" + body + "END:VCALENDAR\n";
}

// The inside comes after the last property, so a bare stamp passed here stands directly before
// END:VEVENT, while a stamp followed by kAlarm stands directly before BEGIN:VALARM.
std::string Event(const std::string &inside) {
    return "BEGIN:VEVENT\nUID:one\nDTSTAMP:20240101T000000Z\nDTSTART:20240102T100000Z\nSUMMARY:x\n" + inside +
           "END:VEVENT\n";
}

const std::string kAlarm = "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:r\nTRIGGER:-PT15M\nEND:VALARM\n";

// Everything the open makes of a text: the tree as libical writes it, and
// for each component (depth first) its line memory, with each remembered
// property by its place among the component's properties.
std::string Reading(const std::string &text, bool withhold) {
    // The entries of the line memory refer to components and properties of this one tree, so both
    // are looked at together, before the tree is freed at the end. A text that cannot be read
    // gives a fixed word: two failures compare as equal, and a failure in only one of the two
    // modes shows as a difference.
    FileLines lines;
    icalcomponent *root = wincal_ParseCalendarBytes(text, "test", &lines, withhold);
    if (!root) return "(unreadable)";
    // The _r form hands over a buffer that the caller has to free.
    char *serialised = icalcomponent_as_ical_string_r(root);
    std::string out = serialised ? serialised : "";
    std::free(serialised);
    // The vector serves as a stack. The last child pushed is visited first, which does no harm
    // because both readings walk their trees in the same order.
    for (std::vector<icalcomponent *> open{root}; !open.empty();) {
        icalcomponent *component = open.back();
        open.pop_back();
        std::vector<icalproperty *> properties;
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            // Kept in order so that a remembered property can be named by its index: pointers
            // differ between two parses, places do not. The kinds of property and value are
            // written as well, since two properties can serialise alike and still be typed
            // differently.
            properties.push_back(p);
            out += " kind " + std::to_string(icalproperty_isa(p)) + "/" +
                   std::to_string(icalvalue_isa(icalproperty_get_value(p)));
        }
        out += "\n" + std::string(icalcomponent_kind_to_string(icalcomponent_isa(component))) + ":";
        // A component without an entry adds nothing here, so an entry that exists in only one of
        // the two readings makes the texts differ.
        if (const FileLines::Component *entry = lines.Find(component)) {
            out += " begin " + std::to_string(entry->begin) + " kept " + std::to_string(entry->kept_count);
            const FileLines::PropertyLine *remembered = lines.Properties(*entry);
            for (uint32_t i = 0; i < entry->property_count; ++i) {
                // A remembered property that is not among the component's own ends up with the
                // place properties.size(), one past the last, so a stray pointer appears in the
                // text as a number no real property has.
                size_t place = 0;
                while (place < properties.size() && properties[place] != remembered[i].property) ++place;
                out += " " + std::to_string(place) + "@" + std::to_string(remembered[i].line.offset) + "+" +
                       std::to_string(remembered[i].line.length);
            }
        }
        for (icalcompiter it = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT); icalcompiter_deref(&it);
             icalcompiter_next(&it))
            open.push_back(icalcompiter_deref(&it));
    }
    wincal_FreeComponentTree(root);
    return out;
}

// Counts the stamp lines kept from the parser. The tree is of no interest here and is freed as
// soon as it is made; only the size of the list that wincal_ParseText fills is used.
size_t WithheldLines(const std::string &bytes) {
    const std::string text = kavo::platform::Fs_FromTextMode(bytes);
    std::vector<uint32_t> withheld;
    wincal_FreeComponentTree(wincal_ParseText(text, &withheld));
    return withheld.size();
}

// The reading with withholding off, where the parser gets every line, is the yardstick for the one
// with it on.
void ExpectSameReading(const std::string &text, const std::string &what) {
    EXPECT_EQ(Reading(text, true), Reading(text, false)) << what << "\n" << text;
}

// The count is checked apart from the reading, because equal readings alone would also pass if no
// line were ever withheld. In the table a stamp counts when it has the exact form and the next
// line starts with BEGIN: or END: in capitals. For example, stamp, alarm, stamp in one item gives
// 2, the first standing before BEGIN:VALARM and the second before END:VEVENT, while a stamp
// followed by LOCATION gives 0.
TEST(StampWithholding, EveryPlaceOfAStampLine) {
    const std::string stamp = kStamp;
    const struct {
        const char *what;
        std::string text;
        size_t withheld;  // stamp lines the parser is not given
    } cases[] = {
        {"last line of an item", Calendar(Event(stamp)), 1},
        {"before an alarm", Calendar(Event(stamp + kAlarm)), 1},
        {"in an alarm", Calendar(Event("BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n" + stamp + "END:VALARM\n")), 1},
        {"every item of several", Calendar(Event(stamp) + Event(stamp + kAlarm) + Event(stamp)), 3},
        {"a property after the alarm", Calendar(Event(stamp + kAlarm + "LOCATION:here\n")), 1},
        {"two in one item", Calendar(Event(stamp + kAlarm + stamp)), 2},
        {"followed by a property", Calendar(Event(stamp + "LOCATION:here\n")), 0},
        {"in the calendar's own lines", Calendar(stamp + Event(stamp)), 2},
        {"before the calendar", stamp + Calendar(Event(stamp)), 2},
        {"after the calendar", Calendar(Event(stamp)) + stamp + "BEGIN:VCALENDAR\nEND:VCALENDAR\n", 2},
        {"in an unknown component", Calendar(Event("BEGIN:VFOO\nX-A:1\n" + stamp + "END:VFOO\n" + stamp)), 2},
        {"in an extension component", Calendar(Event("BEGIN:X-FOO\nX-A:1\n" + stamp + "END:X-FOO\n")), 1},
        {"in an item with a line the parser cannot read",
         Calendar("BEGIN:VEVENT\nUID:one\nDTSTART:not a time\n" + stamp + "END:VEVENT\n"), 1},
        {"in an item inside an item", Calendar(Event("BEGIN:VEVENT\nUID:two\n" + stamp + "END:VEVENT\n")), 1},
        {"in a second time zone",
         Calendar("BEGIN:VTIMEZONE\nTZID:A\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
                  "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VTIMEZONE\nTZID:B\n" +
                  stamp +
                  "BEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0200\n"
                  "END:STANDARD\nEND:VTIMEZONE\n" +
                  Event(stamp)),
         2},
        {"an END in lower case after it", Calendar("BEGIN:VEVENT\nUID:one\n" + stamp + "end:VEVENT\n"), 0},
        {"at the end of the text", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:one\n" + stamp, 0},
        {"name in lower case", Calendar(Event("x-bt-comp-hash:2jmj7l5rSw0yVb/vlWAYkK/YBwk\n")), 0},
        {"with a parameter", Calendar(Event("X-BT-COMP-HASH;X-A=1:2jmj7l5rSw0yVb/vlWAYkK/YBwk\n")), 0},
        {"a value too long", Calendar(Event("X-BT-COMP-HASH:2jmj7l5rSw0yVb/vlWAYkK/YBwkA\n")), 0},
        {"a padded value", Calendar(Event("X-BT-COMP-HASH:2jmj7l5rSw0yVb/vlWAYkK/YBw=\n")), 0},
        {"an empty value", Calendar(Event("X-BT-COMP-HASH:\n")), 0},
        {"folded", Calendar(Event("X-BT-COMP-HASH:2jmj7l5rSw0y\n Vb/vlWAYkK/YBwk\n")), 0},
        {"a space at its end", Calendar(Event("X-BT-COMP-HASH:2jmj7l5rSw0yVb/vlWAYkK/YBwk \n")), 0},
        {"CR LF line ends", kavo::test::Crlf(Calendar(Event(stamp + kAlarm))), 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WithheldLines(c.text), c.withheld) << c.what;
        ExpectSameReading(c.text, c.what);
    }
}

// The sample's text with a stamp line before every line that starts with
// one of the boundaries.
std::string Stamped(const std::string &text, const std::vector<std::string> &before) {
    // Copies the text line by line. Each line is taken with its line feed, and a last line without
    // one runs to the end of the text, so apart from the added stamps the result equals the input
    // byte for byte.
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        for (const std::string &boundary : before)
            if (line.starts_with(boundary)) {
                out += kStamp;
                // One stamp per line, even if several of the boundaries match it.
                break;
            }
        out.append(line);
        at = end;
    }
    return out;
}

class StampWithholdingSample : public ::testing::TestWithParam<std::string> {};

TEST_P(StampWithholdingSample, StampedItemsReadAsTheParserReadsThem) {
    // Converted before the stamps go in, as they end in a bare line feed.
    const std::string text = kavo::platform::Fs_FromTextMode(kavo::test::SampleBytes(GetParam()));
    ExpectSameReading(text, "as it is");
    ExpectSameReading(Stamped(text, {"END:VEVENT", "END:VTODO"}), "stamps before each item's end");
    ExpectSameReading(Stamped(text, {"END:VEVENT", "END:VTODO", "BEGIN:VALARM", "END:VALARM"}),
                      "stamps before every alarm too");
    // The prefixes match every component, so stamps also land before BEGIN:VCALENDAR, outside any
    // component, and in time zones.
    ExpectSameReading(Stamped(text, {"BEGIN:", "END:"}), "stamps before every boundary");
}

INSTANTIATE_TEST_SUITE_P(Samples, StampWithholdingSample, ::testing::ValuesIn(kavo::test::CalendarSamples()),
                         kavo::test::SampleTestName);

TEST(StampWithholding, StampsAtRandomLines) {
    const std::vector<std::string> samples = kavo::test::CalendarSamples();
    // The draw below takes a remainder by the number of samples, which must not be zero.
    ASSERT_FALSE(samples.empty());
    // The seed is fixed and the generator's raw output is used, so a failing round can be repeated
    // with the same samples.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        const std::string text = kavo::platform::Fs_FromTextMode(
            kavo::test::SampleBytes(samples[random() % samples.size()]));
        // A skipped sample still uses up its round, so fewer than 300 texts may be compared.
        if (text.size() > 200000) continue;  // the large ones are read whole by the sample test
        // The offset of each line start. A line feed that ends the text starts no line: "A\nB\n"
        // gives 0 and 2, not 4.
        std::vector<size_t> starts{0};
        for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
            starts.push_back(at + 1);
        std::vector<size_t> places;
        // The same place can be drawn twice, which puts two stamps in a row.
        for (int n = 0; n < 4; ++n) places.push_back(starts[random() % starts.size()]);
        std::sort(places.rbegin(), places.rend());  // the last first, so the others stay where they were
        std::string stamped = text;
        for (size_t place : places) stamped.insert(place, kStamp);
        ExpectSameReading(stamped, "round " + std::to_string(round));
    }
}

}  // namespace
