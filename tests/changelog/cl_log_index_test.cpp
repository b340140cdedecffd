// The index of the open change log against the plain scan that defines the
// superseded test: duplicates, malformed lines, identifiers with ':', lines
// longer than a read, an unterminated last line, appends after reads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_log_index.h"
#include "changelog/tracking_state.h"
#include "tests/changelog/log_fixture.h"

namespace {

using kavo::test::Entry;

using kavo::test::LogFile;

// Every identifier that a read of the log gives, plus one that none does.
std::set<std::string> IdentifiersRead(FILE_Stream *log) {
    std::set<std::string> ids = {"nowhere"};
    FILE_SeekStart(log);
    tKAVO_ClEntry entry;
    for (uint32_t result = 0; result != KAVO_ERR_NO_MORE_ENTRIES && result != KAVO_ERR_FAILED;) {
        result = CL_ReadEntryLine(log, &entry);
        if (result == KAVO_OK) ids.insert(entry.object_id);
    }
    return ids;
}

// From the top, at every line start: asks superseded for each identifier
// of the log and checks the answer and the kept position against the
// plain scan. ask(stream, entry) gives the answer under test.
template <typename Ask>
void ExpectSameAnswersEverywhere(FILE_Stream *log, Ask ask) {
    const std::set<std::string> ids = IdentifiersRead(log);
    FILE_SeekStart(log);
    tKAVO_ClEntry line;
    int position_count = 0;
    for (;;) {
        uint32_t at = 0;
        FILE_Tell(&at, log);
        for (const std::string &id : ids) {
            tKAVO_ClEntry probe = Entry('M', 1, id);
            const bool expected = CL_ScanSuperseded(log, &probe);
            EXPECT_EQ(ask(log, probe), expected) << "identifier '" << id << "' at byte " << at;
            uint32_t after = 0;
            FILE_Tell(&after, log);
            ASSERT_EQ(after, at);
        }
        ++position_count;
        const uint32_t result = CL_ReadEntryLine(log, &line);
        if (result == KAVO_ERR_NO_MORE_ENTRIES) break;
        ASSERT_NE(result, KAVO_ERR_FAILED);
    }
    EXPECT_GT(position_count, 1);
}

const std::vector<std::string> kMixedLog = {
    "M:1:20111201T080000Z:A",
    "M:2:20111201T090000Z:B",
    "M:3:20111201T093000Z:C:with:colons",  // reads as identifier "C"
    "X:4:20111201T100000Z:A",              // malformed kind: stops a scan
    "M:5:20111201T110000Z:B",
    "M:6",                               // empty identifier
    "M:12345678901:20111201T120000Z:C",  // malformed number
    "H:8:20111201T130000Z:A",
    "M:9:" + std::string(600, 'L'),  // read as two lines: the cut rest is malformed
    "M:10:20111201T140000Z:C",
    "D:11:20111201T150000Z:B",
    "M:12:20111201T160000Z:",
    "H:13:20111201T170000Z:A",
};

// An index that gives no answer counts as a wrong one (value_or of the
// opposite of the scan): on these logs it must answer everywhere.
TEST(LogIndexTest, AnswersAsThePlainScanAtEveryLineOfAMixedLog) {
    LogFile log(kMixedLog);
    CL_LogIndex index;
    ExpectSameAnswersEverywhere(log.stream(), [&](FILE_Stream *s, const tKAVO_ClEntry &e) {
        return index.Superseded(s, e).value_or(!CL_ScanSuperseded(s, &e));
    });
}

TEST(LogIndexTest, FollowsAppendsMadeAfterReads) {
    LogFile log(kMixedLog);
    CL_LogIndex index;
    auto ask = [&](FILE_Stream *s, const tKAVO_ClEntry &e) {
        return index.Superseded(s, e).value_or(!CL_ScanSuperseded(s, &e));
    };
    ExpectSameAnswersEverywhere(log.stream(), ask);

    // Read part of the log, append, and go on reading from where we were.
    FILE_SeekStart(log.stream());
    tKAVO_ClEntry read;
    ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &read), KAVO_OK);
    EXPECT_TRUE(ask(log.stream(), Entry('M', 1, "B")));
    EXPECT_FALSE(ask(log.stream(), Entry('M', 1, "A")));  // its next line is behind line 4
    EXPECT_FALSE(ask(log.stream(), Entry('M', 1, "D")));
    const std::vector<tKAVO_ClEntry> appended = {Entry('M', 14, "D"), Entry('X', 15, "E"), Entry('M', 16, "E"),
                                                 Entry('M', 17, "two\nlines"), Entry('H', 18, "B:x")};
    for (const tKAVO_ClEntry &entry : appended) {
        // A malformed line, which the writer refuses, goes in as raw text.
        if (CL_EntryWritable(entry))
            ASSERT_EQ(CL_WriteEntryLine(log.stream(), &entry), 0);
        else
            ASSERT_EQ(FILE_SeekEnd(log.stream()) | FILE_WriteLine(log.stream(), CL_FormatEntry(entry).c_str()), 0);
        index.NoteAppend(log.stream(), true);
    }
    FILE_SeekStart(log.stream());
    for (int i = 0; i < 2; ++i) ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &read), KAVO_OK);
    EXPECT_FALSE(ask(log.stream(), Entry('M', 1, "D")));  // behind the malformed line 4
    ExpectSameAnswersEverywhere(log.stream(), ask);
}

TEST(LogIndexTest, AnUnterminatedLastLineIsReadAgainWhenTheLogGrows) {
    LogFile log({});
    ASSERT_TRUE(kavo::test::WriteFile(log.path(), "M:1:20111201T080000Z:A\r\nM:2:20111201T090000Z:B"));
    CL_LogIndex index;
    auto ask = [&](FILE_Stream *s, const tKAVO_ClEntry &e) {
        return index.Superseded(s, e).value_or(!CL_ScanSuperseded(s, &e));
    };
    ExpectSameAnswersEverywhere(log.stream(), ask);
    // The appended line continues the last one: "B" becomes "BM".
    const tKAVO_ClEntry tail = Entry('M', 3, "A");
    ASSERT_EQ(KAVO_WriteClEntry(log.stream(), &tail), 0);
    index.NoteAppend(log.stream(), true);
    ExpectSameAnswersEverywhere(log.stream(), ask);
    FILE_SeekStart(log.stream());
    tKAVO_ClEntry first;
    ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &first), KAVO_OK);
    EXPECT_FALSE(ask(log.stream(), first));  // the A of line 2 is inside "BM"
}

TEST(LogIndexTest, GivesNoAnswerAwayFromALineStart) {
    LogFile log({"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:A"});
    CL_LogIndex index;
    FILE_Seek(log.stream(), 3);
    EXPECT_FALSE(index.Superseded(log.stream(), Entry('M', 1, "A")).has_value());
    uint32_t at = 0;
    FILE_Tell(&at, log.stream());
    EXPECT_EQ(at, 3u);
}

// The open change log of the tracking state: appends through
// KAVO_WriteClEntry, closing and reopening a rewritten log.
TEST(LogIndexTest, TheOpenLogIndexFollowsWritesAndReopening) {
    kavo::test::TempDir dir;
    const std::string path = dir.File("wincal_cal_change.log");
    const std::u16string wide = kavo::test::Wide(path);
    ASSERT_TRUE(kavo::test::WriteFile(path, kavo::test::TextLines(kMixedLog)));
    CL_TrackingState &state = CL_State();
    ASSERT_EQ(state.log, nullptr);
    ASSERT_EQ(FILE_Open(&state.log, wide.c_str(), u"a+"), 0);
    std::copy(wide.begin(), wide.end() + 1, state.log_path);
    auto ask = [](FILE_Stream *s, const tKAVO_ClEntry &e) { return KAVO_ClEntrySuperseded(s, &e); };

    ExpectSameAnswersEverywhere(state.log, ask);
    const tKAVO_ClEntry later = Entry('M', 14, "B");
    ASSERT_EQ(KAVO_WriteClEntry(state.log, &later), 0);
    ExpectSameAnswersEverywhere(state.log, ask);

    CL_CloseLog();
    ASSERT_TRUE(kavo::test::WriteFile(path, kavo::test::TextLines({"M:20:20111201T080000Z:B", "M:21:20111201T090000Z:Z",
                                                                   "H:22:20111201T100000Z:B"})));
    ASSERT_EQ(FILE_Open(&state.log, wide.c_str(), u"a+"), 0);
    ExpectSameAnswersEverywhere(state.log, ask);
    FILE_SeekStart(state.log);
    tKAVO_ClEntry first;
    ASSERT_EQ(KAVO_ReadClEntry(state.log, &first), KAVO_OK);
    EXPECT_TRUE(KAVO_ClEntrySuperseded(state.log, &first));
    CL_CloseLog();
}

}  // namespace
