// Reading the change log after an anchor: number and time-stamp mode,
// supersession, expired anchors, malformed lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_reader.h"
#include "tests/changelog/log_fixture.h"

namespace {

using kavo::test::LogFile;

// Identifier A stands in entries 1 and 3, so entry 1 is superseded, while B occurs once. A full
// scan therefore gives M:2:B and then H:3:A, never M:1:A.
const std::vector<std::string> kThreeLines = {"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:B",
                                              "H:3:20111201T100000Z:A"};

// A number above 0 selects by number; 0 with a non-empty stamp selects by time. The stamp is
// copied without a length check, so it must fit the timestamp field.
tKAVO_Anchor Anchor(uint32_t number, const char *stamp) {
    tKAVO_Anchor anchor{};
    anchor.number = number;
    std::strcpy(anchor.timestamp, stamp);
    return anchor;
}

// "kind:number:id" of every delivered entry, then the final result.
std::string Scan(FILE_Stream *log, const tKAVO_Anchor &anchor) {
    std::string seen;
    tKAVO_ClEntry entry;
    // Only the first read takes the anchor. The later ones go on from where the stream stands, so
    // nothing else may move it during the loop.
    uint32_t result = CL_ReadFirstEntry(log, &anchor, &entry);
    // An expired anchor still comes with a valid entry, so that result continues the loop. Any
    // other result ends it and is added to the text, as in "end 5" at the end of the log.
    while (result == KAVO_OK || result == KAVO_ERR_ANCHOR_EXPIRED) {
        seen += std::string(1, entry.kind) + ":" + std::to_string(entry.number) + ":" + entry.object_id;
        if (result == KAVO_ERR_ANCHOR_EXPIRED) seen += "(13)";
        seen += " ";
        result = CL_ReadNextEntry(log, &entry);
    }
    return seen + "end " + std::to_string(result);
}

class ReaderTest : public testing::Test {
protected:
    // Replaces any TZ of the environment, so that time stamps are handled under the same zone on
    // every machine.
    void SetUp() override { setenv("TZ", "Europe/Berlin", 1); }
};

// One anchor with the text that Scan must give for it. The name becomes part of the test name, so
// it must be unique and made of letters and digits.
struct AnchorCase {
    const char *name;
    uint32_t number;
    const char *stamp;
    std::string expected;
};

class ThreeLineLog : public ReaderTest, public testing::WithParamInterface<AnchorCase> {};

TEST_P(ThreeLineLog, DeliversLatestStateAfterAnchor) {
    LogFile log(kThreeLines);
    ASSERT_NE(log.stream(), nullptr);
    EXPECT_EQ(Scan(log.stream(), Anchor(GetParam().number, GetParam().stamp)), GetParam().expected);
}

// Stamp 08:30 lets through the entries of 09:00 and 10:00. Stamp 10:00 equals that of the last
// entry and gives nothing, so an entry must be strictly later. Number 2 together with stamp 08:30
// gives only entry 3; had the stamp counted, B would have come too.
INSTANTIATE_TEST_SUITE_P(Anchors, ThreeLineLog,
                         testing::Values(AnchorCase{"NumberOne", 1, "", "M:2:B H:3:A end 5"},
                                         AnchorCase{"NumberZeroSupersededFirst", 0, "", "M:2:B H:3:A end 5"},
                                         AnchorCase{"TimeStamp", 0, "20111201T083000Z", "M:2:B H:3:A end 5"},
                                         AnchorCase{"TimeStampAfterAll", 0, "20111201T100000Z", "end 5"},
                                         AnchorCase{"UnreadableTimeStamp", 0, "garbage", "end 5"},
                                         AnchorCase{"NumberWinsOverStamp", 2, "20111201T083000Z", "H:3:A end 5"},
                                         AnchorCase{"NumberAtEnd", 3, "", "end 5"}),
                         [](const testing::TestParamInfo<AnchorCase> &info) { return std::string(info.param.name); });

TEST_F(ReaderTest, ExpiredAnchorAfterPurge) {
    std::vector<std::string> lines;
    for (int n = 41; n <= 45; ++n)
        lines.push_back("M:" + std::to_string(n) + ":20111201T080000Z:id" + std::to_string(n));
    LogFile log(lines);
    // After anchor 10 the next entry should be 11, but the oldest one left is 41, so the first
    // delivered entry carries the mark.
    EXPECT_EQ(Scan(log.stream(), Anchor(10, "")), "M:41:id41(13) M:42:id42 M:43:id43 M:44:id44 M:45:id45 end 5");
    // Anchor 40 is followed directly by 41: there is no gap, although the log does not start at 1.
    EXPECT_EQ(Scan(log.stream(), Anchor(40, "")), "M:41:id41 M:42:id42 M:43:id43 M:44:id44 M:45:id45 end 5");
    // The first entry after the anchor is superseded: still expired, by its number.
    LogFile superseded({"M:41::x", "M:42::y", "H:43::x"});
    EXPECT_EQ(Scan(superseded.stream(), Anchor(10, "")), "M:42:y(13) H:43:x end 5");
}

// By time stamp the log was cut after the anchor when its oldest entry is
// numbered above 1 and later than the anchor; an anchor at or after that
// entry's time missed nothing that was purged.
TEST_F(ReaderTest, ExpiredTimeAnchorAfterPurge) {
    // Entry 43 supersedes entry 41, so the oldest entry is never delivered itself. Its number and
    // stamp still decide about expiry, and the mark shows on entry 42.
    LogFile log({"M:41:20111201T080000Z:id41", "M:42:20111201T090000Z:id42", "H:43:20111201T100000Z:id41"});
    // The limit is the oldest stamp, 08:00:00: an anchor one second earlier is expired, one at
    // exactly that time is not.
    const struct {
        const char *stamp;
        std::string expected;
    } rows[] = {
        {"20000101T000000Z", "M:42:id42(13) H:43:id41 end 5"},
        {"20111201T075959Z", "M:42:id42(13) H:43:id41 end 5"},
        {"20111201T080000Z", "M:42:id42 H:43:id41 end 5"},
        {"20111201T083000Z", "M:42:id42 H:43:id41 end 5"},
        {"20111201T100000Z", "end 5"},
        {"garbage", "end 5"},
    };
    // All rows share one stream, which the scan before has left at its end, so the first read has
    // to find its own starting place.
    for (const auto &row : rows) EXPECT_EQ(Scan(log.stream(), Anchor(0, row.stamp)), row.expected) << row.stamp;
    // A log that starts at entry 1 lost nothing, however old the anchor.
    LogFile whole({"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:B"});
    EXPECT_EQ(Scan(whole.stream(), Anchor(0, "20000101T000000Z")), "M:1:A M:2:B end 5");
    // An oldest entry whose stamp cannot be read counts as later than every
    // anchor, as it does for qualifying.
    LogFile unreadable({"M:41:junk:A", "M:42:20111201T090000Z:B"});
    EXPECT_EQ(Scan(unreadable.stream(), Anchor(0, "20111201T083000Z")), "M:41:A(13) M:42:B end 5");
}

// Entry 1 of 07:00 lies before the anchor and is dropped. Entry 2 has no readable time to compare
// and is delivered rather than lost.
TEST_F(ReaderTest, UnreadableEntryStampQualifiesInTimeMode) {
    LogFile log({"M:1:20111201T070000Z:B", "M:2:junk:A"});
    EXPECT_EQ(Scan(log.stream(), Anchor(0, "20111201T083000Z")), "M:2:A end 5");
}

TEST_F(ReaderTest, MalformedLineStopsEveryScan) {
    LogFile log({"M:1:20111201T080000Z:A", "X:2:20111201T090000Z:B", "M:3:20111201T100000Z:C"});
    // The values 77 and "keep" would show through if no entry were taken over. Entry 1, the last
    // one before the bad line, replaces both.
    tKAVO_Anchor anchor = Anchor(77, "keep");
    CL_ReadCurrentAnchor(log.stream(), &anchor);
    EXPECT_EQ(anchor.number, 1u);
    EXPECT_STREQ(anchor.timestamp, "20111201T080000Z");
    EXPECT_EQ(CL_LastEntryNumber(log.stream()), 1u);
    // The scan skips entry 1 and meets the bad line before it has anything to deliver, so entry 3
    // is never reached.
    EXPECT_EQ(Scan(log.stream(), Anchor(1, "")), "end 20");
    // Entry 1 is delivered: its superseding scan stops at the bad line.
    EXPECT_EQ(Scan(log.stream(), Anchor(0, "")), "M:1:A end 20");
}

TEST_F(ReaderTest, CurrentAnchorIsLastEntryOrUnchanged) {
    LogFile log(kThreeLines);
    tKAVO_Anchor anchor = Anchor(0, "");
    EXPECT_EQ(CL_ReadCurrentAnchor(log.stream(), &anchor), KAVO_OK);
    EXPECT_EQ(anchor.number, 3u);
    EXPECT_STREQ(anchor.timestamp, "20111201T100000Z");

    LogFile empty({});
    // With no entry to read, the call still reports success and leaves the anchor as passed in, so
    // a caller must fill it beforehand.
    tKAVO_Anchor kept = Anchor(9, "20000101T000000Z");
    EXPECT_EQ(CL_ReadCurrentAnchor(empty.stream(), &kept), KAVO_OK);
    EXPECT_EQ(kept.number, 9u);
    EXPECT_STREQ(kept.timestamp, "20000101T000000Z");
}

TEST_F(ReaderTest, SupersededCheckKeepsPositionAndAppendGoesToEnd) {
    LogFile log(kThreeLines);
    tKAVO_ClEntry entry;
    FILE_SeekStart(log.stream());
    ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &entry), KAVO_OK);
    // The check looks ahead and finds A again in entry 3. That the next read gives B, not the end
    // of the log, shows that the position was put back.
    EXPECT_TRUE(KAVO_ClEntrySuperseded(log.stream(), &entry));
    ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &entry), KAVO_OK);
    EXPECT_STREQ(entry.object_id, "B");
    EXPECT_FALSE(KAVO_ClEntrySuperseded(log.stream(), &entry));

    // The time stamp stays empty, which gives the two adjacent colons in the line expected below.
    tKAVO_ClEntry added{};
    added.kind = 'M';
    added.number = 4;
    std::strcpy(added.object_id, "with:colon");
    ASSERT_EQ(KAVO_WriteClEntry(log.stream(), &added), 0);
    FILE_Seek(log.stream(), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &entry), KAVO_OK);
    ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &entry), KAVO_OK);
    EXPECT_EQ(entry.number, 4u);
    EXPECT_STREQ(entry.object_id, "with:colon");  // written marked, ':' as "\c"
    EXPECT_EQ(KAVO_ReadClEntry(log.stream(), &entry), KAVO_ERR_NO_MORE_ENTRIES);
    EXPECT_EQ(kavo::test::ReadFile(log.path()), kavo::test::TextLines(kThreeLines) + "Mx:4::with\\ccolon\r\n");
}

}  // namespace
