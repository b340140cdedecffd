// A second synchronisation with the same tracking folder in the same
// process takes the content hashes of items read from unchanged lines from
// what the first one computed. It must report exactly what a first look at
// the same file reports: every edit another program made between the two,
// and nothing for an item whose lines are the same. (A new process takes
// them from the folder's memo file: hash_memo_file_blackbox_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "changelog/content_hash_file.h"
#include "platform/crypto.h"
#include "plugin/store/hash_memo.h"
#include "tests/support/child_process.h"
#include "tests/support/host_session.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::HostSession;
using kavo::test::TempDir;
using Lines = std::vector<std::string>;

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;
const std::string kEnd = "end " + std::to_string(KAVO_ERR_NO_MORE_ENTRIES);
const std::string kMemoFile = "wincal_cal_content-hashes";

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

// One host session in a process of its own: a child of this process,
// which has run no detection and so holds no memo; what the child saw is
// handed back through a file.
Lines SyncInNewProcess(const HostSession &host, const std::string &folder, uint32_t *anchor) {
    TempDir out;
    const std::string result = out.File("result");
    const int status = kavo::test::RunInChild([&] {
        uint32_t moved = *anchor;
        std::string text;
        for (const std::string &line : Sync(host, folder, &moved)) text += line + "\r\n";
        return kavo::test::WriteFile(result, std::to_string(moved) + "\r\n" + text) ? 0 : 1;
    });
    if (status != 0) return {"child failed"};
    Lines lines = kavo::test::SplitLines(kavo::test::ReadFile(result));
    if (lines.empty()) return {"no result"};
    *anchor = static_cast<uint32_t>(std::stoul(lines.front()));
    lines.erase(lines.begin());
    return lines;
}

using SyncFn = Lines (*)(const HostSession &, const std::string &, uint32_t *);

class HashMemoProcesses : public ::testing::TestWithParam<SyncFn> {};

TEST_P(HashMemoProcesses, ASecondSyncReportsEveryEditMadeBetweenAndNothingElse) {
    const SyncFn sync = GetParam();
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
    Lines first = sync(host, host.tracking(), &anchor);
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

    EXPECT_EQ(sync(host, host.tracking(), &anchor), (Lines{"M:summary", "M:alarm", "M:stored", "M:order", kEnd}));
    EXPECT_EQ(sync(host, host.tracking(), &anchor), Lines{kEnd}) << "each change reported once";
}

INSTANTIATE_TEST_SUITE_P(SameAndNew, HashMemoProcesses, ::testing::Values(&Sync, &SyncInNewProcess),
                         [](const ::testing::TestParamInfo<SyncFn> &info) {
                             return std::string(info.param == &Sync ? "SameProcess" : "NewProcess");
                         });

// ---- The memo file: what a new process takes from the tracking folder ----

// A calendar of a few items, one with an alarm, synchronised once in a new
// process; then the folder and the file as that left them.
class HashMemoFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.loaded());
        const std::string start = "DTSTART:20261224T090000\r\n";
        host_.WriteCalendar("BEGIN:VCALENDAR\r\nPRODID:-//Test//Memo//EN\r\nVERSION:2.0\r\n" +
                            Event("one", "SUMMARY:one\r\n" + start) +
                            Event("two", "SUMMARY:two\r\n" + start +
                                             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n") +
                            Event("three", "SUMMARY:three\r\nX-OTHER:kept\r\n" + start) + "END:VCALENDAR\r\n");
        ASSERT_EQ(SyncInNewProcess(host_, host_.tracking(), &anchor_), (Lines{"M:one", "M:two", "M:three", kEnd}));
        calendar_ = host_.ReadCalendar();
        std::filesystem::copy(host_.tracking(), saved_.File("tracking"), std::filesystem::copy_options::recursive);
        memo_ = kavo::test::ReadFile(host_.TrackingFile(kMemoFile));
        ASSERT_TRUE(CL_ParseContentHashes(memo_, wincal_HashMemoPass::MadeWith(), &records_));
        ASSERT_EQ(records_.size(), 3u);
    }

    // What a second synchronisation in a new process gives from the state
    // the first left, with these bytes as the memo file (none: no file).
    struct Outcome {
        Lines entries;
        std::string calendar, change_log, memo;
        bool operator==(const Outcome &) const = default;
    };
    Outcome SecondSync(const std::optional<std::string> &memo) {
        namespace fs = std::filesystem;
        for (const auto &entry : fs::directory_iterator(host_.tracking())) fs::remove_all(entry.path());
        for (const auto &entry : fs::directory_iterator(saved_.File("tracking")))
            fs::copy(entry.path(), host_.tracking() + "/" + entry.path().filename().string());
        fs::remove(host_.TrackingFile(kMemoFile));
        if (memo) {
            EXPECT_TRUE(kavo::test::WriteFile(host_.TrackingFile(kMemoFile), *memo));
        }
        host_.WriteCalendar(calendar_);
        uint32_t anchor = anchor_;
        Outcome outcome;
        outcome.entries = SyncInNewProcess(host_, host_.tracking(), &anchor);
        outcome.calendar = host_.ReadCalendar();
        outcome.change_log = kavo::test::ReadFile(host_.TrackingFile("wincal_cal_change.log"));
        outcome.memo = kavo::test::ReadFile(host_.TrackingFile(kMemoFile));
        return outcome;
    }

    // A well-formed memo whose every hash is wrong: trusted, it reports
    // every item as changed.
    CL_ContentHashRecords Forged() const {
        CL_ContentHashRecords forged = records_;
        for (CL_ContentHashRecord &record : forged) record.hash[0] ^= 0x01;
        return forged;
    }

    HostSession host_;
    TempDir saved_;
    uint32_t anchor_ = 0;
    std::string calendar_, memo_;
    CL_ContentHashRecords records_;
};

TEST_F(HashMemoFile, ANewProcessTakesTheHashesFromTheFileAndRewritesNothingUnchanged) {
    const Outcome none = SecondSync(std::nullopt);
    EXPECT_EQ(none.entries, Lines{kEnd});
    EXPECT_EQ(none.memo, memo_) << "the same items give the same memo";

    // The file is read: a forged one shows in what is reported.
    const Outcome forged = SecondSync(CL_ContentHashBytes(wincal_HashMemoPass::MadeWith(), Forged()));
    EXPECT_EQ(forged.entries, (Lines{"M:one", "M:two", "M:three", kEnd}));

    // Nothing changed: the file stands as it was, not written again.
    const Outcome same = SecondSync(memo_);
    EXPECT_EQ(same, none);
    std::filesystem::last_write_time(host_.TrackingFile(kMemoFile),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = std::filesystem::last_write_time(host_.TrackingFile(kMemoFile));
    uint32_t anchor = anchor_;
    EXPECT_EQ(SyncInNewProcess(host_, host_.tracking(), &anchor), Lines{kEnd});
    EXPECT_EQ(std::filesystem::last_write_time(host_.TrackingFile(kMemoFile)), before);
}

TEST_F(HashMemoFile, AnItemEditedByAnotherProgramIsReportedDespiteTheMemo) {
    uint32_t anchor = anchor_;
    host_.WriteCalendar(Replace(calendar_, "SUMMARY:two", "SUMMARY:deux"));
    EXPECT_EQ(SyncInNewProcess(host_, host_.tracking(), &anchor), (Lines{"M:two", kEnd}));
    EXPECT_EQ(SyncInNewProcess(host_, host_.tracking(), &anchor), Lines{kEnd});
}

// The forged memo, damaged: ignored, so the results are those of no memo
// at all (were it trusted, every item would be reported).
TEST_F(HashMemoFile, ADamagedOrForeignMemoGivesTheResultsOfNone) {
    const std::string made_with = wincal_HashMemoPass::MadeWith();
    const CL_ContentHashRecords forged = Forged();
    const std::string good = CL_ContentHashBytes(made_with, forged);
    const size_t header = 22 + 4 + 4 + made_with.size() + 8;
    ASSERT_EQ(good.size(), header + 3 * 52 + 32);
    // The same bytes with the digest at the end made anew, so that only
    // the check named is left to refuse them.
    const auto resealed = [](std::string bytes) {
        bytes.resize(bytes.size() - 32);
        kavo::platform::Sha256Digest digest;
        EXPECT_TRUE(kavo::platform::Sha256_Of(bytes, &digest));
        return bytes.append(reinterpret_cast<const char *>(digest.data()), digest.size());
    };
    const auto with = [&](size_t at, std::string_view put) {
        return resealed(good.substr(0, at) + std::string(put) + good.substr(at + put.size()));
    };
    std::vector<std::pair<std::string, std::string>> cases{{"empty", ""}};
    for (size_t at : {size_t{0}, size_t{21}, size_t{22}, size_t{26}, size_t{30}, header - 8, header, header + 32,
                      header + 52, good.size() - 33, good.size() - 32, good.size() - 1}) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        cases.emplace_back("flipped byte " + std::to_string(at), flipped);
    }
    for (size_t size :
         {size_t{1}, size_t{21}, size_t{30}, header - 1, header, header + 26, good.size() - 32, good.size() - 1})
        cases.emplace_back("cut to " + std::to_string(size), good.substr(0, size));
    cases.emplace_back("a byte more", good + "x");
    cases.emplace_back("a record more",
                       resealed(good.substr(0, good.size() - 32) + std::string(52, 'r') + std::string(32, '\0')));
    cases.emplace_back("foreign magic", with(0, "W"));
    cases.emplace_back("format version 2", with(22, std::string("\x02", 1)));
    cases.emplace_back("another libical", CL_ContentHashBytes(Replace(made_with, "libical", "libicai"), forged));
    cases.emplace_back("another hash text", CL_ContentHashBytes(made_with + "+", forged));
    cases.emplace_back("huge count", with(header - 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x0f", 8)));
    cases.emplace_back("count one short", with(header - 8, std::string("\x02", 1)));
    CL_ContentHashRecords swapped = forged;
    std::swap(swapped[0], swapped[2]);
    cases.emplace_back("unsorted records", CL_ContentHashBytes(made_with, swapped));
    CL_ContentHashRecords twice = forged;
    twice[1].key = twice[0].key;
    cases.emplace_back("a key twice", CL_ContentHashBytes(made_with, twice));

    const Outcome none = SecondSync(std::nullopt);
    ASSERT_NE(SecondSync(good), none) << "the undamaged forged memo is trusted";
    for (const auto &[name, bytes] : cases) EXPECT_EQ(SecondSync(bytes), none) << name;
}

class HashMemoSamples : public ::testing::TestWithParam<std::string> {};

// The second synchronisation of a sample with its own folder, with the memo
// of the first in this process and in a new process (from the folder's
// file), and with a copy of that folder without the file (no memo): the
// same entries and the same file.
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
    ASSERT_TRUE(kavo::test::FileExists(host.TrackingFile(kMemoFile)));
    TempDir copy_parent;
    const std::string copy = copy_parent.File("tracking");
    fs::copy(host.tracking(), copy, fs::copy_options::recursive);
    const std::string with_file = copy_parent.File("with-file");
    fs::copy(host.tracking(), with_file, fs::copy_options::recursive);
    // Without its memo file too, the copy is a folder no process has a
    // memo for.
    fs::remove(copy + "/" + kMemoFile);

    uint32_t in_process = anchor, new_process = anchor, without_memo = anchor;
    const Lines remembered = Sync(host, host.tracking(), &in_process);
    const std::string file_remembered = host.ReadCalendar();
    host.WriteCalendar(after_first);
    const Lines from_file = SyncInNewProcess(host, with_file, &new_process);
    const std::string file_from_file = host.ReadCalendar();
    host.WriteCalendar(after_first);
    const Lines looked = Sync(host, copy, &without_memo);
    EXPECT_EQ(remembered, looked);
    EXPECT_EQ(from_file, looked);
    EXPECT_EQ(file_remembered, host.ReadCalendar());
    EXPECT_EQ(file_from_file, host.ReadCalendar());
}

INSTANTIATE_TEST_SUITE_P(Samples, HashMemoSamples, ::testing::ValuesIn(kavo::test::CalendarSamples()),
                         kavo::test::SampleTestName);

}  // namespace
