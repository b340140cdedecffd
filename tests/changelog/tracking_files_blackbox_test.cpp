// Tracking files through the loaded plug-in: their names and places, the
// database identifier, the log readers and their checks, purge at close.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/child_process.h"

namespace {

using kavo::test::FileExists;
using kavo::test::HostSession;
using kavo::test::ReadFile;
using kavo::test::TempDir;
using kavo::test::WriteFile;
using Lines = std::vector<std::string>;

// An empty calendar gives CL_Open nothing to detect, so the logs in a test hold just what the test
// planted or did. A test that needs an item writes its own calendar over this one.
const char kEmptyCalendar[] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";

// The last line gets its CRLF too, so the result can be compared byte for byte with a whole
// tracking file.
std::string TextLines(const Lines &lines) {
    std::string bytes;
    for (const auto &line : lines) bytes += line + "\r\n";
    return bytes;
}

Lines Entries(int first, int last) {
    Lines lines;
    for (int n = first; n <= last; ++n)
        lines.push_back("M:" + std::to_string(n) + ":20111201T080000Z:id" + std::to_string(n));
    return lines;
}

// Exactly eight characters, digits or lower-case ASCII letters. The length is checked first, so an
// empty identifier fails here and does not pass through a loop that never runs.
bool IsDatabaseId(const std::string &id) {
    if (id.size() != 8) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Runs the rest of a scope in a fresh folder: with no tracking folder saved,
// the plug-in names its files in the current one.
class InFreshFolder {
public:
    // saved_ is both the way back and the success flag: if either call fails it is emptied, so
    // entered() answers false and the destructor changes no directory.
    InFreshFolder() : saved_(4096) {
        if (getcwd(saved_.data(), saved_.size()) == nullptr || chdir(folder_.path().c_str()) != 0) saved_.clear();
    }
    // A destructor's body runs before the members are destroyed, so the process has left the
    // folder by the time folder_ goes. The negation is there because a plain cast to void does not
    // silence every compiler's unused-result warning.
    ~InFreshFolder() {
        if (!saved_.empty()) (void)!chdir(saved_.data());
    }
    // Check this before opening a log with an empty directory; otherwise its files land in
    // whatever folder the test program was started from.
    bool entered() const { return !saved_.empty(); }
    const TempDir &folder() const { return folder_; }

private:
    TempDir folder_;
    std::vector<char> saved_;
};

// gtest builds a new fixture for each test, so each one gets its own HostSession. A fatal failure
// in SetUp keeps the test body from running, so no test calls through a plug-in that did not load.
class TrackingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.loaded());
        host_.WriteCalendar(kEmptyCalendar);
    }
    HostSession host_;
    // Bound to host_ while the fixture is constructed, so it has to stay declared after host_.
    const tKAVO_StoreInterface &t_ = host_.t();
};

TEST_F(TrackingTest, DatabaseIdMadeOnceAndReadBack) {
    char id[KAVO_DATABASE_ID_SIZE] = "untouched";
    EXPECT_EQ(t_.CL_GetDatabaseId(1, id), KAVO_ERR_FAILED);  // no change log yet
    EXPECT_FALSE(FileExists(host_.TrackingFile("wincal_cal_databaseid.log")));

    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    EXPECT_TRUE(FileExists(host_.TrackingFile("wincal_cal_change.log")));
    ASSERT_EQ(t_.CL_GetDatabaseId(1, id), KAVO_OK);
    EXPECT_TRUE(IsDatabaseId(id)) << id;
    // The file holds the identifier and a CRLF, nothing else. The next call must return this same
    // text and not make a new one.
    EXPECT_EQ(ReadFile(host_.TrackingFile("wincal_cal_databaseid.log")), std::string(id) + "\r\n");
    char again[KAVO_DATABASE_ID_SIZE] = {};
    ASSERT_EQ(t_.CL_GetDatabaseId(1, again), KAVO_OK);
    EXPECT_STREQ(again, id);

    // Store 9 names its files "unknown" and gets an identifier of its own.
    char other[KAVO_DATABASE_ID_SIZE] = {};
    // The log that is open belongs to store 1. The store number passed here chooses the file name;
    // it does not have to match the store the log was opened for.
    ASSERT_EQ(t_.CL_GetDatabaseId(9, other), KAVO_OK);
    EXPECT_TRUE(IsDatabaseId(other));
    EXPECT_STRNE(other, id);
    EXPECT_TRUE(FileExists(host_.TrackingFile("wincal_unknown_databaseid.log")));

    // A long line gives its first 25 characters; an empty file is never replaced.
    WriteFile(host_.TrackingFile("wincal_note_databaseid.log"), std::string(30, 'x') + "\r\n");
    // The planted file exists before the first call for store 2, so its text is read back and no
    // identifier is made. It is not held to the eight-character form: 30 letters go in and 25 come
    // out.
    ASSERT_EQ(t_.CL_GetDatabaseId(2, other), KAVO_OK);
    EXPECT_EQ(std::string(other), std::string(25, 'x'));
    WriteFile(host_.TrackingFile("wincal_pb_databaseid.log"), "");
    // An existing but empty file is a failure, not a reason to make an identifier, and it must
    // still be empty afterwards.
    EXPECT_EQ(t_.CL_GetDatabaseId(0, other), KAVO_ERR_FAILED);
    EXPECT_EQ(ReadFile(host_.TrackingFile("wincal_pb_databaseid.log")), "");

    // The identifier's file is still there after the close, yet the call fails again: it depends
    // on an open log, not just on the file.
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
    EXPECT_EQ(t_.CL_GetDatabaseId(1, again), KAVO_ERR_FAILED);
}

TEST_F(TrackingTest, DatabaseIdThatCannotBeWrittenIsNotReported) {
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    // With no room for a byte the identifier never reaches its file: the
    // call fails and leaves no empty file behind, so a later call can make one.
    int status = kavo::test::RunInChild([&] {
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with an error that the plug-in can handle.
        signal(SIGXFSZ, SIG_IGN);
        // A limit of zero bytes makes any growth of a file fail. It is set in the child so that
        // the parent can still write below. Exit status 10 means the limit could not be set, 11
        // that the call answered wrongly.
        rlimit limit{0, 0};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        char id[KAVO_DATABASE_ID_SIZE] = {};
        return t_.CL_GetDatabaseId(1, id) == KAVO_ERR_FAILED && id[0] == '\0' ? 0 : 11;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(FileExists(host_.TrackingFile("wincal_cal_databaseid.log")));
    char id[KAVO_DATABASE_ID_SIZE] = {};
    // The same call works in the parent, which has no limit. An empty file left by the child would
    // make it fail, as an empty identifier file is refused.
    ASSERT_EQ(t_.CL_GetDatabaseId(1, id), KAVO_OK);
    EXPECT_TRUE(IsDatabaseId(id)) << id;
}

TEST_F(TrackingTest, FileNamesFollowTheSeparatorRule) {
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string with_slash = host_.tracking16() + u"/";
    ASSERT_EQ(t_.CL_Open(9, 3, with_slash.c_str()), KAVO_OK);
    ASSERT_EQ(t_.CL_Close(9), KAVO_OK);
    EXPECT_TRUE(FileExists(host_.TrackingFile("wincal_unknown_change.log")));
    EXPECT_TRUE(FileExists(host_.TrackingFile("wincal_unknown_object.log")));

    // An empty directory names files in the current folder.
    InFreshFolder cwd;
    // The open below passes an empty directory, so the change of folder must have worked before
    // it.
    ASSERT_TRUE(cwd.entered());
    EXPECT_EQ(t_.CL_Open(1, 3, u""), KAVO_OK);
    EXPECT_EQ(t_.CL_Close(1), KAVO_OK);
    EXPECT_TRUE(FileExists(cwd.folder().File("wincal_cal_change.log")));
    EXPECT_TRUE(FileExists(cwd.folder().File("wincal_cal_object.log")));
    EXPECT_EQ(t_.Close(1), KAVO_OK);  // the saved folder is still the current one
}

TEST_F(TrackingTest, RefusedOpensTouchNothing) {
    const std::u16string dir = host_.tracking16();
    // Calendar closed: nothing is created.
    EXPECT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_FALSE(FileExists(host_.TrackingFile("wincal_cal_change.log")));

    ASSERT_EQ(t_.Open(1), KAVO_OK);
    // This open succeeds first, so that the checks after the next, refused open can show that it
    // also ended the log already open.
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    // A directory of 260 characters, and one whose file names would pass 259.
    const std::u16string too_long(260, u'a');
    EXPECT_EQ(t_.CL_Open(1, 3, too_long.c_str()), KAVO_ERR_CL_OPEN_FAILED);
    char id[KAVO_DATABASE_ID_SIZE];
    EXPECT_EQ(t_.CL_GetDatabaseId(1, id), KAVO_ERR_FAILED);  // no log open after a failed open
    tKAVO_Anchor anchor{};
    EXPECT_EQ(t_.CL_GetCurrentAnchor(1, &anchor), KAVO_ERR_CL_NOT_OPEN);
    // The directory comes to 249 characters, within the limit by itself, but
    // "/wincal_cal_change.log" adds 22 and makes 271. The tracking path must be no longer than 248
    // characters, or the unsigned count wraps.
    std::u16string near_limit = dir + u"/" + std::u16string(259 - dir.size() - 1 - 10, u'b');
    EXPECT_EQ(t_.CL_Open(1, 3, near_limit.c_str()), KAVO_ERR_CL_OPEN_FAILED);
    EXPECT_EQ(t_.CL_Open(0, 3, nullptr), KAVO_ERR_CL_OPEN_FAILED);
}

TEST_F(TrackingTest, ReadersCheckStoreCalendarAndLogInOrder) {
    tKAVO_Anchor anchor{};
    tKAVO_ClEntry entry;
    // The calendar and the log are closed here as well, so the code returned shows that the store
    // number is checked first.
    EXPECT_EQ(t_.CL_GetCurrentAnchor(2, &anchor), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(t_.CL_GetFirstEntry(2, &anchor, &entry), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(t_.CL_GetNextEntry(2, &entry), KAVO_ERR_STORE_NOT_SUPPORTED);
    // Store 1 passes the first check. Calendar and log are both still closed, and the calendar is
    // the one reported.
    EXPECT_EQ(t_.CL_GetCurrentAnchor(1, &anchor), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_EQ(t_.CL_GetFirstEntry(1, &anchor, &entry), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_EQ(t_.CL_GetNextEntry(1, &entry), KAVO_ERR_STORE_NOT_OPEN);
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    EXPECT_EQ(t_.CL_GetCurrentAnchor(1, &anchor), KAVO_ERR_CL_NOT_OPEN);
    EXPECT_EQ(t_.CL_GetFirstEntry(1, &anchor, &entry), KAVO_ERR_CL_NOT_OPEN);
    EXPECT_EQ(t_.CL_GetNextEntry(1, &entry), KAVO_ERR_CL_NOT_OPEN);
    {
        InFreshFolder cwd;  // never opened: no tracking folder, the object log goes to the current one
        ASSERT_TRUE(cwd.entered());
        // Closing without an earlier CL_Open succeeds while the calendar is open. After Close(1)
        // below, the same call is refused.
        EXPECT_EQ(t_.CL_Close(1), KAVO_OK);
    }
    EXPECT_EQ(t_.Close(1), KAVO_OK);
    EXPECT_EQ(t_.CL_Close(1), KAVO_ERR_STORE_NOT_OPEN);
}

TEST_F(TrackingTest, ThreeLineLogInBothModes) {
    WriteFile(host_.TrackingFile("wincal_cal_change.log"),
              TextLines({"M:1:20111201T080000Z:A", "M:2:20111201T090000Z:B", "H:3:20111201T100000Z:A",
                         "M:4:20111201T110000Z:C:with colon"}));
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);  // empty calendar: nothing detected
    // The last entry's identifier ends at its first colon, so "C:with colon" is read as "C".
    const Lines expected = {"M:2:B", "H:3:A", "M:4:C", "end 5"};
    EXPECT_EQ(host_.ReadAfter(1), expected);
    EXPECT_EQ(host_.ReadAfter(0), expected);
    // With number 0 the time stamp selects: 08:30 lies between entry 1 at 08:00 and entry 2 at
    // 09:00, so reading starts at entry 2.
    EXPECT_EQ(host_.ReadAfter(0, "20111201T083000Z"), expected);
    tKAVO_Anchor anchor{};
    ASSERT_EQ(t_.CL_GetCurrentAnchor(1, &anchor), KAVO_OK);
    EXPECT_EQ(anchor.number, 4u);
    EXPECT_STREQ(anchor.timestamp, "20111201T110000Z");
}

TEST_F(TrackingTest, MalformedLineStopsScansAndNumbering) {
    WriteFile(host_.TrackingFile("wincal_cal_change.log"),
              TextLines({"M:1:20111201T080000Z:A", "M:12345678901:20111201T090000Z:B", "M:3:20111201T100000Z:C"}));
    host_.WriteCalendar(
        std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:ev-1\r\n"
                    "SUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    EXPECT_EQ(host_.ReadAfter(1), (Lines{"end 20"}));
    tKAVO_Anchor anchor{};
    ASSERT_EQ(t_.CL_GetCurrentAnchor(1, &anchor), KAVO_OK);
    EXPECT_EQ(anchor.number, 1u);
    // The new item's entry numbers on from the last readable entry before the bad line.
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
    auto lines = kavo::test::SplitLines(ReadFile(host_.TrackingFile("wincal_cal_change.log")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 4), "M:2:");
}

TEST_F(TrackingTest, PurgeAtCloseAndExpiredAnchors) {
    WriteFile(host_.TrackingFile("wincal_cal_change.log"), TextLines(Entries(1, 290)));
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
    // The close drops the oldest 40 of 290 entries and keeps 250, with their numbers and bytes
    // unchanged.
    EXPECT_EQ(ReadFile(host_.TrackingFile("wincal_cal_change.log")), TextLines(Entries(41, 290)));

    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    // After anchor 10 the entries 11 to 40 are lost, so the first one returned is marked expired.
    // After anchor 40 the next entry, 41, is still there and nothing was missed.
    EXPECT_EQ(host_.ReadAfter(10).front(), "M:41:id41 (expired)");
    EXPECT_EQ(host_.ReadAfter(40).front(), "M:41:id41");
    // 250 entries and the closing "end" line.
    EXPECT_EQ(host_.ReadAfter(40).size(), 251u);
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
    EXPECT_EQ(ReadFile(host_.TrackingFile("wincal_cal_change.log")), TextLines(Entries(41, 290)));
}

// 260 items and a first synchronisation: the close cuts the log to its
// last 250 lines, entries 11 to 260. A host's anchor from before that
// synchronisation, by number or by time stamp, is told the log was cut; an
// anchor at entry 10 or at the entries' own time missed nothing.
TEST_F(TrackingTest, TimeAnchorsAfterAPurgeExpireAsNumbersDo) {
    std::string items;
    for (int n = 1; n <= 260; ++n)
        items += "BEGIN:VEVENT\r\nUID:ev-" + std::to_string(n) + "\r\nSUMMARY:item " + std::to_string(n) +
                 "\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n";
    host_.WriteCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n");
    ASSERT_EQ(t_.Open(1), KAVO_OK);
    const std::u16string dir = host_.tracking16();
    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
    ASSERT_EQ(host_.TrackingLines("wincal_cal_change.log").size(), 250u);

    ASSERT_EQ(t_.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    tKAVO_Anchor now{};
    ASSERT_EQ(t_.CL_GetCurrentAnchor(1, &now), KAVO_OK);
    ASSERT_EQ(now.number, 260u);
    for (const char *stamp : {"", "20000101T000000Z"}) {
        SCOPED_TRACE(stamp);
        const Lines seen = host_.ReadAfter(0, stamp);
        ASSERT_EQ(seen.size(), 251u);
        EXPECT_EQ(seen.front(), "M:11:ev-11 (expired)");
        EXPECT_EQ(seen[1], "M:12:ev-12");
        EXPECT_EQ(seen.back(), "end 5");
    }
    EXPECT_EQ(host_.ReadAfter(10).front(), "M:11:ev-11");
    // Every entry carries the synchronisation's time: none is after it.
    EXPECT_EQ(host_.ReadAfter(0, now.timestamp), Lines{"end 5"});
    ASSERT_EQ(t_.CL_Close(1), KAVO_OK);
}

}  // namespace
