// What libical's parser does with one content line inside an item: the
// judge of the clean-line test (plugin/text/line_certainty.h) and of the
// serialised-form test (plugin/text/line_serialised.h), shared by their
// unit tests and their fuzz target.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

namespace kavo::test {

// What icalerrno holds when the line is given to the parser.
constexpr icalerrorenum kErrnoBefore = ICAL_USAGE_ERROR;

struct LineOutcome {
    bool parsed = false;                 // the parse gave a component of the kind
    std::vector<std::string> names;      // the names of the properties it holds
    bool error_property = false;         // an X-LIC-ERROR property among them
    icalerrorenum error = kErrnoBefore;  // icalerrno after the line
    bool wrote_stderr = false;           // the line made the parser write to stderr
    bool one_text_value = false;         // a single property with a TEXT value
    std::string text;                    // its icalvalue_get_text
    std::string serialised;              // wincal_AppendPropertyText of the only property
};

// Gives libical's parser BEGIN:VCALENDAR, BEGIN:<parent>, the line,
// END:<parent> and END:VCALENDAR one by one (icalparser_add_line),
// malformed data not fatal; icalerrno is kErrnoBefore before the line and
// read after it, and the standard error stream caught while it is read.
// The line holds no NUL byte.
LineOutcome ReadLineWithLibical(icalcomponent_kind parent, std::string_view line);

// Whether the call writes to the standard error stream (which is caught
// meanwhile, not shown).
bool CallWritesStderr(const std::function<void()> &call);

// The promises of a clean line (wincal_IsCleanItemLine) the outcome
// breaks, in words, "; " between them; empty when it keeps them all.
// icalerrno may stay as it was or be cleared, never set.
std::string BrokenCleanPromise(std::string_view line, const LineOutcome &outcome);

// The first promise of wincal_CleanTextValue's answer `value` the outcome
// breaks; empty when it keeps them all.
std::string BrokenTextPromise(const std::string &value, const LineOutcome &outcome);

// The promises of a line in its serialised form (wincal_IsSerialisedForm)
// the outcome breaks: those of a clean line, exactly one property, and
// libical's text of it the line folded (wincal_AppendFoldedAsLibical).
// Empty when it keeps them all.
std::string BrokenSerialisedPromise(std::string_view line, const LineOutcome &outcome);

// The lines of a calendar file's bytes that stand inside an item, as the
// parser is given them: each with the kind of the component it stands in
// and the number (from 1) of the item it belongs to, an event or a to-do
// directly inside the calendar (its alarms' lines too); *items counts
// those items.
struct ItemLine {
    icalcomponent_kind parent;
    size_t item;
    std::string line;
};
std::vector<ItemLine> ItemLinesOf(const std::string &bytes, size_t *items);

// A mutant of a line for the tests' seeded runs: one to three edits, each a
// byte set at random, a cut, a character of `inserts` put in, a byte taken
// out, a letter's case changed or (with repeats) the line's start put in
// again. The same draws of random give the same mutant.
std::string MutatedLine(std::string line, std::mt19937 &random, std::string_view inserts, bool repeats);

// Whether the line is one the parser can be given: no line feed, no NUL,
// not a fold (space or tab first), no white space at its end.
bool IsParserLine(std::string_view line);

}  // namespace kavo::test
