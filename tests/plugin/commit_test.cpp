// The commit: the file form of components, and a commit that fails at any
// step (the n-th write, the fsync, the rename, the file size limit) leaves
// the old calendar byte for byte and the tree marked changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "plugin/commit/calendar_write.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/open_close.h"
#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"
#include "plugin/text/source_text.h"
#include "tests/support/store_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/file_fault_table.h"

namespace {

using kavo::platform::Fs_FromTextMode;
using kavo::platform::Fs_ResetOps;
using kavo::test::CalendarEnv;
using kavo::test::FileFaults;
using kavo::test::FileOp;
using kavo::test::Crlf;
using kavo::test::SampleBytes;

// Drives the calendar commit through a store that the whole process shares, reached by
// wincal_Store(), so a calendar left open by one test would still be there in the next. A test
// puts a file in the environment's folder, opens it, marks the tree changed and then writes it by
// wincal_WriteCalendarFile, winCal_CommitCalendar or winCal_Close. It then compares the file's
// bytes, the changed mark and the folder's entries with what it expects. The ComponentFileText
// tests need no open calendar: they build a component themselves and look only at its text.
class CommitTest : public ::testing::Test {
protected:
    // The file operations are put back first because closing writes a calendar that is still
    // marked changed, and that write should not meet a leftover fault.
    void TearDown() override {
        Fs_ResetOps();
        winCal_Close(KAVO_STORE_CALENDAR);
    }
    // Opens a real calendar and marks it changed.
    void OpenChanged(const std::string &bytes) {
        // The file has to stand there before the open, which reads the tree from it. A failed
        // ASSERT_EQ returns from this helper only: the mark is then not set, but the calling test
        // runs on.
        env_.PutCalendar(bytes);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        wincal_MarkChanged();
    }
    // Destroyed after TearDown has run, so the close there still has its folder.
    CalendarEnv env_;
};

TEST(ComponentFileText, CalendarGivesOnlyItsChildrenOthersComeWhole) {
    icalcomponent *calendar = icalparser_parse_string(
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:other\nX-WR-CALNAME:Mine\n"
        "BEGIN:VEVENT\nUID:e1\nSUMMARY:Lunch\nX-OWN:kept\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nX-ALARM:also\nEND:VALARM\n"
        "END:VEVENT\nEND:VCALENDAR\n");
    ASSERT_NE(calendar, nullptr);
    const std::string event =
        "BEGIN:VEVENT\nUID:e1\nSUMMARY:Lunch\nX-OWN:kept\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nX-ALARM:also\nEND:VALARM\n"
        "END:VEVENT\n";
    // The calendar's own lines (VERSION, PRODID, X-WR-CALNAME) and its BEGIN and END are left out.
    // With one child, the result equals the text of that child asked for directly, which does keep
    // its BEGIN and END.
    EXPECT_EQ(winCal_ComponentFileText(calendar, wincal_Store().lines), event);
    EXPECT_EQ(winCal_ComponentFileText(icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT),
                                       wincal_Store().lines),
              event);
    icalcomponent_free(calendar);
}

TEST(ComponentFileText, LongLinesAreFoldedWithLineFeedsOnly) {
    icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    // "DESCRIPTION:" and 200 letters make 212 characters, well over the 75 octets iCalendar allows
    // in a line, so the text has to be folded. The event owns the property once it is added, and
    // freeing the event frees both.
    icalcomponent_add_property(event, icalproperty_new_description(std::string(200, 'd').c_str()));
    std::string text = winCal_ComponentFileText(event, wincal_Store().lines);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("\n d"), std::string::npos);
    icalcomponent_free(event);
}

TEST_F(CommitTest, UnchangedTreeIsNotWrittenAndClosedStoreFails) {
    env_.PutCalendar("junk that is never parsed again");
    // With no calendar held the write fails with 1 and doesn't look at the junk on disk. With one
    // held but not marked changed, as below, it gives 0 and leaves the file alone.
    EXPECT_EQ(wincal_WriteCalendarFile(wincal_Store()), 1) << "no calendar held";
    std::string bytes = SampleBytes("ics/outlook-2003-standup-vtimezone-valarm.ics");
    env_.PutCalendar(bytes);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(wincal_WriteCalendarFile(wincal_Store()), 0);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
}

TEST_F(CommitTest, FailingStepKeepsOldFileAndChangedMark) {
    struct Case {
        const char *name;
        FileOp op;
        int call;
        int error;
        const char *message;
    };
    // The write numbers follow the order of the commit: call 1 is the header, call 2 the items,
    // call 3 the footer. A change that splits or joins these writes shifts the numbers.
    const Case cases[] = {
        {"header write", FileOp::kWrite, 1, ENOSPC, "write Header: "},
        {"calendar body write", FileOp::kWrite, 2, ENOSPC, "write: "},
        {"footer write", FileOp::kWrite, 3, ENOSPC, "write Footer: "},
        {"fsync", FileOp::kFsync, 1, EIO, "commit: "},
        {"rename", FileOp::kRename, 1, EACCES, "commit: "},
    };
    std::string bytes = SampleBytes("ics/outlook-2003-standup-vtimezone-valarm.ics");
    OpenChanged(bytes);
    // All the cases share one opened tree. This works only because a failed write keeps the
    // changed mark: were it dropped, the next write would find nothing to do and give 0 instead of
    // 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        {
            // The faults live only in this block, so the checks after it and the final write below
            // run without them.
            FileFaults faults;
            faults.Fail(c.op, c.call, c.error, c.op == FileOp::kWrite);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(wincal_WriteCalendarFile(wincal_Store()), 1);
            message = ::testing::internal::GetCapturedStderr();
        }
        // The message names the file, the step and the reason.
        EXPECT_NE(message.find("'" + env_.calendar() + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(env_.CalendarBytes(), bytes);
        EXPECT_TRUE(wincal_Store().changed);
        EXPECT_EQ(env_.FolderEntries().size(), 1u) << "no temporary file left";
    }
    // The same tree can still be written after five failures, and only this success clears the
    // mark.
    EXPECT_EQ(wincal_WriteCalendarFile(wincal_Store()), 0);
    EXPECT_FALSE(wincal_Store().changed);
    EXPECT_NE(env_.CalendarBytes(), bytes);
}

TEST_F(CommitTest, CloseRetriesOnceAndReportsTheFailure) {
    std::string bytes = SampleBytes("ics/outlook-2003-standup-vtimezone-valarm.ics");
    OpenChanged(bytes);
    FileFaults faults;
    // The fault has to last beyond the first rename, since the close tries twice; the message
    // expected twice below shows that both attempts met it.
    faults.Fail(FileOp::kRename, 1, EACCES, true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(winCal_Close(KAVO_STORE_CALENDAR), KAVO_ERR_FAILED);
    std::string messages = ::testing::internal::GetCapturedStderr();
    const std::string once = "kavo: calendar file '" + env_.calendar() + "' not saved: commit: Permission denied\n";
    EXPECT_EQ(messages, once + once);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
    // The store is closed even though saving failed, so the unsaved changes are gone and only the
    // error code and the messages tell of them.
    EXPECT_FALSE(wincal_StoreIsOpen());
}

// A real short write: the child lowers its file size limit below the new
// file's size, so the kernel cuts the write; the old calendar stays.
TEST_F(CommitTest, FileSizeLimitInChildLeavesOldCalendar) {
    std::string bytes = SampleBytes("large/math-birthdays-1321-events.ics");
    env_.PutCalendar(bytes);
    int status = kavo::test::RunInChild([] {
        // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail with
        // an error that the commit can report.
        signal(SIGXFSZ, SIG_IGN);
        if (winCal_Open(KAVO_STORE_CALENDAR) != KAVO_OK) return 10;
        wincal_MarkChanged();
        // 65536 bytes, as both the soft and the hard limit. It binds the whole process, hence the
        // child.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        int result = wincal_WriteCalendarFile(wincal_Store());
        // Read before the close, which gives up the store. The close then tries to save under the
        // same limit, so the old bytes checked by the parent have outlived that attempt too.
        bool still_changed = wincal_Store().changed;
        winCal_Close(KAVO_STORE_CALENDAR);
        return result == 1 && still_changed ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
    EXPECT_EQ(env_.FolderEntries().size(), 1u);
}

TEST_F(CommitTest, PermissionBitsAndLinkedCalendarAreKept) {
    std::string bytes = SampleBytes("ics/outlook-2010-meeting-attendees.ics");
    // The calendar file is a link to a file in another folder.
    std::string real = env_.folder() + "/../elsewhere.ics";
    env_.PutCalendar("");
    // symlink fails when the name already exists, so the file just put there has to go first.
    std::filesystem::remove(env_.calendar());
    kavo::test::WriteFile(real, bytes);
    // 0604 is an unlikely default (others may read, the group may not), so finding it again shows
    // that the bits were carried over.
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);
    ASSERT_EQ(symlink("../elsewhere.ics", env_.calendar().c_str()), 0);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    wincal_MarkChanged();
    winCal_Close(KAVO_STORE_CALENDAR);
    // A rename onto the link's own name would put a plain file in its place; the new bytes have to
    // go to the link's target.
    EXPECT_TRUE(std::filesystem::is_symlink(env_.calendar()));
    std::string written = kavo::test::ReadFile(real);
    EXPECT_EQ(written.rfind("BEGIN:VCALENDAR\r\nMETHOD:PUBLISH\r\n", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST_F(CommitTest, ItemAddedComesAfterTimeZoneAndEvents) {
    OpenChanged(
        Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTIMEZONE\nTZID:Z\nBEGIN:STANDARD\n"
             "DTSTART:19700101T000000\nTZOFFSETFROM:+0000\nTZOFFSETTO:+0000\nEND:STANDARD\n"
             "END:VTIMEZONE\nBEGIN:VEVENT\nUID:1\nEND:VEVENT\nBEGIN:VEVENT\nUID:2\n"
             "END:VEVENT\nEND:VCALENDAR\n"));
    icalcomponent *added = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(added, icalproperty_new_uid("3"));
    // The calendar read has no METHOD or PRODID, yet both are expected below: the header is the
    // commit's own.
    ASSERT_TRUE(wincal_AppendItem(added));
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_EQ(env_.CalendarBytes(), Crlf("BEGIN:VCALENDAR\nMETHOD:PUBLISH\nVERSION:2.0\n"
                                         "PRODID:-//Tarvex Corporation//Linkmere Client\n"
                                         "BEGIN:VTIMEZONE\nTZID:Z\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                                         "TZOFFSETFROM:+0000\nTZOFFSETTO:+0000\nEND:STANDARD\nEND:VTIMEZONE\n"
                                         "BEGIN:VEVENT\nUID:1\nEND:VEVENT\nBEGIN:VEVENT\nUID:2\nEND:VEVENT\n"
                                         "BEGIN:VEVENT\nUID:3\nEND:VEVENT\nEND:VCALENDAR\n"));
}

// An item the file holds exactly as the commit writes it is copied whole;
// any other is written line by line, in the commit's own form, and so is
// an item changed since the open. Two commits in one session: the second
// copies from the file the first wrote.
TEST_F(CommitTest, ItemsAreCopiedWholeOnlyWhereTheFileHoldsTheirWrittenForm) {
    const std::string header =
        "BEGIN:VCALENDAR\nMETHOD:PUBLISH\nVERSION:2.0\nPRODID:-//Tarvex Corporation//Linkmere Client\n";
    // A null `written` means the item is expected back just as read. The short folded SUMMARY in
    // "kept" shows a real copy, since writing it from the tree would join the two lines. In "late"
    // the property after the alarm moves before it.
    const struct {
        const char *read, *written;
    } items[] = {
        {"BEGIN:VEVENT\nUID:kept\nSUMMARY:as it was\n folded\nBEGIN:VALARM\nACTION:DISPLAY\n"
         "TRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n",
         nullptr},
        {"begin:VEVENT\nUID:lower\nend:VEVENT\n", "BEGIN:VEVENT\nUID:lower\nEND:VEVENT\n"},
        {"BEGIN:VEVENT\nUID:blank\n\nSUMMARY:x\nEND:VEVENT\n", "BEGIN:VEVENT\nUID:blank\nSUMMARY:x\nEND:VEVENT\n"},
        {"BEGIN:VEVENT\nUID:spaced\nEND:VEVENT\n\n", "BEGIN:VEVENT\nUID:spaced\nEND:VEVENT\n"},
        {"BEGIN:VEVENT\nUID:late\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\nSUMMARY:after\n"
         "END:VEVENT\n",
         "BEGIN:VEVENT\nUID:late\nSUMMARY:after\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\n"
         "END:VEVENT\n"},
        {"BEGIN:VTODO\nUID:stamped\nSUMMARY:gets a hash\nEND:VTODO\n", nullptr},
    };
    std::string read = header, written = header;
    for (const auto &item : items) {
        read += item.read;
        written += item.written ? item.written : item.read;
    }
    OpenChanged(Crlf(read + "END:VCALENDAR\n"));
    ASSERT_EQ(winCal_CommitCalendar(wincal_Store()), 0);
    EXPECT_EQ(env_.CalendarBytes(), Crlf(written + "END:VCALENDAR\n"));

    // A change in place, then another commit from the file just written.
    icalcomponent *stamped = nullptr;
    for (icalcomponent *c = icalcomponent_get_first_component(wincal_Calendar(), ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(wincal_Calendar(), ICAL_VTODO_COMPONENT))
        stamped = c;
    ASSERT_NE(stamped, nullptr);
    // Nothing marks the tree again after the first commit, so the hash reaches the file only if
    // stamping itself counts as a change.
    wincal_StampHash(stamped);
    ASSERT_EQ(winCal_CommitCalendar(wincal_Store()), 0);
    const std::string after = Fs_FromTextMode(env_.CalendarBytes());
    const size_t todo = after.find("BEGIN:VTODO\nUID:stamped\nSUMMARY:gets a hash\nX-BT-COMP-HASH:");
    EXPECT_NE(todo, std::string::npos) << after;
    // The items before the to-do must come through the second commit unchanged, the fold in "kept"
    // included. If the to-do wasn't found, substr takes the whole text and the comparison fails
    // without throwing.
    EXPECT_EQ(after.substr(0, todo), written.substr(0, written.find("BEGIN:VTODO")));
}

// A boundary line may be folded anywhere, inside the component's name too:
// libical reads the component as usual, and so must the line memory, or
// the commit would write the item twice (its text kept and its tree).
TEST_F(CommitTest, FoldedBoundaryLinesGiveTheirComponentOnce) {
    const std::string header =
        "BEGIN:VCALENDAR\nMETHOD:PUBLISH\nVERSION:2.0\nPRODID:-//Tarvex Corporation//Linkmere Client\n";
    // Unfolding drops the line break and the one space or tab after it: "BEGIN:VEV", " ENT" reads
    // as BEGIN:VEVENT. The last item is folded inside the word BEGIN, before the colon, so a
    // boundary can't be told from its first physical line.
    OpenChanged(Crlf(header + "BEGIN:VEV\n ENT\nUID:folded\nBEGIN:VAL\n\tARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n"
                              "END:VALAR\n M\nEND:V\n EVENT\n"
                              "BEG\n IN:VTODO\nUID:before the colon\nEND:VTODO\nEND:VCALENDAR\n"));
    ASSERT_EQ(winCal_CommitCalendar(wincal_Store()), 0);
    EXPECT_EQ(Fs_FromTextMode(env_.CalendarBytes()),
              header +
                  "BEGIN:VEVENT\nUID:folded\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\n"
                  "END:VEVENT\nBEGIN:VTODO\nUID:before the colon\nEND:VTODO\nEND:VCALENDAR\n");
}

}  // namespace
