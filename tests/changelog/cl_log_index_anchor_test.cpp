// The current anchor of the open change log, answered from its index,
// against the plain scan that defines it: the anchor's bytes, where the
// stream is left and what the next read gives, over duplicates, malformed
// lines in the middle and at the end, unterminated last lines, an empty
// log, and appends (also behind a malformed line).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_log_index.h"
#include "changelog/cl_reader.h"
#include "changelog/tracking_state.h"
#include "tests/changelog/log_fixture.h"

namespace {

using kavo::test::Entry;

using kavo::test::TextLines;

// The change log of the tracking state, opened on these bytes as
// winCal_CL_Open opens it, and closed (with its index) at the end.
class OpenLog {
public:
    explicit OpenLog(const std::string &bytes)
        : path_(dir_.File("wincal_cal_change.log")), wide_(kavo::test::Wide(path_)) {
        EXPECT_TRUE(kavo::test::WriteFile(path_, bytes));
        CL_TrackingState &state = CL_State();
        EXPECT_EQ(state.log, nullptr);
        EXPECT_EQ(FILE_Open(&state.log, wide_.c_str(), u"a+"), 0);
        std::copy(wide_.begin(), wide_.end() + 1, state.log_path);
    }
    ~OpenLog() { CL_CloseLog(); }
    OpenLog(const OpenLog &) = delete;
    OpenLog &operator=(const OpenLog &) = delete;

    FILE_Stream *stream() const { return CL_State().log; }
    const std::string &path() const { return path_; }

private:
    kavo::test::TempDir dir_;
    std::string path_;
    std::u16string wide_;
};

// An anchor whose every byte is set, so that a byte written or not
// written by either answer shows.
tKAVO_Anchor CallersAnchor() {
    tKAVO_Anchor anchor;
    std::memset(&anchor, 0x5A, sizeof anchor);
    anchor.number = 77;
    std::memcpy(anchor.timestamp, "keep", 5);
    return anchor;
}

struct Outcome {
    tKAVO_Anchor anchor;
    uint32_t position = 0;
    uint32_t next_result = 0;
    tKAVO_ClEntry next;
};

template <typename Answer>
Outcome Run(FILE_Stream *log, uint32_t start, Answer answer) {
    Outcome outcome;
    outcome.anchor = CallersAnchor();
    EXPECT_EQ(FILE_Seek(log, start), 0);
    answer(log, &outcome.anchor);
    FILE_Tell(&outcome.position, log);
    outcome.next_result = KAVO_ReadClEntry(log, &outcome.next);
    return outcome;
}

// From the top, from the first line's end and from the end: the index
// answers (no fall-back), through CL_CurrentAnchor as well, and both give
// the bytes, the position and the next read of CL_ReadCurrentAnchor.
void ExpectAnchorAsScan(FILE_Stream *log, const std::string &where) {
    uint32_t end = 0;
    FILE_SeekEnd(log);
    FILE_Tell(&end, log);
    tKAVO_ClEntry first;
    FILE_SeekStart(log);
    CL_ReadEntryLine(log, &first);
    uint32_t after_first = 0;
    FILE_Tell(&after_first, log);

    for (uint32_t start : {0u, after_first, end}) {
        const Outcome scan = Run(log, start, [](FILE_Stream *s, tKAVO_Anchor *a) {
            EXPECT_EQ(CL_ReadCurrentAnchor(s, a), KAVO_OK);
        });
        const Outcome indexed = Run(log, start, [](FILE_Stream *s, tKAVO_Anchor *a) {
            EXPECT_TRUE(CL_State().log_index.CurrentAnchor(s, a));
        });
        const Outcome dispatched = Run(log, start, [](FILE_Stream *s, tKAVO_Anchor *a) {
            EXPECT_EQ(CL_CurrentAnchor(s, a), KAVO_OK);
        });
        for (const Outcome *o : {&indexed, &dispatched}) {
            SCOPED_TRACE(where + ", from byte " + std::to_string(start));
            EXPECT_EQ(std::memcmp(&o->anchor, &scan.anchor, sizeof scan.anchor), 0)
                << o->anchor.number << " '" << o->anchor.timestamp << "' against " << scan.anchor.number << " '"
                << scan.anchor.timestamp << "'";
            EXPECT_EQ(o->position, scan.position);
            EXPECT_EQ(o->next_result, scan.next_result);
            EXPECT_EQ(std::memcmp(&o->next, &scan.next, sizeof scan.next), 0);
        }
    }
    FILE_Seek(log, after_first);
    const uint32_t last_number = CL_LastEntryNumber(log);
    uint32_t after_last_number = 0;
    FILE_Tell(&after_last_number, log);
    tKAVO_Anchor scanned{};
    CL_ReadCurrentAnchor(log, &scanned);
    uint32_t after_scan = 0;
    FILE_Tell(&after_scan, log);
    EXPECT_EQ(last_number, scanned.number) << where;
    EXPECT_EQ(after_last_number, after_scan) << where;
}

// Appends the entry's line; a malformed one (which the writer refuses)
// goes in as raw text, as another program could have written it.
void Append(FILE_Stream *log, const tKAVO_ClEntry &entry) {
    if (CL_EntryWritable(entry)) {
        ASSERT_EQ(KAVO_WriteClEntry(log, &entry), 0);
        return;
    }
    ASSERT_EQ(FILE_SeekEnd(log), 0);
    ASSERT_EQ(FILE_WriteLine(log, CL_FormatEntry(entry).c_str()), 0);
    CL_State().log_index.NoteAppend(log, true);
}

const std::vector<std::string> kMixedLog = {
    "M:1:20111201T080000Z:A",
    "M:2:20111201T090000Z:B",
    "M:2:20111201T090000Z:B",  // a duplicate
    "M:3:20111201T093000Z:C:with:colons",
    "M:4:20111201T100000Z:" + std::string(600, 'L'),  // longer than an entry written
    "M:5:20111201T:B",                                // a shorter time stamp than the ones before
    "M:5:20111201T110000Z:B",
    "X:6:20111201T120000Z:A",
    "H:7:20111201T130000Z:A",
};

TEST(LogIndexAnchorTest, MalformedLinesInTheMiddleAndAppendsBehindThem) {
    OpenLog log(TextLines(kMixedLog));
    ExpectAnchorAsScan(log.stream(), "mixed log");
    Append(log.stream(), Entry('M', 8, "D"));
    ExpectAnchorAsScan(log.stream(), "entry appended behind the malformed lines");
    Append(log.stream(), Entry('X', 9, "E"));
    Append(log.stream(), Entry('M', 10, "E"));
    ExpectAnchorAsScan(log.stream(), "malformed line appended");
}

TEST(LogIndexAnchorTest, MalformedLastLineAndAnEntryAppendedAfterIt) {
    OpenLog log(TextLines({"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:B", "M:3:20111201T100000Z:C",
                           "M:12345678901:20111201T110000Z:D"}));
    ExpectAnchorAsScan(log.stream(), "malformed last line");
    Append(log.stream(), Entry('M', 4, "E"));
    ExpectAnchorAsScan(log.stream(), "entry appended after the malformed line");
    tKAVO_Anchor anchor = CallersAnchor();
    CL_CurrentAnchor(log.stream(), &anchor);
    EXPECT_EQ(anchor.number, 3u);  // the appended entry is behind the stop
}

TEST(LogIndexAnchorTest, EmptyLogKeepsTheAnchorUntilAnEntryIsAppended) {
    OpenLog log("");
    ExpectAnchorAsScan(log.stream(), "empty log");
    Append(log.stream(), Entry('M', 1, "A"));
    ExpectAnchorAsScan(log.stream(), "one entry appended");
}

TEST(LogIndexAnchorTest, UnterminatedLastLineContinuedByAnAppend) {
    // An entry of number 1234567890 that the append makes malformed (its
    // number field grows to 11 characters): the anchor falls back to entry 1.
    OpenLog log("M:1:20111201T080000Z:A\r\nM:1234567890");
    ExpectAnchorAsScan(log.stream(), "unterminated entry");
    Append(log.stream(), Entry('M', 2, "B"));
    ExpectAnchorAsScan(log.stream(), "unterminated entry continued");
    tKAVO_Anchor anchor = CallersAnchor();
    CL_CurrentAnchor(log.stream(), &anchor);
    EXPECT_EQ(anchor.number, 1u);
    Append(log.stream(), Entry('M', 3, "C"));
    ExpectAnchorAsScan(log.stream(), "appended behind the continued line");
}

TEST(LogIndexAnchorTest, UnterminatedEntryStaysAnEntryWhenContinued) {
    OpenLog log("M:1:20111201T080000Z:A\r\nM:2:20111201T090000Z:B");
    ExpectAnchorAsScan(log.stream(), "unterminated entry");
    Append(log.stream(), Entry('M', 3, "C"));  // "B" becomes "BM", then ":3:..." fields are dropped
    ExpectAnchorAsScan(log.stream(), "unterminated entry continued");
}

TEST(LogIndexAnchorTest, UnterminatedMalformedLastLine) {
    OpenLog log("M:1:20111201T080000Z:A\r\nX:2");
    ExpectAnchorAsScan(log.stream(), "unterminated malformed line");
    Append(log.stream(), Entry('M', 3, "C"));
    ExpectAnchorAsScan(log.stream(), "unterminated malformed line continued");
}

// Recording changes as the item writes do (current anchor, one more, an
// entry appended), once on the open log and once on a plain stream that
// the scan answers: both files end byte for byte the same.
TEST(LogIndexAnchorTest, RecordingChangesWritesTheSameLogAsTheScan) {
    for (const std::string &start :
         {TextLines(kMixedLog), TextLines({"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:B"}),
          std::string("M:1:20111201T080000Z:A\r\nM:1234567890"), std::string()}) {
        OpenLog indexed(start);
        kavo::test::LogFile scanned({});
        ASSERT_TRUE(kavo::test::WriteFile(scanned.path(), start));
        tKAVO_Anchor indexed_anchor{}, scanned_anchor{};
        for (int k = 0; k < 40; ++k) {
            CL_CurrentAnchor(indexed.stream(), &indexed_anchor);
            CL_ReadCurrentAnchor(scanned.stream(), &scanned_anchor);
            ASSERT_EQ(std::memcmp(&indexed_anchor, &scanned_anchor, sizeof indexed_anchor), 0) << k;
            // Every seventh change a malformed line goes in as well.
            const char kind = k % 7 == 3 ? 'X' : 'M';
            const tKAVO_ClEntry entry = Entry(kind, indexed_anchor.number + 1, "id" + std::to_string(k % 5));
            indexed_anchor.number = scanned_anchor.number = entry.number;
            Append(indexed.stream(), entry);
            Append(scanned.stream(), entry);
        }
        FILE_SeekStart(indexed.stream());  // a seek writes out what is buffered
        FILE_SeekStart(scanned.stream());
        ExpectAnchorAsScan(indexed.stream(), "after recording");
        EXPECT_EQ(kavo::test::ReadFile(indexed.path()), kavo::test::ReadFile(scanned.path()));
    }
}

}  // namespace
