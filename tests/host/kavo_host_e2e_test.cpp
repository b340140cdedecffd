// kavo-host run as a process, against the built plug-in, on fresh calendars
// in a temporary LOCALAPPDATA.
#include <gtest/gtest.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/vcal/reader.h"
#include "tests/host/kavo_host_fixture.h"
#include "tests/host/vcal_test_util.h"

namespace fs = std::filesystem;

namespace {

using hosttest::KavoHost;
using hosttest::Quote;
using hosttest::RunResult;

// The records that a command printed as vCalendar 1.0.
std::vector<vcal::ObjectPtr> RecordsOf(const std::string &output) {
    std::vector<vcal::ObjectPtr> records;
    // Messages printed ahead of the calendar are skipped. Output with no calendar gives an empty
    // list, which the callers catch by checking the number of records.
    size_t begin = output.find("BEGIN:VCALENDAR");
    if (begin == std::string::npos) return records;
    vcal::ReadError error;
    EXPECT_TRUE(vcal::ReadVCalendar(output.substr(begin), records, error)) << error.Describe();
    return records;
}

// A value's text: quoted-printable decoded when qp, converted from charset
// (or UTF-8 when it is valid UTF-8, else CP1252) to UTF-8, escapes undone.
std::string DecodedValue(const std::string &raw, bool qp, std::string charset) {
    std::string bytes;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (qp && raw[i] == '=' && i + 2 < raw.size() + 0 && isxdigit((unsigned char)raw[i + 1]) &&
            isxdigit((unsigned char)raw[i + 2])) {
            bytes += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += raw[i];
        }
    }
    if (charset.empty()) {
        iconv_t probe = iconv_open("UTF-8", "UTF-8");
        std::string copy = bytes;
        char *in = copy.data(), outbuf[8192], *out = outbuf;
        size_t inleft = copy.size(), outleft = sizeof(outbuf);
        charset = iconv(probe, &in, &inleft, &out, &outleft) == (size_t)-1 ? "CP1252" : "UTF-8";
        iconv_close(probe);
    }
    std::string text;
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == (iconv_t)-1) {
        text = bytes;
    } else {
        std::string out(bytes.size() * 4 + 4, '\0');
        char *in = bytes.data(), *o = out.data();
        size_t inleft = bytes.size(), outleft = out.size();
        iconv(cd, &in, &inleft, &o, &outleft);
        iconv_close(cd);
        text = out.substr(0, out.size() - outleft);
    }
    std::string unescaped;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            unescaped += (n == 'n' || n == 'N') ? std::string("\r\n") : std::string(1, n);
        } else {
            unescaped += text[i];
        }
    }
    return unescaped;
}

// A node's first value as text (DecodedValue with its flags and CHARSET).
std::string Decoded(const tKAVO_PropNode *node) {
    if (!node || !node->values || !node->values->text) return "";
    std::string charset;
    for (const auto &p : vcaltest::Params(node)) {
        std::string upper = p;
        for (auto &c : upper) c = static_cast<char>(toupper((unsigned char)c));
        if (upper.rfind("CHARSET=", 0) == 0) charset = p.substr(8);
    }
    return DecodedValue(node->values->text, node->flags & PROP_QUOTED_PRINTABLE, charset);
}

std::string Squeezed(const std::string &text) {
    std::string squeezed;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            squeezed += c;
        else if (!squeezed.empty() && squeezed.back() != ' ')
            squeezed += ' ';
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

// The word (up to a blank or line end) after every occurrence of marker.
std::vector<std::string> WordsAfter(const std::string &text, const std::string &marker) {
    std::vector<std::string> words;
    // For the marker "added ", the text "added 12 Dentist" gives "12". A marker with nothing
    // behind it adds no word, so the result may be shorter than the number of markers.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t begin = at + marker.size();
        size_t end = text.find_first_of(" \n", begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) words.push_back(text.substr(begin, end - begin));
    }
    return words;
}

// Empty text is refused, so a missing number or stamp does not pass as a valid one.
bool AllOf(const std::string &text, const char *allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// The lines "K NUMBER STAMP ID" of a sync listing, as "K ID".
std::vector<std::string> ListedEntries(const std::string &listing) {
    // The id is the rest of the line and may hold blanks: "M 3 20261222T120001Z a b" gives "M a
    // b". Headings and other lines fail the checks on kind, number or stamp and are skipped. The
    // number and stamp are dropped because they differ from run to run.
    std::vector<std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, number, stamp, id;
        if (!(words >> kind >> number >> stamp) || !std::getline(words >> std::ws, id)) continue;
        if ((kind == "M" || kind == "H" || kind == "D") && AllOf(number, "0123456789") &&
            AllOf(stamp, "0123456789TZ") && !id.empty())
            entries.push_back(kind + " " + id);
    }
    return entries;
}

// "anchor: N STAMP" with N > 0 and a UTC stamp.
bool HasUtcAnchor(const std::string &output) {
    // The line break in the marker ties it to the start of a line, and the 9 skips that break and
    // "anchor: ". A valid stamp looks like 20270107T080000Z: 16 characters with T at index 8 and Z
    // at index 15.
    size_t at = output.find("\nanchor: ");
    if (at == std::string::npos) return false;
    std::istringstream words(output.substr(at + 9));
    std::string number, stamp;
    if (!(words >> number >> stamp)) return false;
    return AllOf(number, "0123456789") && number[0] != '0' && stamp.size() == 16 && stamp[8] == 'T' &&
           stamp[15] == 'Z' && AllOf(stamp.substr(0, 8) + stamp.substr(9, 6), "0123456789");
}

// Slots count from 1 and the fields array from 0, so callers subtract 1: the rule of an event is
// in fields[13], that of a to-do in fields[12].
int RuleSlot(const tKAVO_Object &rec) { return rec.item_kind == KAVO_ITEM_EVENT ? 14 : 13; }

TEST_F(KavoHost, DemoExitsZeroAndItsSecondSyncListsExactlyTheChanges) {
    RunResult r = Run({"demo"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The ids of added items are made up during the run, so the test reads them from the output,
    // while those of the prepared items are fixed.
    std::vector<std::string> added = WordsAfter(r.output, "\nadded ");
    ASSERT_FALSE(added.empty()) << r.output;
    size_t second = r.output.find("=== 8.");
    size_t file = r.output.find("=== 9.");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    // Cuts out the part between headings 8 and 9, so that entries listed by the first sync are not
    // counted.
    std::string sync = r.output.substr(second, file - second);
    std::vector<std::string> entries = ListedEntries(sync);
    // The comparison covers the order and the absence of extra entries, not just the presence of
    // the three.
    EXPECT_EQ(entries, (std::vector<std::string>{"M " + added[0], "M 6a1d3c0e-0001-4c55-9d2a-demo00000001",
                                                 "H 6a1d3c0e-0002-4c55-9d2a-demo00000002"}))
        << sync;
    // The last section shows the calendar file, where the changed title must be present and the
    // item listed as H must be gone.
    std::string calendar_text = r.output.substr(file);
    EXPECT_NE(calendar_text.find("Dentist (moved)"), std::string::npos);
    EXPECT_EQ(calendar_text.find("6a1d3c0e-0002-4c55-9d2a-demo00000002"), std::string::npos);
}

TEST_F(KavoHost, AddThenGetGivesTheSameFields) {
    InstallEmptyCalendar();
    std::string vcs = (root_ / "in.vcs").string();
    FILE *f = fopen(vcs.c_str(), "wb");
    fputs(
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
        "SUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 am Morgen\r\n"
        "DTSTART:20270107T080000\r\nDTEND:20270107T090000\r\nAALARM:20270107T075000\r\n"
        "RRULE:W1 TH #4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        f);
    fclose(f);
    RunResult add = Run({"add", vcs, "--sync", sync_dir_});
    ASSERT_EQ(add.status, 0) << add.output;
    std::vector<std::string> ids = WordsAfter(add.output, "added ");
    ASSERT_FALSE(ids.empty()) << add.output;
    EXPECT_TRUE(HasUtcAnchor(add.output)) << add.output;
    RunResult get = Run({"get", ids[0]});
    ASSERT_EQ(get.status, 0) << get.output;
    auto records = RecordsOf(get.output);
    ASSERT_EQ(records.size(), 1u) << get.output;
    const tKAVO_Object &rec = *records[0];
    EXPECT_EQ(Decoded(rec.fields[8]), "Caf\xC3\xA9 am Morgen");
    EXPECT_EQ(Decoded(rec.fields[6]), "20270107T080000");
    EXPECT_EQ(Decoded(rec.fields[4]), "20270107T090000");
    // A reminder comes back as an absolute moment; in UTC it may carry a Z.
    std::string alarm = Decoded(rec.fields[11]);
    EXPECT_TRUE(alarm == "20270107T075000" || alarm == "20270107T075000Z") << alarm;
    EXPECT_EQ(Squeezed(Decoded(rec.fields[13])), "W1 TH #4");
}

TEST_F(KavoHost, MalformedFileFailsNamingTheLineAndLeavesTheCalendarAlone) {
    InstallEmptyCalendar();
    std::string before = Calendar();
    RunResult r = Run({"add", Sample("vcs/malformed-unterminated-vevent.vcs"), "--sync", sync_dir_});
    // Across these tests, exit code 2 stands for input or arguments that are refused, and 1 for an
    // operation that failed.
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("line 4: END:VCALENDAR inside VEVENT begun at line 3"), std::string::npos) << r.output;
    EXPECT_EQ(Calendar(), before);
    // Even the tracking files are missing, so the input was refused before tracking began.
    EXPECT_TRUE(fs::is_empty(sync_dir_));
}

TEST_F(KavoHost, FailuresNameTheResultCode) {
    InstallEmptyCalendar();
    // get and delete share one unknown id, and both must report the same name and number for the
    // failure.
    RunResult r = Run({"get", "no-such-item"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("KAVO_ERR_OBJECT_NOT_FOUND (6)"), std::string::npos) << r.output;
    r = Run({"delete", "no-such-item"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("KAVO_ERR_OBJECT_NOT_FOUND (6)"), std::string::npos) << r.output;
}

TEST_F(KavoHost, SyncIntoAMissingFolderCreatesItPrivateToTheUser) {
    InstallEmptyCalendar();
    const fs::path dir = root_ / "state/kavo/sync";
    RunResult sync = Run({"sync", dir.string()});
    ASSERT_EQ(sync.status, 0) << sync.output;
    EXPECT_NE(sync.output.find("created the tracking folder " + dir.string()), std::string::npos) << sync.output;
    EXPECT_NE(sync.output.find("\n0 changes\n"), std::string::npos) << sync.output;
    // The parent folders made on the way are checked too, not just the last one. Masking with
    // perms::all leaves the nine permission bits, so other mode bits do not disturb the
    // comparison.
    for (const fs::path &made : {root_ / "state", root_ / "state/kavo", dir})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_FALSE(fs::is_empty(dir));
    // --sync of a change does the same.
    const fs::path other = root_ / "other/sync";
    RunResult add = Run({"add", Sample("vcs/palm-biweekly-four-days-until.vcs"), "--sync", other.string()});
    ASSERT_EQ(add.status, 0) << add.output;
    EXPECT_TRUE(fs::is_directory(other));
    // The sync after the add must list exactly the one change that the add recorded, which shows
    // that the new folder was really used.
    RunResult again = Run({"sync", other.string()});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("\n1 change\n"), std::string::npos) << again.output;
}

// An empty tracking folder operand names no folder: refused like an empty
// --sync, before the plug-in writes anything, here or in the folder the
// command was run from.
TEST_F(KavoHost, AnEmptyTrackingFolderIsRefusedAndNothingIsWritten) {
    InstallEmptyCalendar();
    const std::string before = Calendar();
    const fs::path here = root_ / "run-from";
    fs::create_directories(here);
    const fs::path saved = fs::current_path();
    fs::current_path(here);
    const std::string vcs = Sample("vcs/palm-biweekly-four-days-until.vcs");
    const struct {
        std::vector<std::string> args;
        const char *message;
    } rows[] = {
        {{"sync", ""}, "kavo-host: sync needs a directory"},
        {{"sync", "", "--since", "20000101T000000Z"}, "kavo-host: sync needs a directory"},
        {{"add", vcs, "--sync", ""}, "kavo-host: --sync needs a directory"},
    };
    for (const auto &row : rows) {
        RunResult r = Run(row.args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_EQ(r.output.rfind(row.message, 0), 0u) << r.output;
    }
    fs::current_path(saved);
    EXPECT_TRUE(fs::is_empty(here));
    EXPECT_TRUE(fs::is_empty(sync_dir_));
    EXPECT_EQ(Calendar(), before);
}

// 260 items and a first synchronisation: the close cuts the log to its last
// 250 lines. An anchor from before, by number or by time stamp, is told.
TEST_F(KavoHost, ATimeAnchorBeforeAPurgeIsToldTheLogWasCut) {
    std::string items;
    for (int n = 1; n <= 260; ++n)
        items += "BEGIN:VEVENT\r\nUID:ev-" + std::to_string(n) + "\r\nSUMMARY:item " + std::to_string(n) +
                 "\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n";
    InstallCalendar("BEGIN:VCALENDAR\r\nPRODID:-//Kavo Tests//EN\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n");
    RunResult first = Run({"sync", sync_dir_});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("\n260 changes\n"), std::string::npos);
    for (const char *anchor : {"--anchor", "--since"}) {
        RunResult r = Run({"sync", sync_dir_, anchor, anchor == std::string("--anchor") ? "0" : "20000101T000000Z"});
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(r.output.find("full synchronisation due: the change log was cut after this anchor"),
                  std::string::npos)
            << anchor;
        EXPECT_NE(r.output.find("\n250 changes\n"), std::string::npos) << anchor;
    }
}

TEST_F(KavoHost, ATrackingFolderThatCannotBeUsedIsNamedWithTheReason) {
    InstallEmptyCalendar();
    const std::string before = Calendar();
    // A plain file cannot serve as a folder, whether it is named itself or as the parent of one,
    // so those rows fail before the plug-in opens anything.
    const std::string file = WriteFile("plain-file", "x");
    // A folder where the change log should be: the plug-in cannot open it.
    const std::string blocked = (root_ / "blocked").string();
    fs::create_directories(root_ / "blocked/wincal_cal_change.log");
    const std::string vcs = Sample("vcs/palm-biweekly-four-days-until.vcs");
    const struct {
        std::vector<std::string> args;
        std::string folder, reason;
    } rows[] = {
        {{"sync", file + "/sync"}, file + "/sync", "Not a directory"},
        {{"add", vcs, "--sync", file + "/sync"}, file + "/sync", "Not a directory"},
        {{"sync", file}, file, "Not a directory"},
        {{"sync", blocked}, blocked, "KAVO_ERR_CL_OPEN_FAILED (7)"},
    };
    for (const auto &row : rows) {
        RunResult r = Run(row.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("tracking folder " + row.folder), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(row.reason), std::string::npos) << r.output;
        // A run that fails must not claim to have created a folder.
        EXPECT_EQ(r.output.find("created"), std::string::npos) << r.output;
    }
    // One row is an add. The unchanged calendar shows that an item is not stored when its change
    // could not be tracked.
    EXPECT_EQ(Calendar(), before);
}

TEST_F(KavoHost, PhoneExportWithABrokenLineIsImportedAndTheRepairReported) {
    InstallEmptyCalendar();
    const std::string file = Sample("vcs/sony-ericsson-p990-daylight-monthly-pos.vcs");
    RunResult add = Run({"add", file, "--sync", sync_dir_});
    ASSERT_EQ(add.status, 0) << add.output;
    EXPECT_NE(add.output.find(file + ": line 21: broken where a blank belongs; joined with line 22\n"),
              std::string::npos)
        << add.output;
    // Besides the repair, only the properties that the record cannot carry.
    EXPECT_NE(add.output.find(file + ": line 18: left out, as the host's records have no place for them: SEQUENCE"),
              std::string::npos)
        << add.output;
    size_t reports = 0;
    const std::string report = file + ": line";
    for (size_t at = add.output.find(report); at != std::string::npos; at = add.output.find(report, at + 1)) ++reports;
    EXPECT_EQ(reports, 2u) << add.output;
    RunResult list = Run({"list"});
    auto records = RecordsOf(list.output);
    ASSERT_EQ(records.size(), 1u) << list.output;
    EXPECT_EQ(Decoded(records[0]->fields[8]), "Test appointment");
}

TEST_F(KavoHost, StrictRefusesTheBrokenExportAndChangesNothing) {
    InstallEmptyCalendar();
    const std::string before = Calendar();
    RunResult r = Run(
        {"add", Sample("vcs/sony-ericsson-p990-daylight-monthly-pos.vcs"), "--strict", "--sync", sync_dir_});
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("line 21: property line without ':'"), std::string::npos) << r.output;
    EXPECT_EQ(Calendar(), before);
    EXPECT_TRUE(fs::is_empty(sync_dir_));
}

TEST_F(KavoHost, FilesWithNothingReadableAreRefused) {
    InstallEmptyCalendar();
    const std::string before = Calendar();
    const std::string broken =
        WriteFile("broken.vcs",
                  "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY\r\nDTSTART\r\nEND:VEVENT\r\n"
                  "END:VCALENDAR\r\n");
    const std::string folder = (root_ / "a-folder.vcs").string();
    fs::create_directory(folder);
    const struct {
        std::string file;
        const char *message;
    } rows[] = {
        {broken, ": no VEVENT or VTODO in the file that could be read"},
        {folder, " is a folder"},
        {WriteFile("empty.vcs", ""), ": no VEVENT or VTODO in the file"},
    };
    for (const auto &row : rows) {
        RunResult r = Run({"add", row.file});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(row.file + row.message), std::string::npos) << r.output;
    }
    EXPECT_EQ(Calendar(), before);
}

TEST_F(KavoHost, SinceTakesOnlyTimeStamps) {
    InstallEmptyCalendar();
    // This change is stamped with the current time, so it lies after the stamps of 2000 and 2024
    // below and before the one of 2099.
    RunResult add = Run({"add", Sample("vcs/palm-biweekly-four-days-until.vcs"), "--sync", sync_dir_});
    ASSERT_EQ(add.status, 0) << add.output;
    // The refused rows cover words, empty text, impossible dates and times, missing digits,
    // punctuation and extra characters. 20240229 passes because 2024 is a leap year, while
    // 20230229 does not.
    const struct {
        const char *since;
        const char *answer;  // the last line, or the start of the message
    } rows[] = {
        {"20000101T090000Z", "1 change"},
        {"20000101T090000", "1 change"},
        {"20000101", "1 change"},
        {"20991231T235959Z", "0 changes"},
        {"20240229", "1 change"},
        {"yesterday", "kavo-host: --since needs a time stamp"},
        {"", "kavo-host: --since needs a time stamp"},
        {"20261332", "kavo-host: --since needs a time stamp"},
        {"20230229", "kavo-host: --since needs a time stamp"},
        {"20261222T250000", "kavo-host: --since needs a time stamp"},
        {"20261222T0900", "kavo-host: --since needs a time stamp"},
        {"2026-12-22T09:00:00Z", "kavo-host: --since needs a time stamp"},
        {"20261222T090000ZZZ", "kavo-host: --since needs a time stamp"},
        {"20261222T0900001234567890", "kavo-host: --since needs a time stamp"},
    };
    for (const auto &row : rows) {
        RunResult r = Run({"sync", sync_dir_, "--since", row.since});
        // The expected answer also selects the check: one that starts with "kavo-host:" is an
        // error with exit code 2, the others are counts with exit code 0.
        bool refused = std::string(row.answer).rfind("kavo-host:", 0) == 0;
        EXPECT_EQ(r.status, refused ? 2 : 0) << row.since << ": " << r.output;
        if (refused) {
            // A refusal must be the very first output, so no listing may come before it.
            EXPECT_EQ(r.output.rfind(row.answer, 0), 0u) << row.since << ": " << r.output;
        } else {
            // The line breaks on both sides demand a whole line; otherwise "1 change" would also
            // match inside "11 changes".
            EXPECT_NE(r.output.find(std::string("\n") + row.answer + "\n"), std::string::npos)
                << row.since << ": " << r.output;
        }
    }
}

TEST_F(KavoHost, AllDayItemsSurviveGetThenModifyUnedited) {
    InstallEmptyCalendar();
    const std::string file =
        WriteFile("all-day.vcs",
                  "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Christmas Eve\r\nDTSTART:20261224\r\n"
                  "DTEND:20261225\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:Holiday\r\nDTSTART:20261228\r\n"
                  "DTEND:20270102\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nSUMMARY:Buy a tree\r\nDTSTART:20261220\r\n"
                  "DUE:20261223\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    RunResult add = Run({"add", file});
    ASSERT_EQ(add.status, 0) << add.output;
    std::vector<std::string> ids = WordsAfter(add.output, "added ");
    ASSERT_EQ(ids.size(), 3u) << add.output;
    for (const std::string &id : ids) {
        RunResult first = Run({"get", id});
        ASSERT_EQ(first.status, 0) << first.output;
        EXPECT_EQ(first.output.find("T000000"), std::string::npos) << first.output;
        RunResult modify = Run({"modify", id, WriteFile("item.vcs", first.output)});
        ASSERT_EQ(modify.status, 0) << modify.output;
        RunResult second = Run({"get", id});
        EXPECT_EQ(second.output, first.output);
    }
}

// A web calendar export whose description is mostly long runs of blanks:
// list, get and sync finish and give the text back as it was.
TEST_F(KavoHost, LongRunsOfBlanksAreListedAndReadBack) {
    const std::string blanks = "starting with 78 spaces\n" + std::string(78, ' ') + "\n" + std::string(150, ' ') +
                               "\n\t\t" + std::string(100, '\t') + "\nend";
    std::string escaped;
    for (char c : blanks) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    InstallCalendar(
        "BEGIN:VCALENDAR\r\nPRODID:-//Kavo Tests//EN\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
        "UID:blank-runs-1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261229T100000Z\r\n"
        "SUMMARY:Blanks\r\nDESCRIPTION:" +
        escaped + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"get", "blank-runs-1"}}) {
        RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.output;
        auto records = RecordsOf(r.output);
        ASSERT_EQ(records.size(), 1u) << r.output;
        std::string text = Decoded(records[0]->fields[2]);
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        EXPECT_EQ(text, blanks) << r.output;
    }
    RunResult sync = Run({"sync", sync_dir_});
    EXPECT_EQ(sync.status, 0) << sync.output;
}

TEST_F(KavoHost, VersionIsPrinted) {
    RunResult r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    std::istringstream words(r.output);
    std::string name, version;
    words >> name >> version;
    EXPECT_EQ(name, "kavo-host") << r.output;
    size_t dot = version.find('.');
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && std::isdigit(static_cast<unsigned char>(version[0])) &&
                dot + 1 < version.size() && std::isdigit(static_cast<unsigned char>(version[dot + 1])))
        << r.output;
    EXPECT_TRUE(!r.output.empty() && r.output.back() == '\n' && r.output.find('\n') == r.output.size() - 1) << r.output;
}

// Every vCalendar sample that reads: add, then list gives the same summaries,
// in the same order, and the legacy rules that the trip through iCalendar
// gives back. The trip keeps the days of every rule that both forms can
// say: a yearly rule by month comes back with its day level on the start's
// day ("YM<n> <month> #<count> MD1 <day> #1"), weekly weekdays in libical's
// order (Monday first); a rule without a duration token runs until its end
// date; a duration token wins over an end date; times are dropped; minutely
// and unreadable rules come back as no rule at all.
struct VcsRow {
    const char *file;
    // Items without a rule leave no gap, so a position in this list is not the item's position. An
    // empty list means that no rule may come back at all.
    std::vector<std::string> rules;  // of the listed items that have one, in list order
};

// Google Test finds this function by the type's namespace and prints the file name for a failing
// row instead of its raw bytes.
void PrintTo(const VcsRow &row, std::ostream *os) { *os << row.file; }

// clang-format off
const VcsRow kVcsRows[] = {
    {"epoc-qp-iso-8859-1-summary.vcs", {}},
    {"gnome-calendar-pilot-version-1.1.4.vcs", {}},
    // Start 20 May 2005 (the by-day-of-year rule 21 May); the two
    // "MAILTO:..." rules do not read.
    {"korganizer-3.4-all-legacy-rules.vcs",
     {"MP3 2- FR #17", "MD3 20 #17", "W2 TU TH #27", "MD3 20 20060630T000000", "W2 MO WE FR 20050630T000000",
      "D3 #50", "MP3 3+ FR #17", "YM2 5 #13 MD1 20 #1", "YD1 141 #17", "D3 20050630T000000",
      "MP3 1- TH 20061231T000000"}},
    {"korganizer-monthly-last-thursday-until.vcs", {"MP3 1- TH 20061231T000000"}},
    {"korganizer-yearly-by-day-count.vcs", {"YD1 141 #17"}},
    {"malformed-junk-line-before-begin.vcs", {}},
    {"malformed-lowercase-version-empty-events.vcs", {}},
    {"nokia-9110-monthly-dalarm-aalarm.vcs", {}},  // a minutely rule
    {"nokia-9110-workdays-forever.vcs", {"W1 MO TU WE TH FR #0"}},
    {"outlook-2000-long-qp-description.vcs", {}},
    {"outlook-2007-qp-soft-breaks.vcs", {}},
    {"palm-biweekly-four-days-until.vcs", {"W2 TU TH SA SU 19991130T000000"}},
    {"palm-todo-completed-qp-attach.vcs", {}},
    // Start 10 January 2000.
    {"psion-epoc-er5-all-events.vcs",
     {"YM1 1 #0 MD1 10 #1", "D1 #0", "W1 MO #0", "MD1 10 #0", "MP1 2+ MO #0", "MP12 2+ MO #0",
      "YM1 1 #0 MD1 10 #1"}},
    {"qp-utf8-soft-line-breaks.vcs", {}},
    {"shift-jis-qp-description.vcs", {"W2 TU TH"}},
    // Starts 27 December 1981 and 19 May 1985.
    {"sony-ericsson-k770-yearly-forever.vcs", {"YM1 12 #0 MD1 27 #1", "YM1 5 #0 MD1 19 #1"}},
    {"sony-ericsson-todo-empty-due-alarms.vcs", {}},
    // One event with eight rules: only the first is carried. Start 21 February.
    {"symbian-legacy-grammar-stress.vcs", {"MP1 3+ 4- MO TU WE #10"}},
    // TZ:+02: the device's floating times are written in UTC.
    {"symbian-recurring-todo-exdate.vcs", {"D1 20050525T123000Z"}},
    {"symbian-todos-due-completed.vcs", {}},
    // The end date takes the floating form of the start (UTC is local time here).
    {"web-export-qp-utf8-daily-until.vcs", {"D1 20100228T083000"}},
};
// clang-format on

class KavoHostVcs : public KavoHost, public testing::WithParamInterface<VcsRow> {};

// Spacing is evened out before the comparison, so a summary that was folded differently still
// counts as the same.
std::vector<std::string> SummariesOf(const std::vector<vcal::ObjectPtr> &records) {
    std::vector<std::string> summaries;
    for (const auto &r : records) summaries.push_back(Squeezed(Decoded(r->fields[8])));
    return summaries;
}

// Every rule node of every record, in order.
std::vector<std::string> RulesOf(const std::vector<vcal::ObjectPtr> &records) {
    std::vector<std::string> rules;
    for (const auto &r : records)
        for (const tKAVO_PropNode *n = r->fields[RuleSlot(*r) - 1]; n; n = n->next)
            rules.push_back(Squeezed(Decoded(n)));
    return rules;
}

TEST_P(KavoHostVcs, AddsAndListsBack) {
    InstallEmptyCalendar();
    const std::string file = Sample(std::string("vcs/") + GetParam().file);
    // The sample is also read here directly, and that reading is the standard for the number,
    // order and summaries of the items that list prints.
    std::vector<vcal::ObjectPtr> input;
    vcal::ReadError error;
    ASSERT_TRUE(vcal::ReadVCalendar(vcaltest::ReadFile(file), input, error)) << error.Describe();
    RunResult add = Run({"add", file});
    ASSERT_EQ(add.status, 0) << add.output;
    RunResult list = Run({"list"});
    ASSERT_EQ(list.status, 0) << list.output;
    auto output = RecordsOf(list.output);
    // The count stops the test before the longer comparisons, since a lost item would shift the
    // rest.
    ASSERT_EQ(output.size(), input.size()) << list.output;
    EXPECT_EQ(SummariesOf(output), SummariesOf(input));
    // The rules are held against the table and not against the input, because the trip through
    // iCalendar rewrites some of them.
    EXPECT_EQ(RulesOf(output), GetParam().rules) << list.output;
}

// Test names may not hold dots or hyphens, so those become underscores:
// epoc-qp-iso-8859-1-summary.vcs gives epoc_qp_iso_8859_1_summary. Just the last dot starts the
// ending, so dots in a version number survive as underscores. Two samples must not end up with the
// same name.
std::string RowName(const std::string &file) {
    std::string name = file.substr(0, file.rfind('.'));
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, KavoHostVcs, testing::ValuesIn(kVcsRows),
                         [](const auto &info) { return RowName(info.param.file); });

// Every iCalendar sample installed as the user's calendar: list and a sync
// round succeed, and every item is still in the file written back.
class KavoHostIcs : public KavoHost, public testing::WithParamInterface<const char *> {};

// Counts whole lines, so a BEGIN:VEVENT quoted inside a longer line does not count. The CR is
// removed first because getline stops at the LF, and the comparison adds 1 or 0.
size_t CountItems(const std::string &text) {
    size_t items = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        items += line == "BEGIN:VEVENT" || line == "BEGIN:VTODO";
    }
    return items;
}

TEST_P(KavoHostIcs, OpensListsSyncsAndWritesEveryItemBack) {
    // The text is kept in memory because the calendar file is written again during the test and
    // could no longer serve as the reference.
    std::string original = vcaltest::ReadFile(Sample(GetParam()));
    InstallCalendar(original);
    RunResult list = Run({"list"});
    ASSERT_EQ(list.status, 0) << list.output;
    // Nothing may be dropped or merged on the way from file to records, even in samples with odd
    // or damaged properties.
    EXPECT_EQ(RecordsOf(list.output).size(), CountItems(original));
    RunResult sync = Run({"sync", sync_dir_});
    ASSERT_EQ(sync.status, 0) << sync.output;
    // Counted in the file after the sync, so an item that could be listed but not written back is
    // noticed.
    EXPECT_EQ(CountItems(Calendar()), CountItems(original));
}

// clang-format off
const char *kIcsRows[] = {
    "ics/apple-ical-1.5-todos-exdate-attach.ics", "ics/apple-ical-tv-guide-alarms.ics",
    "ics/exchange-2007-request-bom.ics", "ics/exchange-2010-windows-tzids-exdate.ics",
    "ics/exchange-cdo-request-odd-escapes.ics", "ics/google-calendar-bad-rrule-exdates.ics",
    "ics/google-calendar-multiple-alarms.ics", "ics/mozilla-bom-folded-names-todo.ics",
    "ics/odd-aalarm-in-icalendar-2.ics", "ics/odd-bad-property-names.ics", "ics/odd-no-version-blank-lines.ics",
    "ics/outlook-2003-standup-vtimezone-valarm.ics", "ics/outlook-2007-meeting-request-valarm.ics",
    "ics/outlook-2007-shared-calendar-attendees.ics", "ics/outlook-2007-tab-folded-trailing-spaces.ics",
    "ics/outlook-2010-meeting-attendees.ics", "ics/windows-calendar-weekly-japanese-tzid.ics",
    "ics/windows-live-calendar-weekly-exdate.ics", "large/math-birthdays-1321-events.ics",
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Samples, KavoHostIcs, testing::ValuesIn(kIcsRows),
                         [](const auto &info) { return RowName(fs::path(info.param).filename().string()); });

}  // namespace

// ---------------------------------------------------------------------------
// What a device wrote, read the way the device meant it.

// Each file is read with a note on the line named, and its item arrives;
// --strict refuses it and changes nothing.
TEST_F(KavoHost, RepairsOfRealExportsAreReportedAndStrictRefusesThem) {
    // clang-format off
    const struct {
        const char *name;
        std::string text;
        std::string note;  // after "FILE: "
    } rows[] = {
        {"outlook-2000.vcs", "BEGIN: VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Outlook\r\n"
                             "DTSTART:20260110T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 1: blank before the component name taken away (BEGIN: VCALENDAR)"},
        {"nokia.vcs", "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT:\r\nSUMMARY:Nokia\r\n"
                      "DTSTART:20260110T100000\r\nEND:VEVENT:\r\nEND:VCALENDAR:\r\n",
         "line 3: ':' after the component name taken away (BEGIN:VEVENT:)"},
        {"works.vcs", "BEGIN:VCALENDAR\r\nVERSION:5.0\r\nBEGIN:VEVENT\r\nSUMMARY:Works\r\n"
                      "DTSTART:20260110T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 2: VERSION 5.0 is not 1.0; read as vCalendar 1.0"},
    };
    // clang-format on
    for (const auto &row : rows) {
        InstallEmptyCalendar();
        const std::string before = Calendar();
        const std::string file = WriteFile(row.name, row.text);
        RunResult strict = Run({"add", file, "--strict"});
        EXPECT_EQ(strict.status, 2) << strict.output;
        EXPECT_NE(strict.output.find("(without --strict the lines that cannot be read are repaired or skipped)"),
                  std::string::npos)
            << strict.output;
        EXPECT_EQ(Calendar(), before) << row.name;
        RunResult add = Run({"add", file});
        ASSERT_EQ(add.status, 0) << add.output;
        EXPECT_NE(add.output.find(file + ": " + row.note + "\n"), std::string::npos) << add.output;
        RunResult list = Run({"list"});
        auto records = RecordsOf(list.output);
        ASSERT_EQ(records.size(), 1u) << list.output;
        EXPECT_EQ(Decoded(records[0]->fields[8]), std::string(row.name).substr(0, 1) == "o"   ? "Outlook"
                                                  : std::string(row.name).substr(0, 1) == "n" ? "Nokia"
                                                                                              : "Works");
    }
}

// A VERSION that must be decoded first, a fold at a blank, a tab fold
// inside a word, and a quoted-printable title shown decoded.
TEST_F(KavoHost, EncodedVersionFoldsAndDecodedTitles) {
    InstallEmptyCalendar();
    const std::string file =
        WriteFile("folds.vcs",
                  "BEGIN:VCALENDAR\r\nVERSION;ENCODING=BASE64:MS4w\r\nBEGIN:VEVENT\r\n"
                  "SUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Fr=C3=BChst=C3=BCck\r\n"
                  "DESCRIPTION:Zur\r\n Wiedergewinnung der Wah\r\n\trheit\r\nDTSTART:20260110T100000\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
    RunResult add = Run({"add", file, "--strict"});
    ASSERT_EQ(add.status, 0) << add.output;
    EXPECT_NE(add.output.find(" (Fr\xC3\xBChst\xC3\xBC"
                              "ck)\n"),
              std::string::npos)
        << add.output;
    EXPECT_EQ(add.output.find("=C3"), std::string::npos) << add.output;
    RunResult find = Run({"find", file});
    EXPECT_NE(find.output.find("record 1 (Fr\xC3\xBChst\xC3\xBC"
                               "ck): "),
              std::string::npos)
        << find.output;
    auto records = RecordsOf(Run({"list"}).output);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Decoded(records[0]->fields[2]), "Zur Wiedergewinnung der Wahrheit");
}

// Floating times of a file with TZ and DAYLIGHT are the device's: they
// arrive as the same instants, here in a calendar kept in Berlin.
TEST_F(KavoHost, FloatingTimesOfAFileWithTzArriveAsTheDevicesInstants) {
    setenv("TZ", "Europe/Berlin", 1);
    InstallEmptyCalendar();
    const std::string file =
        WriteFile("eastern.vcs",
                  "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nTZ:-05\r\n"
                  "DAYLIGHT:TRUE;-04;20260308T020000;20261101T020000;EST;EDT\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:Summer call\r\nDTSTART:20260710T100000\r\nDTEND:20260710T110000\r\n"
                  "END:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:Winter call\r\nDTSTART:20260110T100000\r\n"
                  "END:VEVENT\r\nBEGIN:VTODO\r\nSUMMARY:Report\r\nDUE:20260710T170000\r\nEND:VTODO\r\n"
                  "END:VCALENDAR\r\n");
    RunResult add = Run({"add", file});
    ASSERT_EQ(add.status, 0) << add.output;
    const std::string calendar = Calendar();
    // 10:00 EDT is 14:00 UTC, 16:00 in Berlin; 10:00 EST is 15:00 UTC, 16:00
    // in Berlin; a task keeps the UTC time.
    for (const char *line : {"DTSTART:20260710T160000\r\n", "DTEND:20260710T170000\r\n", "DTSTART:20260110T160000\r\n",
                             "DUE:20260710T210000Z\r\n"})
        EXPECT_NE(calendar.find(line), std::string::npos) << line << "\n" << calendar;
}

// Items that phones mark all-day without dates become all-day events.
TEST_F(KavoHost, PhonesAllDayMarksGiveAllDayEvents) {
    InstallEmptyCalendar();
    const std::string file =
        WriteFile("marks.vcs",
                  "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:20260110T000000\r\nDTEND:20260110T235900\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:b\r\nDTSTART:20260111T000000\r\nDTEND:20260111T235959\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:c\r\nDTSTART:20260112T000000\r\nDTEND:20260113T000000\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:d\r\nX-EPOCAGENDAENTRYTYPE:ANNIVERSARY\r\n"
                  "DTSTART:20260114T000000Z\r\nDTEND:20260114T000000Z\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nSUMMARY:timed\r\nDTSTART:20260115T000000\r\nDTEND:20260115T120000\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
    RunResult add = Run({"add", file});
    ASSERT_EQ(add.status, 0) << add.output;
    EXPECT_NE(add.output.find(file + ": line 3: VEVENT marked all-day (00:00 to 23:59); read as an all-day event\n"),
              std::string::npos)
        << add.output;
    EXPECT_NE(add.output.find(file + ": line 18: VEVENT marked all-day (X-EPOCAGENDAENTRYTYPE:ANNIVERSARY)"),
              std::string::npos)
        << add.output;
    const std::string calendar = Calendar();
    for (const char *line :
         {"DTSTART;VALUE=DATE:20260110\r\nDTEND;VALUE=DATE:20260111\r\n",
          "DTSTART;VALUE=DATE:20260111\r\nDTEND;VALUE=DATE:20260112\r\n",
          "DTSTART;VALUE=DATE:20260112\r\nDTEND;VALUE=DATE:20260113\r\n",
          "DTSTART;VALUE=DATE:20260114\r\nDTEND;VALUE=DATE:20260115\r\n", "DTSTART:20260115T000000\r\n"})
        EXPECT_NE(calendar.find(line), std::string::npos) << line << "\n" << calendar;
    auto records = RecordsOf(Run({"list"}).output);
    ASSERT_EQ(records.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i]->all_day, i < 4 ? 1 : 0) << i;
}

// What list writes, add reads back as the same items: a second list is
// the first one but for the identifiers.
TEST_F(KavoHost, ListThenAddGivesBackTheSameItems) {
    setenv("TZ", "Europe/Berlin", 1);
    InstallCalendar(
        "BEGIN:VCALENDAR\r\nPRODID:-//Kavo Tests//EN\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260110\r\n"
        "DTEND;VALUE=DATE:20260111\r\nSUMMARY:Fr\xC3\xBChst\xC3\xBC"
        "ck\\, drau\xC3\x9F"
        "en\r\nCATEGORIES:Family\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:e2\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260112T093000\r\nDTEND:20260112T103000\r\n"
        "SUMMARY:Standup\r\nDESCRIPTION:first line\\nsecond line\r\nLOCATION:Room 4\r\nPRIORITY:1\r\n"
        "STATUS:TENTATIVE\r\nCLASS:PRIVATE\r\nRRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO,WE\r\nATTENDEE:mailto:a@example.com\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260110T080000Z\r\nDUE:20260111T170000Z\r\n"
        "SUMMARY:Pay the rent\r\nPRIORITY:5\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    RunResult first = Run({"list"});
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string listing = WriteFile("listing.vcs", first.output);
    InstallEmptyCalendar();
    RunResult add = Run({"add", listing, "--strict"});
    ASSERT_EQ(add.status, 0) << add.output;
    RunResult second = Run({"list"});
    ASSERT_EQ(second.status, 0) << second.output;
    auto without_ids = [](const std::string &text) {
        std::string out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("UID:", 0) != 0) out += line + "\n";
        return out;
    };
    EXPECT_EQ(without_ids(second.output), without_ids(first.output));
    EXPECT_NE(first.output.find("AALARM:20260112T091500"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("DTSTART:20260110\n"), std::string::npos) << first.output;
}

// ---------------------------------------------------------------------------
// Every vCalendar sample through add and list: each SUMMARY, DESCRIPTION,
// LOCATION and CATEGORIES text arrives as an independent reader reads it
// from the file: Debian's python3-vobject, or where vobject refuses the
// file, the small reader below.

// ("VEVENT 3", field) -> the texts of that field of the third event, in
// order; CATEGORIES one text per category. Items are counted by kind, as
// list gives the events before the tasks.
using FieldTexts = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

// Line breaks as one LF, so that CR LF and LF compare equal.
std::string OneLineBreak(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

std::string Unescaped(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// vobject's reading: "item\tFIELD\ttext" lines, text escaped; nullopt when
// vobject refuses the file.
std::optional<FieldTexts> VobjectTexts(const std::string &file, const std::string &script_path) {
    // vobject reads a text the iCalendar way, where an unescaped ',' ends
    // it; vCalendar 1.0 text has no lists, and its escapes are "\;", "\,",
    // "\\" and "\n".
    static const char kScript[] = R"(import re, sys, vobject
def esc(s): return s.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\t', '\\t')
def vcal_text(cls, line):
    if line.encoded:
        line.value = re.sub(r'\\([nN;,\\])', lambda m: '\n' if m.group(1) in 'nN' else m.group(1), line.value)
        line.encoded = False
vobject.icalendar.TextBehavior.decode = classmethod(vcal_text)
data = open(sys.argv[1], 'rb').read().decode('utf-8', 'replace')
try:
    cals = list(vobject.readComponents(data, allowQP=True, transform=False))
except Exception:
    sys.exit(3)
n = {'VEVENT': 0, 'VTODO': 0}
for cal in cals:
    for comp in cal.getChildren():
        if comp.name not in n: continue
        n[comp.name] += 1
        for line in comp.lines():
            if line.name in ('SUMMARY', 'DESCRIPTION', 'LOCATION', 'CATEGORIES'):
                for v in (line.value if isinstance(line.value, list) else [line.value]):
                    print(comp.name, n[comp.name], line.name, esc(v), sep='\t')
)";
    FILE *f = fopen(script_path.c_str(), "wb");
    if (!f) return std::nullopt;
    fputs(kScript, f);
    fclose(f);
    // Without the sanitizer runtime that a sanitizer run preloads: python's
    // own allocations are no concern of this test.
    std::string command = "env -u LD_PRELOAD /usr/bin/python3 " + Quote(script_path) + " " + Quote(file);
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
    int raw = pclose(pipe);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return std::nullopt;
    FieldTexts texts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1), tab3 = line.find('\t', tab2 + 1);
        if (tab3 == std::string::npos) continue;
        std::string item = line.substr(0, tab1) + " " + line.substr(tab1 + 1, tab2 - tab1 - 1);
        texts[{item, line.substr(tab2 + 1, tab3 - tab2 - 1)}].push_back(OneLineBreak(Unescaped(line.substr(tab3 + 1))));
    }
    return texts;
}

// A small reader for what vobject refuses: text before BEGIN:VCALENDAR and
// lines without ':' are passed over; a fold keeps its blank, quoted-printable
// soft breaks are joined; the value is decoded with its CHARSET.
FieldTexts OwnTexts(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool soft = !lines.empty() && lines.back().find("QUOTED-PRINTABLE") < lines.back().find(':') &&
                    !lines.back().empty() && lines.back().back() == '=';
        if (soft) lines.back().pop_back();
        if (soft || (!lines.empty() && !line.empty() && line[0] == ' '))
            lines.back() += line;
        else
            lines.push_back(line);
    }
    FieldTexts texts;
    std::map<std::string, int> items;  // by kind
    std::string item;
    bool in_calendar = false;
    for (const std::string &line : lines) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string header = line.substr(0, colon), value = line.substr(colon + 1);
        for (auto &c : header) c = static_cast<char>(toupper((unsigned char)c));
        if (header == "BEGIN" && (value == "VCALENDAR")) in_calendar = true;
        if (!in_calendar) continue;
        if (header == "BEGIN" && (value == "VEVENT" || value == "VTODO"))
            item = value + " " + std::to_string(++items[value]);
        std::string name = header.substr(0, header.find(';')), charset;
        if (name != "SUMMARY" && name != "DESCRIPTION" && name != "LOCATION" && name != "CATEGORIES") continue;
        if (size_t at = header.find("CHARSET="); at != std::string::npos)
            charset = line.substr(at + 8, header.find(';', at) - at - 8);
        std::string decoded = OneLineBreak(
            DecodedValue(value, header.find("QUOTED-PRINTABLE") != std::string::npos, charset));
        texts[{item, name}].push_back(decoded);
    }
    return texts;
}

// The texts of the records that list printed.
FieldTexts ListedTexts(const std::vector<vcal::ObjectPtr> &records) {
    FieldTexts texts;
    std::map<std::string, int> items;  // by kind
    for (const auto &record : records) {
        const tKAVO_Object &rec = *record;
        std::string kind = rec.item_kind == KAVO_ITEM_EVENT ? "VEVENT" : "VTODO";
        std::string item = kind + " " + std::to_string(++items[kind]);
        const struct {
            const char *name;
            int slot;
        } fields[] = {{"SUMMARY", 9}, {"DESCRIPTION", 3}, {"CATEGORIES", 1}, {"LOCATION", 11}};
        for (const auto &field : fields) {
            if (field.slot == 11 && rec.item_kind != KAVO_ITEM_EVENT) continue;
            for (const tKAVO_PropNode *n = rec.fields[field.slot - 1]; n; n = n->next)
                texts[{item, field.name}].push_back(OneLineBreak(Decoded(n)));
        }
    }
    return texts;
}

// Texts that do not arrive yet, each for a fault of the conversion of
// records to events and tasks that is being mended elsewhere, but for the
// last rows. Empty this table as those mends arrive; a row that starts to
// pass fails the test, so that it is not forgotten.
struct FieldOfFile {
    const char *file;
    const char *item;  // "VEVENT 1"
    const char *field;
    const char *why;
};
const FieldOfFile kKnownExceptions[] = {
    // Not a conversion fault: the plug-in's way into and out of the
    // calendar file drops blanks at either end of a text (an iCalendar
    // SUMMARY " x " is listed as "x" too). Left alone here; noted.
    {"gnome-calendar-pilot-version-1.1.4.vcs", "VEVENT 4", "SUMMARY", "blank at the start dropped"},
    {"outlook-2000-long-qp-description.vcs", "VEVENT 1", "SUMMARY", "blank at the end dropped"},
    {"psion-epoc-er5-all-events.vcs", "VEVENT 9", "DESCRIPTION", "blank at the end dropped"},
};

// Fields that vobject reads other than vCalendar 1.0 says: for these the
// small reader is the reference.
const FieldOfFile kVobjectFaults[] = {
    // RFC 5545 unfolding: vobject drops the blank that a fold starts with.
    {"malformed-lowercase-version-empty-events.vcs", "VEVENT 3", "DESCRIPTION", "fold blank dropped"},
};

const FieldOfFile *Row(const FieldOfFile *begin, const FieldOfFile *end, const std::string &file,
                       const std::pair<std::string, std::string> &key) {
    for (const FieldOfFile *row = begin; row != end; ++row)
        if (file == row->file && key.first == row->item && key.second == row->field) return row;
    return nullptr;
}

TEST_F(KavoHost, EverySampleTextArrivesAsAnIndependentReaderReadsIt) {
    int files = 0, compared = 0, by_vobject = 0;
    std::vector<const FieldOfFile *> seen;
    for (const auto &entry : fs::directory_iterator(Sample("vcs"))) {
        const std::string file = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".vcs") continue;
        InstallEmptyCalendar();
        RunResult add = Run({"add", file});
        if (add.status != 0) {
            // Only a file that no careful reader reads is refused.
            EXPECT_EQ(name, "malformed-unterminated-vevent.vcs") << add.output;
            continue;
        }
        ++files;
        RunResult list = Run({"list"});
        ASSERT_EQ(list.status, 0) << list.output;
        FieldTexts listed = ListedTexts(RecordsOf(list.output));
        std::optional<FieldTexts> reference = VobjectTexts(file, (root_ / "texts.py").string());
        const FieldTexts own = OwnTexts(vcaltest::ReadFile(file));
        if (reference)
            ++by_vobject;
        else
            reference = own;
        std::set<std::pair<std::string, std::string>> keys;
        for (const auto &[key, texts] : *reference) keys.insert(key);
        for (const auto &[key, texts] : listed) keys.insert(key);
        for (const auto &key : keys) {
            std::vector<std::string> expected, got;
            const FieldTexts &source = Row(std::begin(kVobjectFaults), std::end(kVobjectFaults), name, key)
                                           ? own
                                           : *reference;
            if (auto it = source.find(key); it != source.end()) expected = it->second;
            if (auto it = listed.find(key); it != listed.end()) got = it->second;
            // An empty text is no text: the plug-in stores none.
            std::erase(expected, "");
            std::erase(got, "");
            ++compared;
            const FieldOfFile *known = Row(std::begin(kKnownExceptions), std::end(kKnownExceptions), name, key);
            if (known) {
                seen.push_back(known);
                EXPECT_NE(got, expected) << name << " item " << key.first << " " << key.second
                                         << " now arrives: take its row out of kKnownExceptions";
                continue;
            }
            EXPECT_EQ(got, expected) << name << " item " << key.first << " " << key.second;
        }
    }
    EXPECT_EQ(seen.size(), std::size(kKnownExceptions));
    EXPECT_EQ(files, 23);
    EXPECT_GE(by_vobject, 20);
    RecordProperty("fields_compared", compared);
}
