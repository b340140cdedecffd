// Entry lines: parsing every field rule and writing the line back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "changelog/cl_entry.h"

namespace {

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
    std::memset(&entry, 0x5a, sizeof entry);
    ASSERT_EQ(CL_ParseEntry(c.line.c_str(), &entry), c.result);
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

    std::memset(entry.object_id, 'q', sizeof entry.object_id);  // no terminator at all
    std::string line = CL_FormatEntry(entry);
    EXPECT_EQ(line, "M:17:20111205T093000Z:" + std::string(512, 'q'));
}

TEST(FormatEntry, IdentifierOf512ReadsBackWith511) {
    tKAVO_ClEntry entry{};
    entry.kind = 'H';
    entry.number = 4000000000u;
    std::memset(entry.object_id, 'k', 512);
    tKAVO_ClEntry back;
    ASSERT_EQ(CL_ParseEntry(CL_FormatEntry(entry).c_str(), &back), KAVO_OK);
    EXPECT_EQ(back.number, 4000000000u);
    EXPECT_EQ(std::string(back.object_id), std::string(511, 'k'));
}

}  // namespace
