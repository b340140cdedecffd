// The line memory's reader cuts the calendar text with the content-line
// module; the parser is fed by the parser feed, a copy of libical's own line
// reader. Both must cut the same lines, where each begins and what the
// parser is given of it, and read the same component boundaries as
// libical's parser: on the boundary forms that real files hold and on many
// random texts of boundary names, line ends, folds inside names, blanks and
// tabs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <libical/ical.h>

#include "plugin/text/content_line.h"
#include "plugin/text/parser_feed.h"

namespace {

// Where a line begins in the text, and the line the parser is given.
using Lines = std::vector<std::pair<size_t, std::string>>;

// Lines the parser takes for nothing are left out on both sides.
Lines FeedLines(const std::string &text) {
    Lines lines;
    wincal_ParserLines feed(text);
    while (char *line = feed.Next())
        if (!wincal_IsBlankLine(line)) lines.emplace_back(feed.LineStart(), line);
    return lines;
}

Lines CutLines(const std::string &text) {
    Lines lines;
    wincal_ContentLines cut(text);
    std::string scratch;
    for (size_t start = 0, length = 0; cut.Next(&start, &length);) {
        const std::string_view line = wincal_ParserLine(std::string_view(text).substr(start, length),
                                                        start + length < text.size(), &scratch);
        if (!wincal_IsBlankLine(line)) lines.emplace_back(start, line);
    }
    return lines;
}

struct ParserFree {
    void operator()(icalparser *p) const { icalparser_free(p); }
};
struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

// How libical's parser takes a line: given alone to a parser that holds no
// component and then an END line, a BEGIN line makes a component (of the
// kind it read); given to a parser inside a component, an END line ends it.
struct Reading {
    wincal_Boundary boundary = wincal_Boundary::kNone;
    icalcomponent_kind kind = ICAL_NO_COMPONENT;
    bool operator==(const Reading &) const = default;
};

icalcomponent *AddLine(icalparser *parser, std::string line) { return icalparser_add_line(parser, line.data()); }

Reading LibicalReads(const std::string &line) {
    const icalerrorstate state = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    Reading reading;
    {
        std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
        AddLine(parser.get(), "BEGIN:VEVENT");
        std::unique_ptr<icalcomponent, ComponentFree> made(AddLine(parser.get(), line));
        if (made) reading.boundary = wincal_Boundary::kEnd;
    }
    if (reading.boundary == wincal_Boundary::kNone) {
        std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
        AddLine(parser.get(), line);
        if (icalparser_get_state(parser.get()) == ICALPARSER_BEGIN_COMP) {
            std::unique_ptr<icalcomponent, ComponentFree> made(AddLine(parser.get(), "END:X"));
            reading = {wincal_Boundary::kBegin, made ? icalcomponent_isa(made.get()) : ICAL_NO_COMPONENT};
        }
    }
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, state);
    icalerror_clear_errno();
    return reading;
}

// How the content-line module reads it, with the component the parser
// makes of a BEGIN line's name (an invalid one for a name it cannot make).
Reading ModuleReads(const std::string &line) {
    std::string_view name;
    Reading reading{wincal_BoundaryOf(line, &name), ICAL_NO_COMPONENT};
    if (reading.boundary == wincal_Boundary::kBegin) {
        const icalcomponent_kind kind = icalcomponent_string_to_kind(std::string(name).c_str());
        std::unique_ptr<icalcomponent, ComponentFree> made(icalcomponent_new(kind));
        reading.kind = made ? kind : ICAL_XLICINVALID_COMPONENT;
    }
    return reading;
}

void ExpectSameCut(const std::string &bytes, const std::string &what) {
    const std::string text = wincal_CalendarText(std::string(bytes));
    const Lines fed = FeedLines(text), cut = CutLines(text);
    EXPECT_EQ(cut, fed) << what;
    for (const auto &[start, line] : fed) {
        const Reading libical = LibicalReads(line), module = ModuleReads(line);
        EXPECT_TRUE(module == libical) << what << ": line '" << line << "' read as " << int(module.boundary) << "/"
                                       << module.kind << ", by libical as " << int(libical.boundary) << "/"
                                       << libical.kind;
    }
}

TEST(ContentLines, BoundaryFormsOfRealFiles) {
    // clang-format off
    const char *const cases[] = {
        "BEGIN:VCALENDAR \nBEGIN:VEVENT\t\nUID:1\nEND:VEVENT \nEND:VCALENDAR\t\n",
        "BEGIN:VCALENDAR\rBEGIN:VEVENT\rUID:1\rSUMMARY:a\r  b\rEND:VEVENT\rEND:VCALENDAR\r",  // CR alone
        "BEGIN:VCALENDAR\r\r\nBEGIN:VEVENT\r\r\nSUMMARY:a\r\r\n b\r\r\nEND:VEVENT\r\r\nEND:VCALENDAR\r\r\n",
        "BEGIN :VEVENT\nBEGIN\t;X=1:VTODO\nEND ;X=1\nend\t:VEVENT\n",
        "BEG\n IN:VEVENT\nBEGIN:VEV\n\tENT\nE\n ND:VEVENT\nBEGIN:\n VTODO\n",  // folds inside names
        "BEGIN:VEVENT,X\nBEGIN:\"VEVENT\"\nBEGIN:VEV\\,ENT,X\nBEGIN:VEVENT\\\nBEGIN:\nBEGIN\nEND\n",
        "BEGIN\\:VEVENT:X\nBE\"GIN:V\"EVENT:\n:BEGIN:VEVENT\n BEGIN:VEVENT\n",
        "\xEF\xBB\xBF" "BEGIN:VCALENDAR\n\n BEGIN:VEVENT\n\r\n\tEND:VEVENT\n \t \n",
        "A:1\rB:2\nBEGIN:VEVENT\rEND:VEVENT\r",  // CRs before the last LF stay in their line
        "SUMMARY:x\r\n \r\n y\n\r\n \n z\n",
    };
    // clang-format on
    for (const char *text : cases) ExpectSameCut(text, text);
}

TEST(ContentLines, RandomTexts) {
    std::mt19937 random(26);
    const std::string pieces[] = {"BEGIN",
                                  "END",
                                  "begin",
                                  "VEVENT",
                                  "VCALENDAR",
                                  "VTODO",
                                  "X-A",
                                  ":",
                                  ";",
                                  ",",
                                  "\"",
                                  "\\",
                                  " ",
                                  "\t",
                                  "\n",
                                  "\r",
                                  "\r\n",
                                  "\r\r\n",
                                  "\n ",
                                  "\n\t",
                                  "\r\n ",
                                  "UID:1",
                                  "=",
                                  "\xC3\xA9",
                                  "\xEF\xBB\xBF",
                                  std::string(40, 'y'),
                                  "\nBEGIN:VEVENT",
                                  "\nEND:VEVENT"};
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1), count(0, 50);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (size_t n = count(random); n > 0; --n) text += pieces[piece(random)];
        ExpectSameCut(text, "random text " + std::to_string(i));
        if (HasFailure()) break;
    }
}

// The line feed search against the library's, a feed at every place of
// texts around the lengths of its blocks, from every start.
TEST(ContentLines, LineFeedSearchFindsWhatFindFinds) {
    for (size_t length = 0; length <= 70; ++length)
        for (size_t feed = 0; feed <= length; ++feed) {
            std::string text(length, 'x');
            if (feed < length) text[feed] = '\n';
            if (length > 40) text[length - 1] = '\n';
            for (size_t from = 0; from <= length; ++from)
                ASSERT_EQ(wincal_FindLineFeed(text, from), std::string_view(text).find('\n', from))
                    << length << " " << feed << " " << from;
        }
}

// Ending the lines after the last LF at their CRs changes nothing libical
// reads of them (lines up to 78 bytes; longer ones it cuts, a byte lost).
TEST(ContentLines, CalendarTextReadsAsLibicalReadsTheBytes) {
    auto tree = [](const std::string &text) {
        std::unique_ptr<icalcomponent, ComponentFree> parsed(icalparser_parse_string(text.c_str()));
        icalerror_clear_errno();
        if (!parsed) return std::string("(none)");
        char *serialised = icalcomponent_as_ical_string_r(parsed.get());
        std::string out(serialised);
        free(serialised);
        return out;
    };
    for (const char *bytes : {"BEGIN:VCALENDAR\rBEGIN:VEVENT\rUID:1\rSUMMARY:a\r  b\rEND:VEVENT\rEND:VCALENDAR\r",
                              "BEGIN:VEVENT\nUID:1\nEND:VEVENT\nBEGIN:VTODO\rUID:2\rEND:VTODO",
                              "BEGIN:VEVENT\r\nSUMMARY:a\rb\r\nEND:VEVENT\r\n"}) {
        const std::string text = wincal_CalendarText(std::string(bytes));
        EXPECT_EQ(tree(text), tree(bytes)) << bytes;
    }
}

}  // namespace
