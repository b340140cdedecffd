// A second synchronisation with the same tracking folder in the same
// process takes the content hashes of items read from unchanged lines from
// what the first one computed. It must report exactly what a first look at
// the same file reports: every edit another program made between the two,
// and nothing for an item whose lines are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"
#include "plugin/text/item_source.h"
#include "plugin/text/tree_free.h"
#include "tests/support/host_session.h"
#include "tests/support/fixed_seed_hash.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::HostSession;
using kavo::test::TempDir;
using Lines = std::vector<std::string>;

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;
const std::string kEnd = "end " + std::to_string(KAVO_ERR_NO_MORE_ENTRIES);

std::u16string Wide(const std::string &path) { return std::u16string(path.begin(), path.end()); }

// One host session on the folder: the entries it reads after the anchor
// (kind and identifier), then the anchor moved to the end of the log.
Lines Sync(const HostSession &host, const std::string &folder, uint32_t *anchor) {
    Lines seen;
    if (host.t().Open(1) != KAVO_OK) return {"open failed"};
    if (host.t().CL_Open(1, kAllKinds, Wide(folder).c_str()) != KAVO_OK) {
        host.t().Close(1);
        return {"CL_Open failed"};
    }
    for (const std::string &entry : host.ReadAfter(*anchor)) {
        size_t first = entry.find(':'), second = entry.find(':', first + 1);
        seen.push_back(second == std::string::npos ? entry : entry.substr(0, first) + entry.substr(second));
    }
    tKAVO_Anchor current{};
    host.t().CL_GetCurrentAnchor(1, &current);
    *anchor = current.number;
    if (host.t().CL_Close(1) != KAVO_OK) seen.push_back("CL_Close failed");
    host.t().Close(1);
    return seen;
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Event(const std::string &uid, const std::string &body) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + body + "END:VEVENT\r\n";
}

TEST(HashMemo, ASecondSyncReportsEveryEditMadeBetweenAndNothingElse) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    const std::string start = "DTSTART:20261224T090000\r\n";
    host.WriteCalendar(
        "BEGIN:VCALENDAR\r\nPRODID:-//Test//Memo//EN\r\nVERSION:2.0\r\n" +
        Event("summary", "SUMMARY:before\r\n" + start) + Event("alarm", "SUMMARY:a\r\n" + start + alarm) +
        Event("extension", "SUMMARY:x\r\nX-OTHER:one\r\n" + start) + Event("stored", "SUMMARY:s\r\n" + start) +
        Event("order", "SUMMARY:o\r\nLOCATION:here\r\n" + start) +
        Event("folded", "SUMMARY:a summary long enough to fold\r\n" + start) +
        Event("untouched", "SUMMARY:u\r\n" + start) + "END:VCALENDAR\r\n");
    uint32_t anchor = 0;
    Lines first = Sync(host, host.tracking(), &anchor);
    ASSERT_EQ(first.size(), 8u) << "seven items and the end";

    // Another program edits the file between the two synchronisations.
    std::string text = host.ReadCalendar();
    text = Replace(text, "SUMMARY:before", "SUMMARY:after");
    text = Replace(text, "TRIGGER:-PT15M", "TRIGGER:-PT30M");
    text = Replace(text, "X-OTHER:one", "X-OTHER:two");
    const size_t stored = text.find("X-BT-COMP-HASH:", text.find("UID:stored"));
    ASSERT_NE(stored, std::string::npos);
    text.replace(stored + 15, 27, std::string(27, 'A'));
    text = Replace(text, "SUMMARY:o\r\nLOCATION:here\r\n", "LOCATION:here\r\nSUMMARY:o\r\n");
    text = Replace(text, "SUMMARY:a summary long enough to fold", "SUMMARY:a summary long\r\n  enough to fold");
    host.WriteCalendar(text);

    EXPECT_EQ(Sync(host, host.tracking(), &anchor),
              (Lines{"M:summary", "M:alarm", "M:stored", "M:order", kEnd}));
    EXPECT_EQ(Sync(host, host.tracking(), &anchor), Lines{kEnd}) << "each change reported once";
}

// The records the memo knows an item's text by, made as the plug-in makes
// them (its code linked into this test) from a calendar file's bytes.
std::string RecordsOf(const std::string &bytes, const std::string &uid) {
    FileLines lines;
    icalcomponent *root = wincal_ParseCalendarBytes(bytes, "calendar", &lines);
    const std::string source = kavo::platform::Fs_FromTextMode(bytes);
    std::string records, stored;
    for (icalcompiter it = icalcomponent_begin_component(wincal_CalendarOf(root), ICAL_VEVENT_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it))
        if (const char *found = wincal_FirstUidText(icalcompiter_deref(&it)); found && uid == found) {
            EXPECT_TRUE(wincal_ItemSourceText(icalcompiter_deref(&it), lines, source, &records, &stored));
        }
    wincal_FreeComponentTree(root);
    return records;
}

// Another program edits an invitation between two synchronisations of one
// host process, with eight chosen bytes in its DESCRIPTION that give the
// edited text the fixed-seed hash of the text the memo remembers: the edit
// is reported all the same.
TEST(HashMemo, AnEditSteeredToTheFixedSeedHashOfTheOldTextIsReported) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::string placeholder = "0000-00000000-00000000";
    host.WriteCalendar("BEGIN:VCALENDAR\r\nPRODID:-//Test//Memo//EN\r\nVERSION:2.0\r\n" +
                       Event("invite", "SUMMARY:Review\r\nDESCRIPTION:Room 101 ref " + placeholder +
                                           "\r\nDTSTART:20261224T090000\r\n") +
                       "END:VCALENDAR\r\n");
    uint32_t anchor = 0;
    ASSERT_EQ(Sync(host, host.tracking(), &anchor), (Lines{"M:invite", kEnd}));
    const std::string read = host.ReadCalendar();
    const std::string old_records = RecordsOf(read, "invite");
    ASSERT_FALSE(old_records.empty());
    ASSERT_EQ(kavo::test::FixedSeedHash(old_records), std::hash<std::string_view>()(old_records)) << "the hash rebuilt";

    // The edit, steered on the records the edited file gives.
    const std::string edited_start = Replace(read, "Room 101", "Room 404");
    std::string records = RecordsOf(edited_start, "invite");
    const size_t spare = records.find(placeholder);
    ASSERT_NE(spare, std::string::npos);
    const size_t block = (spare + 5 + 7) / 8 * 8;
    ASSERT_TRUE(kavo::test::SteerFixedSeedHash(records, block, spare, 4, kavo::test::FixedSeedHash(old_records)));
    const std::string edited = Replace(edited_start, placeholder, records.substr(spare, placeholder.size()));
    ASSERT_EQ(std::hash<std::string_view>()(RecordsOf(edited, "invite")), std::hash<std::string_view>()(old_records))
        << "a memo keyed by the fixed-seed hash would take the edit for the old text";

    host.WriteCalendar(edited);
    EXPECT_EQ(Sync(host, host.tracking(), &anchor), (Lines{"M:invite", kEnd}));
    EXPECT_NE(host.ReadCalendar().find("Room 404"), std::string::npos);
}

class HashMemoSamples : public ::testing::TestWithParam<std::string> {};

// The second synchronisation of a sample with its own folder (the memo of
// the first) and with a copy of that folder (no memo): the same entries and
// the same file.
TEST_P(HashMemoSamples, TheMemoGivesWhatAFirstLookGives) {
    namespace fs = std::filesystem;
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::string sample = kavo::test::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/" + GetParam());
    ASSERT_FALSE(sample.empty());
    host.WriteCalendar(sample);
    uint32_t anchor = 0;
    Sync(host, host.tracking(), &anchor);
    const std::string after_first = host.ReadCalendar();
    TempDir copy_parent;
    const std::string copy = copy_parent.File("tracking");
    fs::copy(host.tracking(), copy, fs::copy_options::recursive);

    uint32_t with_memo = anchor, without_memo = anchor;
    const Lines remembered = Sync(host, host.tracking(), &with_memo);
    const std::string file_remembered = host.ReadCalendar();
    host.WriteCalendar(after_first);
    const Lines looked = Sync(host, copy, &without_memo);
    EXPECT_EQ(remembered, looked);
    EXPECT_EQ(file_remembered, host.ReadCalendar());
}

INSTANTIATE_TEST_SUITE_P(Samples, HashMemoSamples, ::testing::ValuesIn(kavo::test::CalendarSamples()),
                         kavo::test::SampleTestName);

}  // namespace
