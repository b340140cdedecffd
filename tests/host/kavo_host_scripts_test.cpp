// kavo-host as scripts use it: --json reports parsed back, the anchor that
// sync remembers in the tracking folder, the exit status of a due full
// synchronisation, add of several files and standard input without
// duplicates, and the registry file explained and warned about.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/host/kavo_host_fixture.h"

namespace {

namespace fs = std::filesystem;
using hosttest::KavoHost;
using hosttest::RunResult;
using nlohmann::json;

// Drives the host program end to end: a test installs an empty calendar, writes input files,
// starts the program once per step and compares exit status, text and parsed JSON. Small helpers
// build the vCalendar input and pull identifiers or changes out of the output. The runs share
// nothing but the files in the fixture's folder, so their order within a test matters: an add with
// --sync lengthens the change log, and a sync moves the remembered anchor from which the next
// plain sync starts.
std::string Vcs(const std::string &items) { return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n" + items + "END:VCALENDAR\r\n"; }
// Summary and start are the pair by which add recognises an item that is already there, so two
// events must differ in one of them to be stored without --force.
std::string Event(const std::string &summary, const std::string &start) {
    return "BEGIN:VEVENT\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start + "\r\nEND:VEVENT\r\n";
}

// The whole of standard output as one JSON document; null when it is not one.
json Document(const RunResult &r) {
    // accept does not throw, so bad output is recorded with its text before anything else happens.
    // The null returned then makes a later value() or at() throw, which ends the test as failed.
    if (!json::accept(r.output)) {
        ADD_FAILURE() << "not one JSON document:\n" << r.output << r.errors;
        return nullptr;
    }
    return json::parse(r.output);
}

// The identifiers of the items that add reported as added, or as already there.
std::vector<std::string> IdsAfter(const std::string &output, const std::string &word) {
    std::vector<std::string> ids;
    // A match counts only at the start of a line. The line for a skipped item ends in "not added
    // (--force adds it)", which contains "added " too and would otherwise yield "(--force" as an
    // identifier.
    for (size_t at = output.find(word); at != std::string::npos; at = output.find(word, at + 1))
        if (at == 0 || output[at - 1] == '\n') {
            size_t begin = at + word.size();
            // The identifier runs to the next space, so word must bring its own trailing space:
            // "exists a1 (Standup)" searched for "exists " gives "a1". With no space left, the
            // length is huge and substr stops at the end of the text.
            ids.push_back(output.substr(begin, output.find(' ', begin) - begin));
        }
    return ids;
}

// Gives strings such as "M a1" in reported order, so comparing the vectors checks the order of
// changes as well. A missing key makes at() throw.
std::vector<std::string> ChangeIds(const json &sync) {
    std::vector<std::string> ids;
    for (const json &change : sync.at("changes"))
        ids.push_back(change.at("kind").get<std::string>() + " " + change.at("id").get<std::string>());
    return ids;
}

TEST_F(KavoHost, JsonReportsAreOneDocumentEachWithDecodedValues) {
    InstallEmptyCalendar();
    // =C3=A9 is the quoted-printable form of the two UTF-8 bytes of é, which the reports below
    // must show decoded.
    const std::string file = WriteFile(
        "two.vcs", Vcs("BEGIN:VEVENT\r\nSUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 am Morgen\r\n"
                       "DTSTART:20270107T080000\r\nDTEND:20270107T090000\r\nEND:VEVENT\r\n"
                       "BEGIN:VTODO\r\nSUMMARY:Buy bread\r\nDUE:20270108T120000\r\nEND:VTODO\r\n"));
    RunResult add = Run({"add", file, "--sync", sync_dir_});
    ASSERT_EQ(add.status, 0) << add.output;
    const std::vector<std::string> ids = IdsAfter(add.output, "added ");
    // ASSERT, because ids[0] and ids[1] are used without further checks.
    ASSERT_EQ(ids.size(), 2u) << add.output;

    json info = Document(RunSplit({"info", "--json"}));
    // The fallback passed to value() is chosen to differ from the expected value, here and below,
    // so a key absent from the report fails the check instead of passing by default.
    EXPECT_EQ(info.value("supported", false), true) << info;
    EXPECT_EQ(info.value("present", true), false) << info;
    EXPECT_NE(info.value("present_reason", "").find("Windows Calendar"), std::string::npos) << info;
    EXPECT_EQ(info.value("calendar_file", ""), calendar_.string());
    EXPECT_EQ(info.value("registry_file", ""), registry_);
    // The key has to be there and hold null. contains comes first because operator[] on a missing
    // key would itself insert a null.
    EXPECT_TRUE(info.contains("registry_file_problem") && info["registry_file_problem"].is_null()) << info;
    EXPECT_EQ(info.value("events", 0), 1);
    EXPECT_EQ(info.value("tasks", 0), 1);

    json list = Document(RunSplit({"list", "--json"}));
    ASSERT_TRUE(list.contains("items")) << list;
    ASSERT_EQ(list["items"].size(), 2u) << list;
    EXPECT_EQ(list.value("count", 0), 2);
    // A reference into list, still used for the comparison with get further down, so list must not
    // be reassigned or resized before then.
    const json &event = list["items"][0];
    EXPECT_EQ(event.value("id", ""), ids[0]);
    EXPECT_EQ(event.value("kind", ""), "event");
    EXPECT_EQ(event.value("all_day", true), false);
    EXPECT_EQ(event.value("summary", ""), "Caf\xC3\xA9 am Morgen");
    EXPECT_EQ(event.value("start", ""), "20270107T080000");
    // Without this flag a report that has no SUMMARY property would pass, as the checks in the
    // loop would not run.
    bool summary_node = false;
    for (const json &p : event.at("properties"))
        if (p.value("name", "") == "SUMMARY") {
            summary_node = true;
            EXPECT_EQ(p.at("values"), json::array({"Caf\xC3\xA9 am Morgen"})) << p;
            EXPECT_TRUE(p.at("parameters").is_array()) << p;
        }
    EXPECT_TRUE(summary_node) << event;
    EXPECT_EQ(list["items"][1].value("kind", ""), "task");
    EXPECT_EQ(list["items"][1].value("summary", ""), "Buy bread");
    EXPECT_EQ(Document(RunSplit({"list", "--tasks", "--json"})).at("count"), 1);

    // get must print the very object that list holds for the item, with no key more or less.
    EXPECT_EQ(Document(RunSplit({"get", ids[0], "--json"})), event);

    json sync = Document(RunSplit({"sync", sync_dir_, "--json"}));
    // Both adds were logged because add ran with --sync, so the two entries come back in the order
    // added and the current anchor is number 2.
    EXPECT_EQ(ChangeIds(sync), (std::vector<std::string>{"M " + ids[0], "M " + ids[1]})) << sync;
    EXPECT_EQ(sync.value("count", 0), 2);
    EXPECT_EQ(sync.value("anchor_from", ""), "none");
    EXPECT_EQ(sync.value("full_sync_due", true), false);
    EXPECT_EQ(sync.at("current_anchor").value("number", 0), 2);
    EXPECT_FALSE(sync.value("database_id", "").empty()) << sync;
    EXPECT_EQ(sync.at("changes")[1].at("item").value("summary", ""), "Buy bread");

    // A failure prints no document, only the message.
    RunResult missing = RunSplit({"get", "no-such-item", "--json"});
    // In these tests the status is 1 for an item that is not found, 2 for refused arguments or
    // input, and 3 for a due full synchronisation.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "");
    EXPECT_NE(missing.errors.find("KAVO_ERR_OBJECT_NOT_FOUND"), std::string::npos) << missing.errors;
    // --json where no report is made is refused.
    EXPECT_EQ(Run({"add", file, "--json"}).status, 2);
}

TEST_F(KavoHost, SyncRemembersTheAnchorItReportedInTheTrackingFolder) {
    InstallEmptyCalendar();
    RunResult first_add = Run({"add", WriteFile("a.vcs", Vcs(Event("First", "20270110T090000"))), "--sync", sync_dir_});
    ASSERT_EQ(first_add.status, 0) << first_add.output;
    const std::string first = IdsAfter(first_add.output, "added ").at(0);

    RunResult sync = Run({"sync", sync_dir_});
    ASSERT_EQ(sync.status, 0) << sync.output;
    // With nothing remembered yet the report starts from anchor 0, before the first log entry.
    EXPECT_NE(sync.output.find("changes after anchor 0 -:\n"), std::string::npos) << sync.output;
    EXPECT_NE(sync.output.find("\n1 change\n"), std::string::npos) << sync.output;
    RunResult again = Run({"sync", sync_dir_});
    EXPECT_EQ(again.status, 0);
    // The first sync stored its anchor and nothing was added since, so no change is left.
    EXPECT_NE(again.output.find(" (remembered):\n0 changes\n"), std::string::npos) << again.output;

    RunResult second_add = Run(
        {"add", WriteFile("b.vcs", Vcs(Event("Second", "20270111T090000"))), "--sync", sync_dir_});
    ASSERT_EQ(second_add.status, 0) << second_add.output;
    const std::string second = IdsAfter(second_add.output, "added ").at(0);
    json since = Document(RunSplit({"sync", sync_dir_, "--json"}));
    EXPECT_EQ(since.value("anchor_from", ""), "remembered");
    // The second event is log entry 2 and the remembered anchor is 1, so it alone is reported.
    // This run moves the anchor to 2, which is why the same command on the next line finds
    // nothing.
    EXPECT_EQ(ChangeIds(since), std::vector<std::string>{"M " + second}) << since;
    EXPECT_EQ(ChangeIds(Document(RunSplit({"sync", sync_dir_, "--json"}))), std::vector<std::string>{});
    // --all ignores the remembered anchor and goes back to the start of the log, while --anchor 1
    // below reports what follows entry 1.
    EXPECT_EQ(ChangeIds(Document(RunSplit({"sync", sync_dir_, "--all", "--json"}))),
              (std::vector<std::string>{"M " + first, "M " + second}));
    EXPECT_EQ(ChangeIds(Document(RunSplit({"sync", sync_dir_, "--anchor", "1", "--json"}))),
              std::vector<std::string>{"M " + second});

    // kavo-host's file sits beside the plug-in's without taking their form.
    const fs::path anchor_file = fs::path(sync_dir_) / "kavo-host.anchor";
    EXPECT_TRUE(fs::is_regular_file(anchor_file));
    for (const auto &entry : fs::directory_iterator(sync_dir_)) {
        const std::string name = entry.path().filename().string();
        const bool plugin_log = name.find("wincal_") != std::string::npos && name.size() > 4 &&
                                name.substr(name.size() - 4) == ".log";
        // A closed list: a new kind of file in the tracking folder fails here until its name is
        // added.
        EXPECT_TRUE(name == "kavo-host.anchor" || plugin_log || name == ".wincal_cal_change.log.lock" ||
                    name == "wincal_cal_content-hashes")
            << name;
    }

    // A file that kavo-host did not write is refused, naming it; --all goes on.
    WriteFile("sync/kavo-host.anchor", "anchor 7\n");
    RunResult broken = RunSplit({"sync", sync_dir_});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.output, "");
    EXPECT_NE(broken.errors.find(anchor_file.string() + " is not an anchor file that kavo-host wrote"),
              std::string::npos)
        << broken.errors;
    // --all succeeds despite the unreadable file and puts a good one in its place, which is what
    // lets the plain sync after it succeed.
    EXPECT_EQ(Run({"sync", sync_dir_, "--all"}).status, 0);
    EXPECT_EQ(Run({"sync", sync_dir_}).status, 0);
}

// 260 items added in one tracked session: the close cuts the log to its last
// 250 entries, 11 to 260.
TEST_F(KavoHost, ADueFullSynchronisationHasItsOwnExitStatus) {
    InstallEmptyCalendar();
    std::string items;
    // The start is the same throughout, so the number in the summary is what keeps add from
    // skipping items as duplicates. Item 0 becomes log entry 1 and item 259 entry 260.
    for (int i = 0; i < 260; ++i) items += Event("Item " + std::to_string(i), "20270201T090000");
    RunResult add = Run({"add", WriteFile("many.vcs", Vcs(items)), "--sync", sync_dir_});
    ASSERT_EQ(add.status, 0) << add.output.substr(0, 2000);

    // With entries 11 to 260 kept, anchor 10 is the lowest that misses nothing: 260 - 10 = 250
    // changes. After anchor 5, entries 6 to 10 are gone, so a full synchronisation is due, yet the
    // 250 that remain are still listed. Anchor 260 is the end of the log and valid; 261 is beyond
    // it and lists none.
    const struct {
        std::vector<std::string> start;
        int status;
        size_t changes;
        const char *reason;  // part of full_sync_reason; empty when none is due
    } rows[] = {
        {{"--anchor", "10"}, 0, 250, ""},
        {{"--anchor", "259"}, 0, 1, ""},
        {{"--anchor", "260"}, 0, 0, ""},
        {{"--anchor", "5"}, 3, 250, "cut after this anchor"},
        {{"--all"}, 3, 250, "cut after this anchor"},
        {{"--anchor", "261"}, 3, 0, "the anchor 261 lies beyond the change log, whose last entry is 260"},
        {{"--anchor", "99999"}, 3, 0, "lies beyond the change log"},
    };
    for (const auto &row : rows) {
        std::vector<std::string> args{"sync", sync_dir_, "--json"};
        args.insert(args.end(), row.start.begin(), row.start.end());
        RunResult r = RunSplit(args);
        EXPECT_EQ(r.status, row.status) << row.start.back() << ": " << r.errors;
        // Status 3 still comes with a whole document on standard output, unlike the failures with
        // status 1 or 2 in the tests above.
        json sync = Document(r);
        EXPECT_EQ(sync.at("changes").size(), row.changes) << row.start.back();
        // An empty reason in the row marks the cases where no full synchronisation is due.
        const bool due = *row.reason != '\0';
        EXPECT_EQ(sync.value("full_sync_due", !due), due) << row.start.back();
        if (due) {
            EXPECT_NE(sync.value("full_sync_reason", "").find(row.reason), std::string::npos)
                << sync["full_sync_reason"];
            EXPECT_NE(r.errors.find("a full synchronisation is due"), std::string::npos) << r.errors;
        } else {
            // at() insists that the key is present even when there is no reason to give.
            EXPECT_TRUE(sync.at("full_sync_reason").is_null());
        }
    }
    // The text report says it too; the round still remembers the current
    // anchor, so the next sync goes on from there.
    RunResult text = Run({"sync", sync_dir_, "--anchor", "300"});
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.output.find("\nfull synchronisation due: the anchor 300 lies beyond the change log"),
              std::string::npos)
        << text.output;
    RunResult next = Run({"sync", sync_dir_});
    EXPECT_EQ(next.status, 0) << next.output;
    // The round above was asked for anchor 300 but stored 260, the real end of the log; had it
    // stored 300, this sync would end with status 3 again.
    EXPECT_NE(next.output.find("changes after anchor 260 "), std::string::npos) << next.output;

    // An anchor remembered for other tracking files tells nothing of these.
    WriteFile("sync/kavo-host.anchor", "kavo-host anchor 1\ndatabase-id another01\nanchor 3 20270101T000000Z\n");
    RunResult other = RunSplit({"sync", sync_dir_, "--json"});
    EXPECT_EQ(other.status, 3) << other.errors;
    EXPECT_NE(Document(other).value("full_sync_reason", "").find("tracking files of database another01"),
              std::string::npos);
}

TEST_F(KavoHost, AddTakesSeveralFilesAndStandardInputAndSkipsWhatIsThereUnlessForced) {
    InstallEmptyCalendar();
    const std::string two = WriteFile("two.vcs",
                                      Vcs(Event("Standup", "20270105T091500") + Event("Review", "20270105T140000")));
    const std::string one = WriteFile("one.vcs", Vcs(Event("Lunch", "20270105T120000")));
    RunResult first = Run({"add", two});
    ASSERT_EQ(first.status, 0) << first.output;
    const std::vector<std::string> added = IdsAfter(first.output, "added ");
    ASSERT_EQ(added.size(), 2u) << first.output;
    // Counts through a fresh run, so it sees what is stored in the calendar file. The fallback -1
    // cannot equal an expected count.
    auto events = [&] { return Document(RunSplit({"info", "--json"})).value("events", -1); };

    // Again, with standard input after it: the two are named as there, the
    // new one from standard input is added.
    RunResult again = RunSplit({"add", two, "-", "--sync", sync_dir_}, one);
    ASSERT_EQ(again.status, 0) << again.output << again.errors;
    // The identifiers named as existing are those of the stored items, in the order of the first
    // add.
    EXPECT_EQ(IdsAfter(again.output, "exists "), added) << again.output;
    EXPECT_NE(again.output.find("(Standup): an item with the same start and summary; not added (--force adds it)"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(IdsAfter(again.output, "added ").size(), 1u) << again.output;
    EXPECT_NE(again.output.find("(Lunch)"), std::string::npos);
    // Two from the first add and one from standard input; the forced add below brings the count to
    // 5.
    EXPECT_EQ(events(), 3);

    RunResult forced = Run({"add", two, "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(IdsAfter(forced.output, "added ").size(), 2u) << forced.output;
    EXPECT_EQ(events(), 5);

    // Refused before anything is added: a file among them that cannot be
    // read, or standard input named twice.
    RunResult unreadable = Run({"add", one, (root_ / "missing.vcs").string(), "--force"});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_NE(unreadable.output.find("missing.vcs"), std::string::npos) << unreadable.output;
    EXPECT_EQ(Run({"add", "-", "-"}).status, 2);
    // No input file is given, so standard input is /dev/null and holds no item.
    RunResult empty_input = RunSplit({"add", "-"});
    EXPECT_EQ(empty_input.status, 2);
    EXPECT_NE(empty_input.errors.find("standard input: no VEVENT or VTODO"), std::string::npos) << empty_input.errors;
    EXPECT_EQ(events(), 5);
}

TEST_F(KavoHost, InfoExplainsPresentAndANamedRegistryThatCannotBeReadIsWarnedAbout) {
    InstallEmptyCalendar();
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string client = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Calendar\\Windows Calendar]\r\n";
    // Used together with the client key, so that the version alone explains why the calendar is
    // not present in that row.
    const std::string version_5 =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n\"CurrentVersion\"=\"5.1\"\r\n";
    fs::create_directory(root_ / "a-folder.reg");
    const struct {
        std::string registry;  // the file KAVO_REGISTRY names
        // "v5" and "client" select the text built in the loop, and an empty string gives the
        // heading alone. Null writes nothing, which keeps the first path missing and the second a
        // folder.
        const char *content;   // null: left as it is
        bool present;
        const char *reason;   // part of present_reason
        const char *warning;  // part of the warning; empty when none
    } rows[] = {
        {(root_ / "missing.reg").string(), nullptr, false, "missing.reg, which does not exist", "does not exist"},
        {(root_ / "a-folder.reg").string(), nullptr, false, "a-folder.reg, which is a folder", "is a folder"},
        {(root_ / "empty.reg").string(), "", false, "Windows Calendar is not in the registry file", ""},
        {(root_ / "old.reg").string(), "v5", false, "the system version is 5.1", ""},
        {(root_ / "client.reg").string(), "client", true, "has the key", ""},
    };
    for (const auto &row : rows) {
        if (row.content) {
            std::string text = header;
            if (std::string(row.content) == "v5") text += client + version_5;
            if (std::string(row.content) == "client") text += client;
            // WriteFile puts root_ in front of the name, so only the last part of the full path is
            // passed.
            WriteFile(fs::path(row.registry).filename().string(), text);
        }
        // Replaces the fixture's value for the runs of this row; SetUp sets it afresh for the next
        // test.
        setenv("KAVO_REGISTRY", row.registry.c_str(), 1);
        RunResult r = RunSplit({"info", "--json"});
        // A registry file that cannot be read changes the answer and adds a warning, but info
        // still succeeds.
        EXPECT_EQ(r.status, 0) << r.errors;
        json info = Document(r);
        EXPECT_EQ(info.value("present", !row.present), row.present) << row.registry;
        EXPECT_NE(info.value("present_reason", "").find(row.reason), std::string::npos) << info["present_reason"];
        if (*row.warning) {
            EXPECT_NE(r.errors.find("warning: the registry file " + row.registry + " named by KAVO_REGISTRY " +
                                    row.warning),
                      std::string::npos)
                << r.errors;
        } else {
            // With a readable file standard error must be wholly empty, so a stray message fails
            // the row too.
            EXPECT_EQ(r.errors, "") << row.registry;
        }
        RunResult text = Run({"info"});
        // Yes and no are both followed by a reason that begins with "the ", as in "present: no
        // (the ".
        EXPECT_NE(text.output.find(std::string("\npresent: ") + (row.present ? "yes (" : "no (") + "the "),
                  std::string::npos)
            << text.output;
    }
}

}  // namespace
