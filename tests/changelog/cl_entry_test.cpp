// Entry lines: parsing every field rule and writing the line back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "changelog/cl_entry.h"

namespace {

// Pins down how a change log line is split into kind, number, time stamp and identifier, and how
// an entry is turned back into a line. ParseCase rows drive one parameterised test, which compares
// the result code and, for accepted lines, the four fields. The format tests build entries by
// hand, format them and in part parse the line again, so escaping and length limits are checked
// from both sides. The last test covers the check that decides whether an entry may be written at
// all.
struct ParseCase {
    const char *name;
    std::string line;
    uint32_t result;
    char kind;
    uint32_t number;
    std::string timestamp;
    std::string object_id;
};

class ParseEntry : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseEntry, GivesFieldsOrMalformed) {
    const ParseCase &c = GetParam();
    tKAVO_ClEntry entry;
    // Filled with a non-zero byte so that a field the parser leaves unset shows up. For "M:5" the
    // time stamp and identifier must have been written as empty strings.
    std::memset(&entry, 0x5a, sizeof entry);
    ASSERT_EQ(CL_ParseEntry(c.line.c_str(), &entry), c.result);
    // For a refused line only the result is checked, which is why those rows carry zeros and empty
    // strings as fields.
    if (c.result != KAVO_OK) return;
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.number, c.number);
    EXPECT_EQ(std::string(entry.timestamp), c.timestamp);
    EXPECT_EQ(std::string(entry.object_id), c.object_id);
}

const std::string k511(511, 'u');

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseEntry,
    testing::Values(
        ParseCase{"Full", "M:17:20111205T093000Z:6f1c2a90", KAVO_OK, 'M', 17, "20111205T093000Z", "6f1c2a90"},
        ParseCase{"Deleted", "H:3:20111201T100000Z:A", KAVO_OK, 'H', 3, "20111201T100000Z", "A"},
        ParseCase{"KindDAccepted", "D:1::x", KAVO_OK, 'D', 1, "", "x"},
        ParseCase{"MissingFields", "M:5", KAVO_OK, 'M', 5, "", ""},
        ParseCase{"ColonCutsIdentifier", "M:2:20111201T090000Z:a:b", KAVO_OK, 'M', 2, "20111201T090000Z", "a"},
        ParseCase{"EscapedSemicolonAndBackslash", "M:1::a\\;b\\\\c\\d", KAVO_OK, 'M', 1, "", "a;b\\c\\d"},
        ParseCase{"NumberAsAtol", "M: 12x:", KAVO_OK, 'M', 12, "", ""},
        ParseCase{"NoDigitsGiveZero", "M:abc:", KAVO_OK, 'M', 0, "", ""},
        ParseCase{"TenDigits", "M:4000000000:", KAVO_OK, 'M', 4000000000u, "", ""},
        ParseCase{"EighteenCharStamp", "M:1:123456789012345678:x", KAVO_OK, 'M', 1, "123456789012345678", "x"},
        ParseCase{"LongIdentifierKeeps511", "M:1::" + k511 + "zzz", KAVO_OK, 'M', 1, "", k511},
        ParseCase{"MarkedLineReadsLineBreaks", "Mx:1::a\\nb\\rc\\\\n", KAVO_OK, 'M', 1, "", "a\nb\rc\\n"},
        ParseCase{"UnmarkedLineKeepsBackslashN", "M:1::a\\nb\\r", KAVO_OK, 'M', 1, "", "a\\nb\\r"},
        ParseCase{"LongerKindFieldIsNoMark", "Mxy:1::a\\nb", KAVO_OK, 'M', 1, "", "a\\nb"},
        ParseCase{"MarkedLineReadsColons", "Mx:1:20111201T080000Z:urn\\cuuid\\caaa", KAVO_OK, 'M', 1,
                  "20111201T080000Z", "urn:uuid:aaa"},
        ParseCase{"MarkedLineBackslashBeforeC", "Mx:1::a\\\\cb", KAVO_OK, 'M', 1, "", "a\\cb"},
        ParseCase{"UnmarkedLineKeepsBackslashC", "M:1::a\\cb", KAVO_OK, 'M', 1, "", "a\\cb"},
        ParseCase{"MarkedLineStillEndsAtARawColon", "Hx:1::a\\nb:c", KAVO_OK, 'H', 1, "", "a\nb"},
        ParseCase{"KindX", "X:1:20111201T080000Z:A", KAVO_ERR_BAD_CL_ENTRY, 0, 0, "", ""},
        ParseCase{"EmptyLine", "", KAVO_ERR_BAD_CL_ENTRY, 0, 0, "", ""},
        ParseCase{"ElevenDigits", "M:12345678901:20111201T080000Z:A", KAVO_ERR_BAD_CL_ENTRY, 0, 0, "", ""},
        ParseCase{"NineteenCharStamp", "M:1:1234567890123456789:A", KAVO_ERR_BAD_CL_ENTRY, 0, 0, "", ""}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(FormatEntry, WritesFourFieldsAndCutsIdentifierTo512) {
    tKAVO_ClEntry entry{};
    entry.kind = 'M';
    entry.number = 17;
    std::strcpy(entry.timestamp, "20111205T093000Z");
    std::strcpy(entry.object_id, "6f1c2a90-3b7e");
    EXPECT_EQ(CL_FormatEntry(entry), "M:17:20111205T093000Z:6f1c2a90-3b7e");
    // An identifier holding ':' is written in the marked form.
    std::strcpy(entry.object_id, "urn:uuid:aaa");
    EXPECT_EQ(CL_FormatEntry(entry), "Mx:17:20111205T093000Z:urn\\cuuid\\caaa");

    std::memset(entry.object_id, 'q', sizeof entry.object_id);  // no terminator at all
    std::string line = CL_FormatEntry(entry);
    EXPECT_EQ(line, "M:17:20111205T093000Z:" + std::string(512, 'q'));
}

TEST(FormatEntry, IdentifierOf512ReadsBackWith511) {
    tKAVO_ClEntry entry{};
    entry.kind = 'H';
    entry.number = 4000000000u;
    // The writer puts out all 512 characters but the parser keeps 511, so an identifier of this
    // length loses its last character on the way back.
    std::memset(entry.object_id, 'k', 512);
    tKAVO_ClEntry back;
    ASSERT_EQ(CL_ParseEntry(CL_FormatEntry(entry).c_str(), &back), KAVO_OK);
    EXPECT_EQ(back.number, 4000000000u);
    EXPECT_EQ(std::string(back.object_id), std::string(511, 'k'));
}

// Every identifier reads back as written, whatever it holds, and its line
// never holds a CR or LF, nor a ':' past the three that end the fields.
TEST(FormatEntry, IdentifiersReadBackAsWritten) {
    // clang-format off
    const std::string ids[] = {
        "line1\nline2", "cr\rlf\r\n", "\n", "back\\;slash", "trailing\\", "\\\\", "a;b\\\\;c",
        "\\n not a break", "plain-6f1c2a90", "\xE5\x90\x89\xE7\x94\xB0", std::string(500, '\\') + "\n" + "x",
        std::string(510, 'n') + "\n", "urn:uuid:aaa", ":", "a:\nb", "back\\:c\\", std::string(300, ':')};
    // clang-format on
    for (const std::string &id : ids) {
        SCOPED_TRACE(id);
        tKAVO_ClEntry entry{};
        entry.kind = 'H';
        entry.number = 9;
        std::strcpy(entry.timestamp, "20261025T005000Z");
        CL_CopyField(entry.object_id, sizeof entry.object_id, id.c_str());
        ASSERT_TRUE(CL_EntryWritable(entry));
        const std::string line = CL_FormatEntry(entry);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ':'), 3) << line;
        tKAVO_ClEntry back;
        ASSERT_EQ(CL_ParseEntry(line.c_str(), &back), KAVO_OK);
        EXPECT_EQ(std::string(back.object_id), id);
        EXPECT_EQ(std::string(back.timestamp), "20261025T005000Z");
    }
}

// An entry whose kind or time stamp would make a malformed or broken line
// is refused by the writer.
TEST(FormatEntry, KindsAndStampsThatBreakTheLineAreNotWritable) {
    struct Case {
        char kind;
        const char *stamp;
        bool writable;
    };
    const Case cases[] = {{'M', "20111205T093000Z", true},
                          {'D', "", true},
                          {'X', "20111205T093000Z", false},
                          {'\0', "", false},
                          {'M', "2011:1205", false},
                          {'M', "a\nb", false},
                          {'M', "a\rb", false},
                          {'M', "a\\;b", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + c.stamp);
        tKAVO_ClEntry entry{};
        entry.kind = c.kind;
        std::strcpy(entry.timestamp, c.stamp);
        std::strcpy(entry.object_id, "id");
        EXPECT_EQ(CL_EntryWritable(entry), c.writable);
    }
}

}  // namespace
