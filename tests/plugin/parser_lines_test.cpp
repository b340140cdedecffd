// The open cuts the lines for libical's parser itself. They must be the
// lines libical's own reader cuts from the same text, line for line, and
// the trees the same: on texts made to hit each rule of that reader, on
// every sample file, and on many random texts of the characters that
// matter to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "plugin/text/parser_feed.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// The state libical's string line generator reads (its own struct has
// these two members).
struct StringSource {
    const char *pos;
    const char *str;
};

Lines LibicalLines(const std::string &text) {
    Lines lines;
    StringSource source{nullptr, text.c_str()};
    icalparser *parser = icalparser_new();
    icalparser_set_gen_data(parser, &source);
    while (char *line = icalparser_get_line(parser, icalparser_string_line_generator)) {
        lines.emplace_back(line);
        icalmemory_free_buffer(line);
    }
    icalparser_free(parser);
    // Its first call hands over an empty line before the first one of the
    // text (it only reads ahead then); the parser takes an empty line for
    // nothing.
    if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
}

Lines OurLines(const std::string &text) {
    Lines lines;
    wincal_ParserLines reader(text);
    while (char *line = reader.Next()) lines.emplace_back(line);
    return lines;
}

struct TreeFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

std::string TreeText(icalcomponent *tree) {
    std::unique_ptr<icalcomponent, TreeFree> owned(tree);
    if (!tree) return "(none)";
    char *text = icalcomponent_as_ical_string_r(tree);
    std::string out(text ? text : "");
    std::free(text);
    return out;
}

void ExpectSameAsLibical(const std::string &text, const std::string &what) {
    EXPECT_EQ(OurLines(text), LibicalLines(text)) << what;
    EXPECT_EQ(TreeText(wincal_ParseText(text)), TreeText(icalparser_parse_string(text.c_str()))) << what;
}

TEST(ParserLines, EachRuleOfLibicalsReader) {
    const std::string long_value(200, 'x');
    // clang-format off
    const char *const cases[] = {
        "",
        "\n",
        "\r\n",
        "\n\n \n",
        "\n x\n",                 // a space after an empty line begins a line
        "\r\n x\n",               // ... but not after a CR LF one
        "A:1\n B\n\tC\nD:2\n",
        "A:1\r\n B\r\nD:2",       // CR LF folds, no line end at the end
        "A:1  \t \nB:2\r\r\n",    // trailing whitespace
        "\xEF\xBB\xBF" "A:1\n",   // byte-order mark
        "A\xEF\xBB\xBF:1\n",
        "A:1\nB:2\rC:3\r D\r",    // CRs after the last LF end lines
        "A:1\rB:2\nC:3",          // ... but not before it
        "\r",
        " \r\n\t\n",
        "A:\xE9\xA0\n",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nSUMMARY:a\n  b\nEND:VEVENT\nEND:VCALENDAR\n",
        "BEGIN:VCALENDAR\nEND:VCALENDAR\nBEGIN:VCALENDAR\nEND:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\n",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:no end\n",
    };
    // clang-format on
    for (const char *text : cases) ExpectSameAsLibical(text, text);
    // Lines longer than the reader's 80-byte buffer, folded at and around it.
    for (size_t cut : {77u, 78u, 79u, 80u, 81u, 158u, 159u})
        ExpectSameAsLibical("SUMMARY:" + long_value.substr(0, cut) + "\n " + long_value + "\r\n\tz\n", "cut");
}

TEST(ParserLines, EverySampleFile) {
    namespace fs = std::filesystem;
    size_t files = 0;
    for (const char *folder : {"ics", "vcs", "large"})
        for (const auto &entry : fs::directory_iterator(std::string(KAVO_SAMPLES_DIR) + "/" + folder)) {
            const std::string text = kavo::test::ReadFile(entry.path());
            if (text.find('\0') != std::string::npos) continue;
            ExpectSameAsLibical(text, entry.path().filename());
            ++files;
        }
    EXPECT_GT(files, 40u);
}

TEST(ParserLines, RandomTexts) {
    std::mt19937 random(17);
    const std::string pieces[] = {"\n",
                                  "\r",
                                  "\r\n",
                                  " ",
                                  "\t",
                                  ":",
                                  ";",
                                  "A",
                                  "x",
                                  "=",
                                  "\xC3\xA9",
                                  "\xEF\xBB\xBF",
                                  "BEGIN:VEVENT\n",
                                  "END:VEVENT\n",
                                  "SUMMARY:",
                                  "BEGIN:VCALENDAR\n",
                                  "END:VCALENDAR\n",
                                  std::string(70, 'y')};
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1), count(0, 60);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (size_t n = count(random); n > 0; --n) text += pieces[piece(random)];
        ExpectSameAsLibical(text, "random text " + std::to_string(i));
        if (HasFailure()) break;
    }
}

}  // namespace
