/*
 * Feeds single content lines to libical's real parser and records what happens, so that the
 * plug-in's own judgement of a line can be held against it. ReadLineWithLibical fills a
 * LineOutcome, and the checks turn that into a description of what went wrong, empty when the
 * promise holds. Lines come from whole calendars through ItemLinesOf or from random edits through
 * MutatedLine, and IsParserLine tells which of them the parser could be handed. Descriptor 2 and
 * libical's error state are changed during a read, so nothing else in the process should write to
 * stderr or parse meanwhile.
 */
#include "tests/plugin/clean_line_oracle.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cwctype>
#include <functional>
#include <memory>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugin/text/content_line.h"
#include "plugin/text/line_serialised.h"
#include "plugin/text/parser_feed.h"
#include "plugin/text/property_text.h"

namespace kavo::test {

namespace {

// The standard error stream sent to a file of its own while a call runs;
// whether the call wrote to it.
class StderrCatch {
public:
    // The flush comes first so that text already buffered goes to the real stream and is not
    // blamed on the call. The file is reused, so it is emptied and rewound before descriptor 2 is
    // pointed at it.
    StderrCatch() {
        if (file() < 0) return;
        std::fflush(stderr);
        saved_ = dup(2);
        if (saved_ >= 0 && ftruncate(file(), 0) == 0 && lseek(file(), 0, SEEK_SET) == 0) dup2(file(), 2);
    }
    // Restores the stream when the call throws; after an explicit Release this does nothing.
    ~StderrCatch() { Release(); }
    StderrCatch(const StderrCatch &) = delete;
    StderrCatch &operator=(const StderrCatch &) = delete;

    // Restores the stream; true when anything was written while caught.
    bool Release() {
        if (saved_ < 0) return false;
        // Flushed while descriptor 2 still points at the file; bytes left in the buffer would
        // otherwise miss the size check and appear on the restored stream.
        std::fflush(stderr);
        struct stat st {};
        const bool wrote = fstat(file(), &st) == 0 && st.st_size > 0;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        return wrote;
    }

private:
    // Made once per process and unlinked at once: the open descriptor keeps the file usable and no
    // name stays behind. If it cannot be made, the descriptor is -1 and every catch reports that
    // nothing was written.
    static int file() {
        static const int fd = [] {
            char name[] = "/tmp/clean-line-stderr-XXXXXX";
            const int made = mkstemp(name);
            if (made >= 0) unlink(name);
            return made;
        }();
        return fd;
    }
    int saved_ = -1;
};

struct TreeFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

}  // namespace

bool CallWritesStderr(const std::function<void()> &call) {
    StderrCatch catcher;
    call();
    return catcher.Release();
}

// The line is placed inside a component of the given kind within a calendar, as the parser would
// meet it in a file. The strings are local copies because icalparser_add_line takes writable,
// NUL-terminated text.
LineOutcome ReadLineWithLibical(icalcomponent_kind parent, std::string_view line) {
    const std::string name = icalcomponent_kind_to_string(parent);
    std::string begin = "BEGIN:" + name, end = "END:" + name, calendar_begin = "BEGIN:VCALENDAR",
                calendar_end = "END:VCALENDAR", text(line);

    LineOutcome outcome;
    const icalerrorstate state = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    // Keeps a malformed line from aborting the process, whatever the setting was before; the old
    // state is put back after the parse.
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalparser *parser = icalparser_new();
    icalparser_add_line(parser, calendar_begin.data());
    icalparser_add_line(parser, begin.data());
    // An error no parse sets stands in icalerrno before the line: one the
    // line sets shows, and so does one it clears.
    icalerrno = kErrnoBefore;
    outcome.wrote_stderr = CallWritesStderr([&] { icalparser_add_line(parser, text.data()); });
    // Read before the END lines are fed, as they could change the value.
    outcome.error = icalerrno;
    icalparser_add_line(parser, end.data());
    // The parser hands over the finished tree only when the outermost component closes. From then
    // on the tree belongs to the caller and is released separately from the parser.
    std::unique_ptr<icalcomponent, TreeFree> root(icalparser_add_line(parser, calendar_end.data()));
    icalparser_free(parser);
    icalerror_clear_errno();
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, state);

    icalcomponent *item = root ? icalcomponent_get_first_component(root.get(), parent) : nullptr;
    // With parsed still false, this reports a line that upset the nesting so far that no such
    // component came back.
    if (!item) return outcome;
    outcome.parsed = true;
    icalproperty *only = nullptr;
    for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) outcome.error_property = true;
        const char *property_name = wincal_PropertyName(p);
        outcome.names.emplace_back(property_name ? property_name : "");
        // libical can make several properties of one line. The pointer is set at the first and
        // cleared at the second, so it is non-null afterwards only when there was exactly one.
        only = outcome.names.size() == 1 ? p : nullptr;
    }
    if (only) wincal_AppendPropertyText(outcome.serialised, only);
    icalvalue *value = only ? icalproperty_get_value(only) : nullptr;
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE) {
        outcome.one_text_value = true;
        const char *got = icalvalue_get_text(value);
        outcome.text = got ? got : "";
    }
    return outcome;
}

std::string BrokenCleanPromise(std::string_view line, const LineOutcome &outcome) {
    std::string broken;
    auto add = [&broken](const std::string &what) { broken += (broken.empty() ? "" : "; ") + what; };
    if (outcome.wrote_stderr) add("the parse wrote to stderr");
    // Two values are acceptable: the marker set before the line, meaning it was left alone, and
    // ICAL_NO_ERROR, meaning the parse cleared it.
    if (outcome.error != kErrnoBefore && outcome.error != ICAL_NO_ERROR)
        add(std::string("icalerrno set: ") + icalerror_strerror(outcome.error));
    if (!outcome.parsed) add("no item came back");
    if (outcome.error_property) add("an X-LIC-ERROR property");
    if (outcome.parsed && outcome.names.empty()) add("no property");
    // Letter case is ignored but the lengths must agree, otherwise a longer name that merely
    // begins with the expected one would pass.
    const std::string_view name = wincal_LineName(line);
    for (const std::string &got : outcome.names)
        if (got.size() != name.size() || strncasecmp(got.data(), name.data(), name.size()) != 0)
            add("a property named " + got);
    return broken;
}

std::string BrokenTextPromise(const std::string &value, const LineOutcome &outcome) {
    if (!outcome.one_text_value) return "not one property with a TEXT value";
    if (outcome.text != value) return "libical's text is \"" + outcome.text + "\"";
    return {};
}

std::string BrokenSerialisedPromise(std::string_view line, const LineOutcome &outcome) {
    std::string broken = BrokenCleanPromise(line, outcome);
    auto add = [&broken](const std::string &what) { broken += (broken.empty() ? "" : "; ") + what; };
    // Without exactly one property nothing was serialised, so comparing the texts would only add a
    // second, misleading complaint.
    if (outcome.names.size() != 1) {
        add(std::to_string(outcome.names.size()) + " properties");
        return broken;
    }
    std::string folded;
    wincal_AppendFoldedAsLibical(folded, line);
    if (outcome.serialised != folded) add("libical writes [" + outcome.serialised + "], not [" + folded + "]");
    return broken;
}

std::vector<ItemLine> ItemLinesOf(const std::string &bytes, size_t *items) {
    *items = 0;
    std::vector<ItemLine> lines;
    const std::string text = wincal_CalendarText(std::string(bytes));
    // The reader hands out C strings, which would end at a NUL, so such a text yields no lines and
    // no items.
    if (text.find('\0') != std::string::npos) return lines;
    // Kinds of the components now open, outermost first: index 0 is the calendar and index 1 its
    // direct child.
    std::vector<icalcomponent_kind> open;
    wincal_ParserLines reader(text);
    while (char *raw = reader.Next()) {
        const std::string_view line(raw);
        std::string_view name;
        switch (wincal_BoundaryOf(line, &name)) {
        case wincal_Boundary::kBegin: {
            const icalcomponent_kind kind = icalcomponent_string_to_kind(std::string(name).c_str());
            // Only an event or task directly below the calendar is an item. An alarm inside the
            // second event keeps its own kind but carries item number 2, while the parts of a time
            // zone are left out because index 1 then holds ICAL_NO_COMPONENT.
            const bool item = open.size() == 1 && (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT);
            if (item) ++*items;
            // The lines of any other component are no item's.
            open.push_back(open.size() == 1 && !item ? ICAL_NO_COMPONENT : kind);
            break;
        }
        case wincal_Boundary::kEnd:
            // An END without an open component is ignored, and its name is not compared with the
            // BEGIN.
            if (!open.empty()) open.pop_back();
            break;
        case wincal_Boundary::kNone:
            if (open.size() >= 2 && open[1] != ICAL_NO_COMPONENT && !wincal_IsBlankLine(line))
                lines.push_back({open.back(), *items, std::string(line)});
        }
    }
    return lines;
}

// Makes one to three random edits. The generator is passed by reference, so a given seed repeats
// the same sequence of lines. inserts must not be empty, since its size is used as a divisor.
std::string MutatedLine(std::string line, std::mt19937 &random, std::string_view inserts, bool repeats) {
    const int edits = 1 + static_cast<int>(random() % 3);
    // Erasing can empty the line, and the next position would then be taken modulo zero.
    for (int e = 0; e < edits && !line.empty(); ++e) {
        const size_t at = random() % line.size();
        switch (random() % (repeats ? 6 : 5)) {
        case 0: line[at] = static_cast<char>(random() % 256); break;
        case 1: line.resize(at + 1); break;
        case 2: line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), inserts[random() % inserts.size()]); break;
        case 3: line.erase(at, 1); break;
        case 4:
            line[at] = static_cast<char>(std::islower(static_cast<unsigned char>(line[at]))
                                             ? std::toupper(static_cast<unsigned char>(line[at]))
                                             : std::tolower(static_cast<unsigned char>(line[at])));
            break;
        // Copies up to 40 characters from the start of the line into the chosen position: "abcdef"
        // with position 2 and length 3 becomes "ababccdef".
        case 5: line.insert(at, line.substr(0, std::min<size_t>(line.size(), 1 + random() % 40)));
        }
    }
    return line;
}

bool IsParserLine(std::string_view line) {
    // The explicit length of 2 makes the NUL part of the search set; as a plain C string it would
    // end the set after the line feed.
    if (line.empty() || line.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) return false;
    // A leading space or tab marks the continuation of a folded line, so it never starts a line of
    // its own.
    if (line[0] == ' ' || line[0] == '\t') return false;
    return !wincal_IsParserSpace(line.back()) && !std::isspace(static_cast<unsigned char>(line.back()));
}

}  // namespace kavo::test
