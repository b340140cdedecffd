// Faults of the tracking files found by driving the loaded plug-in as a
// host would: identifiers holding characters that end or split a line,
// identifiers as long as the interface carries and longer, a last line cut
// by a killed process, an entry that the file-size limit cuts, and a
// tracking folder named with characters outside the Basic Multilingual
// Plane. After each, every line of the change log is a whole entry and
// the host reads exactly the changes that were made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/vcal/record.h"
#include "tests/support/host_session.h"
#include "tests/support/child_process.h"
#include "tests/support/log_lines.h"

namespace {

using kavo::test::BadLogLine;
using kavo::test::HostRecord;
using kavo::test::HostSession;
using kavo::test::ReadFile;
using kavo::test::WriteFile;
using Lines = std::vector<std::string>;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

std::string Event(const std::string &uid_text, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid_text + "\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20261224T090000\r\nDTEND:20261224T100000\r\nEND:VEVENT\r\n";
}
std::string Calendar(const std::string &items) {
    return "BEGIN:VCALENDAR\r\nPRODID:-//Test//Faults//EN\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n";
}

// A calendar's text without the event holding the line given (as another
// program deletes it); the text as it was when no event holds it.
std::string WithoutEvent(std::string text, const std::string &line) {
    const size_t at = text.find(line + "\r\n");
    if (at == std::string::npos) return text;
    const size_t begin = text.rfind("BEGIN:VEVENT", at), end = text.find("END:VEVENT\r\n", at) + 12;
    return text.erase(begin, end - begin);
}

// One synchronisation on the open store: CL_Open, the entries after the
// anchor as the host reads them, CL_Close.
Lines Synchronise(const HostSession &host, const std::u16string &dir, uint32_t after) {
    EXPECT_EQ(host.t().CL_Open(kCal, 3, dir.c_str()), KAVO_OK);
    Lines seen = host.ReadAfter(after);
    EXPECT_EQ(host.t().CL_Close(kCal), KAVO_OK);
    return seen;
}

std::string ChangeLog(const HostSession &host) { return ReadFile(host.TrackingFile("wincal_cal_change.log")); }

// Identifiers that libical hands over with a line break, a backslash before
// ';' and before another backslash, each written in the file's escaped form.
TEST(TrackingFaults, IdentifiersThatWouldBreakALineReadBackAsWritten) {
    struct Case {
        const char *file_text;  // as the calendar file writes the UID
        const char *uid;        // as libical and the host see it
    };
    // clang-format off
    const Case cases[] = {
        {"line1\\nline2", "line1\nline2"},  // the example
        {"two\\nbreaks\\n", "two\nbreaks\n"},
        {"back\\\\\\;slash", "back\\;slash"},
        {"double\\\\\\\\back", "double\\\\back"},
        {"plain-uid", "plain-uid"},
    };
    // clang-format on
    HostSession host;
    ASSERT_TRUE(host.loaded());
    std::string items;
    for (const Case &c : cases) items += Event(c.file_text, std::string("for ") + c.file_text);
    host.WriteCalendar(Calendar(items));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);

    Lines expected;
    for (size_t i = 0; i < std::size(cases); ++i) expected.push_back("M:" + std::to_string(i + 1) + ":" + cases[i].uid);
    expected.push_back("end 5");
    EXPECT_EQ(Synchronise(host, host.tracking16(), 0), expected);
    EXPECT_EQ(BadLogLine(ChangeLog(host)), "");
    // Nothing changed: the object log matches every identifier.
    EXPECT_EQ(Synchronise(host, host.tracking16(), 5), Lines{"end 5"});
    EXPECT_EQ(BadLogLine(ChangeLog(host)), "");

    // Another program deletes the event of the example.
    ASSERT_EQ(host.t().Close(kCal), KAVO_OK);
    host.WriteCalendar(WithoutEvent(host.ReadCalendar(), "UID:line1\\nline2"));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    EXPECT_EQ(Synchronise(host, host.tracking16(), 5), (Lines{"H:6:line1\nline2", "end 5"}));
    EXPECT_EQ(BadLogLine(ChangeLog(host)), "");
}

// UIDs written as URNs hold ':', which splits an entry's fields. Each item
// is reported under its whole identifier and read by it, in the first
// synchronisation, after another program changed both in one session, and
// after it deleted one; a change log written before (no mark) still reads
// its colon entries as it always has.
TEST(TrackingFaults, IdentifiersWithColonsAreReportedWhole) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const char *uids[] = {"urn:uuid:aaa", "urn:uuid:bbb", "a:\\nb"};  // the last as the file writes it
    const char *as_read[] = {"urn:uuid:aaa", "urn:uuid:bbb", "a:\nb"};
    std::string items;
    for (const char *uid : uids) items += Event(uid, std::string("for ") + uid);
    host.WriteCalendar(Calendar(items));
    WriteFile(host.TrackingFile("wincal_cal_change.log"), "M:1:20261201T080000Z:urn:uuid:old\r\n");
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    auto readable = [&](const Lines &seen) {
        for (const std::string &line : seen) {
            if (line.rfind("M:", 0) != 0) continue;
            const std::string id = line.substr(line.find(':', 2) + 1);
            tKAVO_Object rec{};
            EXPECT_EQ(host.t().GetObjectById(kCal, id.c_str(), &rec), KAVO_OK) << id;
            EXPECT_STREQ(rec.id, id.c_str());
            vcal::ClearObject(&rec);
        }
    };

    const Lines first = Synchronise(host, host.tracking16(), 0);
    EXPECT_EQ(first,
              (Lines{"M:1:urn", "M:2:urn:uuid:aaa", "M:3:urn:uuid:bbb", "M:4:" + std::string(as_read[2]), "end 5"}));
    readable(Lines(first.begin() + 1, first.end()));  // the old entry names no item
    EXPECT_EQ(BadLogLine(ChangeLog(host)), "");
    EXPECT_EQ(Synchronise(host, host.tracking16(), 4), Lines{"end 5"});

    // Another program edits both URN items, then deletes one of them.
    ASSERT_EQ(host.t().Close(kCal), KAVO_OK);
    std::string text = host.ReadCalendar();
    for (const char *summary : {"SUMMARY:for urn:uuid:aaa", "SUMMARY:for urn:uuid:bbb"}) {
        const size_t at = text.find(summary);
        ASSERT_NE(at, std::string::npos) << summary;
        text.insert(at + std::strlen(summary), " (edited)");
    }
    host.WriteCalendar(text);
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    const Lines edited = Synchronise(host, host.tracking16(), 4);
    EXPECT_EQ(edited, (Lines{"M:5:urn:uuid:aaa", "M:6:urn:uuid:bbb", "end 5"}));
    readable(edited);

    ASSERT_EQ(host.t().Close(kCal), KAVO_OK);
    host.WriteCalendar(WithoutEvent(host.ReadCalendar(), "UID:urn:uuid:aaa"));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    EXPECT_EQ(Synchronise(host, host.tracking16(), 6), (Lines{"H:7:urn:uuid:aaa", "end 5"}));
    EXPECT_EQ(BadLogLine(ChangeLog(host)), "");
}

// The object log is read whole, line by line, whatever an identifier's
// length: nothing changed gives no entry, also for 511, 512 and 600.
TEST(TrackingFaults, LongIdentifiersGiveNoEntryWhenNothingChanged) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::vector<size_t> lengths = {511, 512, 600, 5000};
    std::string items;
    for (size_t length : lengths) items += Event(std::string(length, static_cast<char>('a' + length % 26)), "long");
    host.WriteCalendar(Calendar(items));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);

    const Lines first = Synchronise(host, host.tracking16(), 0);
    ASSERT_EQ(first.size(), lengths.size() + 1);
    for (size_t i = 0; i < lengths.size(); ++i)  // the host's entry keeps 511 characters
        EXPECT_EQ(first[i],
                  "M:" + std::to_string(i + 1) + ":" + std::string(511, static_cast<char>('a' + lengths[i] % 26)));
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(Synchronise(host, host.tracking16(), lengths.size()), Lines{"end 5"});
    const Lines object_log = host.TrackingLines("wincal_cal_object.log");
    ASSERT_EQ(object_log.size(), lengths.size() + 1);
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(object_log[i + 1].size(), lengths[i]);
}

// A process killed while its entries were on the way leaves a last line
// without line end; the next CL_Open drops it before appending, so the
// next entry is a line of its own and nothing is read for the cut one.
TEST(TrackingFaults, ACutLastLineIsDroppedBeforeTheNextEntry) {
    for (const std::string cut : {"M:239", "M:3:20261223T0942", "M:3:20261223T094200Z:event-", "H"}) {
        SCOPED_TRACE(cut);
        HostSession host;
        ASSERT_TRUE(host.loaded());
        host.WriteCalendar(Calendar(Event("event-a", "A") + Event("event-b", "B")));
        ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
        ASSERT_EQ(Synchronise(host, host.tracking16(), 0), (Lines{"M:1:event-a", "M:2:event-b", "end 5"}));
        ASSERT_EQ(host.t().Close(kCal), KAVO_OK);

        const std::string log = host.TrackingFile("wincal_cal_change.log");
        WriteFile(log, ReadFile(log) + cut);
        std::string text = host.ReadCalendar();
        const size_t summary = text.find("SUMMARY:B");
        ASSERT_NE(summary, std::string::npos);
        host.WriteCalendar(text.replace(summary, 9, "SUMMARY:B edited"));

        ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
        EXPECT_EQ(Synchronise(host, host.tracking16(), 2), (Lines{"M:3:event-b", "end 5"}));
        EXPECT_EQ(BadLogLine(ReadFile(log)), "");
        EXPECT_EQ(host.TrackingLines("wincal_cal_change.log").size(), 3u);
    }
}

// The file-size limit reached (a full disk, as the kernel tells it): the
// add reports KAVO_ERR_FAILED, no part of its line stays, the anchor stays
// on the last entry, and the next synchronisation reports the new item.
// In a child, which lowers its own limit.
TEST(TrackingFaults, AnEntryCutByTheFileSizeLimitFailsTheAddAndIsFoundNextTime) {
    for (rlim_t room : {0, 1, 9, 30, 58}) {
        SCOPED_TRACE(room);
        const int status = kavo::test::RunInChild([room] {
            HostSession host;
            if (!host.loaded()) return 2;
            host.WriteCalendar(Calendar(Event("event-a", "A")));
            if (host.t().Open(kCal) != KAVO_OK || host.t().CL_Open(kCal, 3, host.tracking16().c_str()) != KAVO_OK)
                return 3;
            const std::string log = host.TrackingFile("wincal_cal_change.log");
            const std::string before = ReadFile(log);

            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit lowered{before.size() + room, limit.rlim_max};
            if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) return 4;
            HostRecord rec(KAVO_ITEM_EVENT, "added while the disk is full");
            char id[KAVO_OBJECT_ID_SIZE] = {};
            tKAVO_Anchor anchor{};
            const uint32_t added = host.t().AddObject(kCal, rec.get(), id, &anchor);
            setrlimit(RLIMIT_FSIZE, &limit);
            if (added != KAVO_ERR_FAILED) return 5;
            if (ReadFile(log) != before) return 6;
            if (anchor.number != 1) return 7;
            if (host.t().CL_Close(kCal) != KAVO_OK || host.t().Close(kCal) != KAVO_OK) return 8;

            if (host.t().Open(kCal) != KAVO_OK) return 9;
            const Lines seen = Synchronise(host, host.tracking16(), anchor.number);
            if (seen != Lines{"M:2:" + std::string(id), "end 5"}) return 10;
            return BadLogLine(ReadFile(log)).empty() ? 0 : 11;
        });
        EXPECT_EQ(status, 0);
    }
}

// A tracking folder named with U+20BB7 (a surrogate pair in UTF-16):
// change log, object log and purge all reach it, so a deletion by another
// program is reported and the log is cut to 250 lines.
TEST(TrackingFaults, AFolderOutsideTheBasicPlaneServesEveryTrackingFile) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::string folder = host.tracking() + "/\xF0\xA0\xAE\xB7\xE7\x94\xB0";  // U+20BB7 U+7530
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::u16string dir = host.tracking16() + u"/\U00020BB7\u7530";

    std::string old_entries;
    for (int n = 1; n <= 300; ++n) old_entries += "M:" + std::to_string(n) + ":20261201T080000Z:gone\r\n";
    WriteFile(folder + "/wincal_cal_change.log", old_entries);
    host.WriteCalendar(Calendar(Event("event-a", "A") + Event("event-b", "B")));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    EXPECT_EQ(Synchronise(host, dir, 300), (Lines{"M:301:event-a", "M:302:event-b", "end 5"}));
    EXPECT_EQ(kavo::test::SplitLines(ReadFile(folder + "/wincal_cal_change.log")).size(), 250u);
    EXPECT_EQ(kavo::test::SplitLines(ReadFile(folder + "/wincal_cal_object.log")).size(), 3u);

    ASSERT_EQ(host.t().Close(kCal), KAVO_OK);
    std::string text = host.ReadCalendar();
    const size_t at = text.find("UID:event-b");
    const size_t begin = text.rfind("BEGIN:VEVENT", at), end = text.find("END:VEVENT\r\n", at) + 12;
    host.WriteCalendar(text.erase(begin, end - begin));
    ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
    EXPECT_EQ(Synchronise(host, dir, 302), (Lines{"H:303:event-b", "end 5"}));
}

}  // namespace
