// The calendar read lazily (items parsed when first used) against the
// calendar parsed whole at the open: every sample, generated calendars and
// small calendars that stress the items' boundaries, driven through scripts
// of host operations through the operation table, once with each reading.
// Each part of a script runs in a process of its own (the hash memo of a
// process would hide what a new process does) and records every result
// code, record, identifier, trace line and message, and the files written
// after each close and each synchronisation. The two recordings must be
// equal line for line, with nothing left out of the comparison: the clock
// stands still and the random sources give the same UUIDs and bytes in both
// runs (tests/support/fixed_random.h), so time stamps, new UIDs, the
// database identifier and the content hashes over them are the same.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/gencal/calendar_generator.h"
#include "common/trace.h"
#include "kavo/kavo.h"
#include "platform/clock.h"
#include "plugin/text/calendar_read.h"
#include "tests/support/child_process.h"
#include "tests/support/file_components.h"
#include "tests/support/fixed_random.h"
#include "tests/support/host_records.h"
#include "tests/support/host_session.h"
#include "tests/support/samples.h"
#include "tests/support/store_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_capture.h"
#include "tests/support/utc_time.h"

namespace {

namespace fs = std::filesystem;
using kavo::test::OwnedHostRecord;

// The store that each call of the driver goes to, both the object calls and the change tracking
// calls.
constexpr uint32_t kCalendar = KAVO_STORE_CALENDAR;
constexpr uint8_t kBoth = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

// Each child process installs this as its clock source before the plug-in's interface is loaded.
// The time is worked out at the first call and the same value returned from then on, so two runs
// that take different paths and ask the clock a different number of times still see one time.
int64_t StandingClock() {
    static const int64_t now = kavo::test::UtcTime(2026, 12, 30, 10, 0);
    return now;
}

// Bytes as one printable line: controls, backslashes and bytes above 0x7E escaped.
std::string Escaped(std::string_view bytes) {
    std::string out;
    // Unsigned, so that a byte such as 0xC3 compares as 195 and is printed as \xC3. As a signed
    // char it would be widened to a negative int and come out as FFFFFFC3.
    for (unsigned char c : bytes) {
        // The backslash is doubled to keep the result unambiguous: a line feed becomes \n, while a
        // backslash followed by the letter n becomes \\n. Without this two different texts could
        // give the same recorded line.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c > 0x7E) {
            // An escape takes four characters and the terminator, five bytes in all.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What an item of the input file holds, read from its text alone: the
// scripts name items without asking the store first.
struct ItemFacts {
    // Values as they stand in the file after the colon. Summary and start stay empty when the item
    // has no such line; parameters are dropped, so DTSTART;TZID=Asia/Tokyo:20260106T090000 leaves
    // 20260106T090000 as the start.
    std::string uid, summary, start;
    uint8_t kind = KAVO_ITEM_EVENT;
};

std::string UpperWithoutBlanks(const std::string &text) {
    // Spaces and tabs go and letters are raised, so a line such as "begin: vevent" compares equal
    // to "BEGIN:VEVENT". The cast matters because toupper is undefined for negative values other
    // than EOF.
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The value of a content line: what follows the first ':' outside quotes.
std::string LineValue(const std::string &line) {
    // A parameter value in quotes may hold a colon: for DTSTART;TZID="A:B":20260105T100000 the
    // colon between A and B is passed over and the value is 20260105T100000. A line with no colon
    // outside quotes gives an empty value.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return line.substr(i + 1);
    }
    return {};
}

// Works without the plug-in, so looking up the names cannot cause an item to be read before the
// script does it. Both runs of a comparison are given the same list. Items keep the order of the
// file, which is what "first", "middle" and "last" refer to, and two items with one UID both stay
// in it.
std::vector<ItemFacts> ItemsOfText(std::string bytes) {
    // Lines ended by CR alone are lines too.
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR that an LF follows is left alone, any other CR becomes an LF, also one that ends
        // the file: "a\r\nb\rc\r" turns into "a\r\nb\nc\n". The size check comes first so that the
        // next byte is not looked at past the end.
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            text += '\n';
        else
            text += bytes[i];
    }
    std::vector<ItemFacts> items;
    for (const kavo::test::FileComponent &component : kavo::test::FileComponents(text)) {
        const std::string begin = UpperWithoutBlanks(component.begin);
        // Anything but an event or a task is passed over, so the DTSTART of a time zone's rules is
        // not mistaken for the start of an item.
        if (begin != "BEGIN:VEVENT" && begin != "BEGIN:VTODO") continue;
        ItemFacts facts;
        facts.kind = begin == "BEGIN:VTODO" ? KAVO_ITEM_TASK : KAVO_ITEM_EVENT;
        for (const std::string &line : component.lines) {
            const std::string name = kavo::test::LineNameUpper(line);
            std::string *field = name == "UID"       ? &facts.uid
                                 : name == "SUMMARY" ? &facts.summary
                                 : name == "DTSTART" ? &facts.start
                                                     : nullptr;
            // The first value that is not empty wins. A second SUMMARY line changes nothing, but
            // one that follows an empty SUMMARY still fills the field.
            if (field && field->empty()) *field = LineValue(line);
        }
        // The scripts address items by UID, so an item without one, or with an empty one, cannot
        // be named and is left out. It still takes part in the comparison through the enumerations
        // and the files.
        if (!facts.uid.empty()) items.push_back(facts);
    }
    return items;
}

// One host record as lines: the header fields, then each node of each slot
// with its flags, code page, parameters and values, byte for byte.
void RecordLines(const tKAVO_Object &rec, std::vector<std::string> &out) {
    // The lengths are bounded by the arrays, because an identifier that fills its array would have
    // no terminator to stop at.
    const size_t id_length = strnlen(rec.id, sizeof rec.id);
    out.push_back("record type " + std::to_string(rec.object_type) + " id '" + Escaped({rec.id, id_length}) +
                  "' version '" + Escaped({rec.version, strnlen(rec.version, sizeof rec.version)}) + "' kind " +
                  std::to_string(rec.item_kind) + " all-day " + std::to_string(rec.all_day));
    // An empty slot gives no line; the slot's number in each line tells where a node stood.
    // Numbers are written from 1, so fields[8] appears as slot 9, the same numbering FindByText
    // uses when it writes 9 - 1.
    for (int slot = 0; slot < KAVO_FIELD_SLOTS; ++slot)
        for (const tKAVO_PropNode *node = rec.fields[slot]; node; node = node->next) {
            std::string line = "  slot " + std::to_string(slot + 1) + " flags " + std::to_string(node->flags) +
                               " code page " + std::to_string(node->code_page) + (node->wide_value ? " wide" : "") +
                               " params";
            // A null text is written as (null), an empty one as nothing between the bars, so a
            // change from one to the other shows. The order of the lists is kept and is part of
            // the comparison.
            for (const tKAVO_PropText *p = node->params; p; p = p->next)
                line += " [" + std::to_string(p->tag) + "|" + (p->text ? Escaped(p->text) : "(null)") + "]";
            line += " values";
            for (const tKAVO_PropText *v = node->values; v; v = v->next)
                line += " [" + std::to_string(v->tag) + "|" + (v->text ? Escaped(v->text) : "(null)") + "]";
            out.push_back(line);
        }
}

// Every file under a folder (names sorted, relative), each with its lines.
void FolderLines(const std::string &what, const std::string &folder, std::vector<std::string> &out) {
    std::vector<fs::path> files;
    // Errors are not reported. A folder that does not exist gives an end iterator at once and is
    // recorded as "0 files", which is a normal state, for example before change tracking has
    // written anything.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_regular_file(ignored)) files.push_back(it->path());
    // The order in which a directory is walked is not specified. Unsorted, equal folders could
    // give different recordings.
    std::sort(files.begin(), files.end());
    out.push_back(what + ": " + std::to_string(files.size()) + " files");
    for (const fs::path &file : files) {
        const std::string bytes = kavo::test::ReadFile(file);
        out.push_back("file '" + fs::relative(file, folder).string() + "', " + std::to_string(bytes.size()) + " bytes");
        for (size_t at = 0; at < bytes.size();) {
            // The line feed stays part of the recorded line, so a missing last one shows. For
            // "ab\ncd" the first round takes "ab\n"; in the second find gives npos, which the
            // minimum brings down to the last byte, and "cd" is taken. An empty file does not
            // enter the loop, so size() - 1 cannot wrap around.
            const size_t end = std::min(bytes.find('\n', at), bytes.size() - 1);
            out.push_back("  " + Escaped(std::string_view(bytes).substr(at, end + 1 - at)));
            at = end + 1;
        }
    }
}

// Where a script runs: the calendar folder and tracking folder the host
// uses, the working folder of its processes (whatever is written there is
// recorded too), and a place for what a script carries from one process to
// the next (the anchor of the last synchronisation), outside all three.
struct Places {
    // A reference, so the environment has to outlive this struct and each driver that uses it. The
    // paths are copies, but the folders behind them belong to the temporary directories of
    // ExpectSameRecordings.
    const kavo::test::CalendarEnv &env;
    std::string tracking, work, state;
};

// The host side of one part of a script, in its own process: drives the
// table and records everything that comes back, step by step.
class Driver {
public:
    // Keeps references to the places and items, and writes to a stream that the caller opens and
    // closes. The interface is loaded here, so the clock, the UUID series, the time zone and the
    // kind of reading have to be set before a driver is made.
    Driver(const Places &places, const std::vector<ItemFacts> &items, int part, FILE *out)
        : places_(places), items_(items), part_(part), out_(out) {
        // The plug-in's messages to the standard error stream are recorded
        // too; the sanitizers' reports, written to the descriptor, still
        // reach the test's output.
        messages_path_ = places_.state + "/messages";
        // Opening with "w" empties the file, so that a part starts without the messages of the
        // part before and messages_seen_ may begin at 0. The state folder is not among those that
        // Files() lists, so the file itself does not appear in the recording a second time.
        if (FILE *messages = std::fopen(messages_path_.c_str(), "w")) stderr = messages;
        Step("KAVO_LoadInterface");
        Note("result " + std::to_string(KAVO_LoadInterface(&t_)));
        Flush();
    }

    // The items as the file names them; a name no item has when there is none.
    std::string Uid(const char *which) const {
        // Lets the scripts run on an empty file or a text that is no calendar too; what the table
        // answers to an unknown identifier is then what gets compared.
        if (items_.empty()) return "no-such-item";
        if (std::strcmp(which, "first") == 0) return items_.front().uid;
        if (std::strcmp(which, "last") == 0) return items_.back().uid;
        // Rounded down from half the count: of three items it is the second, of two it is the
        // last, and with one item "first", "middle" and "last" all name the same one. Facts() has
        // to choose in the same way.
        return items_[items_.size() / 2].uid;
    }

    // The table call is an argument, so it has finished before Result names the step. Its trace
    // lines still land under the right name, because they are collected in the flush that follows
    // the naming.
    void Open() { Result("Open", t_.Open(kCalendar)); }
    void Close() {
        Result("Close", t_.Close(kCalendar));
        // Taken after the close has returned, so whatever the close writes is part of the
        // comparison, byte for byte.
        Files();
    }
    void Count(uint8_t mask) {
        uint32_t count = 0;
        // The call has a statement of its own. The order in which arguments are evaluated is not
        // fixed, so inside the Result call the text with the count might be built before the count
        // was filled in.
        const uint32_t rc = t_.GetObjectCount(kCalendar, mask, &count);
        Result("GetObjectCount mask " + std::to_string(mask), rc, "count " + std::to_string(count));
    }
    void Ids(uint8_t mask) {
        Step("identifiers mask " + std::to_string(mask));
        char id[KAVO_OBJECT_ID_SIZE] = {};
        uint32_t rc = t_.GetFirstObjectId(kCalendar, mask, id);
        for (; rc == KAVO_OK; rc = t_.GetNextObjectId(kCalendar, mask, id)) Note("id '" + Escaped(id) + "'");
        // The code that ended the loop is recorded as well, which tells the normal end of the list
        // from an error that cut it short.
        Note("end " + std::to_string(rc));
        Flush();
    }
    void Records(uint8_t mask) {
        Step("records mask " + std::to_string(mask));
        for (bool first = true;; first = false) {
            // A new record for each round, so nothing left in the one before can pass for a value
            // of this one.
            OwnedHostRecord rec;
            const uint32_t rc = first ? t_.GetFirstObject(kCalendar, mask, rec.get())
                                      : t_.GetNextObject(kCalendar, mask, rec.get());
            Note("result " + std::to_string(rc));
            if (rc != KAVO_OK) break;
            RecordLines(rec.rec(), lines_);
            // Flushed for each record, which puts the trace lines and messages of a read next to
            // the record it gave. With one flush at the end it could not be seen which item caused
            // them.
            Flush();
        }
        Flush();
    }
    void Read(const std::string &what, const std::string &uid) {
        OwnedHostRecord rec;
        const uint32_t rc = t_.GetObjectById(kCalendar, uid.c_str(), rec.get());
        Result("GetObjectById " + what, rc);
        // Result has already written the result line and the trace, so the record's lines gather
        // afterwards and need the second flush. The step is not changed in between and they keep
        // its name.
        if (rc == KAVO_OK) RecordLines(rec.rec(), lines_);
        Flush();
    }
    // A host's search by the content it has: the summary and start the file
    // holds for the item, before anything of it was read.
    void FindByText(const char *which) {
        // With no items a made-up summary and start are searched for, so the search also runs on
        // calendars that hold nothing to find.
        const ItemFacts facts = items_.empty() ? ItemFacts{"", "nothing", "20261228T100000"} : Facts(which);
        OwnedHostRecord rec;
        rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
        rec.rec().item_kind = facts.kind;
        std::strcpy(rec.rec().version, "1.0");
        rec.rec().fields[9 - 1] = kavo::test::HostTextNode(facts.summary);
        // An item without a start leaves the slot empty. A node with an empty text would be a
        // different search.
        if (!facts.start.empty()) rec.rec().fields[7 - 1] = kavo::test::HostTextNode(facts.start);
        char id[KAVO_OBJECT_ID_SIZE] = {};
        const uint32_t rc = t_.FindObject(kCalendar, rec.get(), id);
        // The identifier is recorded even when the search fails. The buffer was zeroed, so without
        // a match it shows as empty unless the call wrote something, and that would be compared
        // too.
        Result(std::string("FindObject by the text of the ") + which + " item", rc, "id '" + Escaped(id) + "'");
    }
    // A host's search with the record the store gave for the item.
    void FindOwn(const char *which) {
        Step(std::string("FindObject with the record of the ") + which + " item");
        Note(kavo::test::FindOwnRecord(t_, Uid(which).c_str()));
        Flush();
    }
    void Modify(const char *which, const std::string &summary) {
        OwnedHostRecord rec;
        // The record is filled in the same way whatever kind the named item has, so a task may be
        // given it as well. The script asks for no particular result, just for the same one from
        // both readings.
        kavo::test::FillHostEvent(rec, summary);
        // Zeroed, because outside change tracking Anchor() hands the table a null pointer instead.
        // The recorded text is then "anchor 0 ''" and not leftover memory.
        tKAVO_Anchor anchor{};
        const uint32_t rc = t_.ModifyObject(kCalendar, Uid(which).c_str(), rec.get(), Anchor(anchor));
        Result(std::string("ModifyObject ") + which, rc, AnchorText(anchor));
    }
    // Reads the item and gives its record back unchanged, as a host that
    // writes back what it was given.
    void ModifyWithOwn(const char *which) {
        OwnedHostRecord rec;
        uint32_t rc = t_.GetObjectById(kCalendar, Uid(which).c_str(), rec.get());
        Result(std::string("GetObjectById ") + which, rc);
        tKAVO_Anchor anchor{};
        // Done even if the read failed. Both results are in the recording, and the record then
        // goes in as the failed read left it.
        rc = t_.ModifyObject(kCalendar, Uid(which).c_str(), rec.get(), Anchor(anchor));
        Result(std::string("ModifyObject ") + which + " with its own record", rc, AnchorText(anchor));
    }
    void Delete(const char *which) {
        tKAVO_Anchor anchor{};
        const uint32_t rc = t_.DeleteObject(kCalendar, Uid(which).c_str(), Anchor(anchor));
        Result(std::string("DeleteObject ") + which, rc, AnchorText(anchor));
    }
    void Add(uint8_t kind, const std::string &summary) {
        kavo::test::HostRecord rec(kind, summary);
        char id[KAVO_OBJECT_ID_SIZE] = {};
        tKAVO_Anchor anchor{};
        const uint32_t rc = t_.AddObject(kCalendar, rec.get(), id, Anchor(anchor));
        Result("AddObject kind " + std::to_string(kind), rc, "id '" + Escaped(id) + "' " + AnchorText(anchor));
        // Reads back through the identifier the store has just given out, in the same process and
        // before anything is closed. It counts as a step of its own.
        if (rc == KAVO_OK) Read("the added item", id);
    }
    // A synchronisation: change tracking opened on the tracking folder, the
    // entries after the anchor of the last one; what the script does in
    // between; the new anchor kept for the next, the database identifier,
    // and the close; then the files.
    void BeginSync() {
        // Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths.
        const std::u16string dir(places_.tracking.begin(), places_.tracking.end());
        const uint32_t opened = t_.CL_Open(kCalendar, kBoth, dir.c_str());
        Result("CL_Open", opened);
        // From here until EndSync, Modify, ModifyWithOwn, Delete and Add pass an anchor to be
        // filled. If the open fails they go on passing null.
        tracking_ = opened == KAVO_OK;
        // Zero in the first synchronisation of a script; later ones, also those in a new process,
        // start from what EndSync saved. The loop below passes the address of this local copy, and
        // EndSync asks for the current anchor afresh.
        tKAVO_Anchor anchor = LoadAnchor();
        Step("entries after " + AnchorText(anchor));
        tKAVO_ClEntry entry{};
        uint32_t rc = t_.CL_GetFirstEntry(kCalendar, &anchor, &entry);
        // The code for an expired anchor does not end the loop: it is recorded together with its
        // entry like an ordinary one. Any other code ends the enumeration and is written as its
        // end.
        for (; rc == KAVO_OK || rc == KAVO_ERR_ANCHOR_EXPIRED; rc = t_.CL_GetNextEntry(kCalendar, &entry))
            Note("result " + std::to_string(rc) + " entry " + std::string(1, entry.kind) + ":" +
                 std::to_string(entry.number) + ":" + Escaped({entry.timestamp, strnlen(entry.timestamp, 19)}) + ":" +
                 Escaped({entry.object_id, strnlen(entry.object_id, sizeof entry.object_id)}));
        Note("end " + std::to_string(rc));
        Flush();
    }
    void EndSync() {
        tKAVO_Anchor now{};
        uint32_t rc = t_.CL_GetCurrentAnchor(kCalendar, &now);
        Result("CL_GetCurrentAnchor", rc, AnchorText(now));
        // Saved only on success. After a failure the anchor of the synchronisation before stays in
        // the file, and the next one lists its entries from there.
        if (rc == KAVO_OK) SaveAnchor(now);
        // One byte longer than the identifier and zeroed, so the text is terminated even if the
        // call fills all KAVO_DATABASE_ID_SIZE bytes.
        char database_id[KAVO_DATABASE_ID_SIZE + 1] = {};
        rc = t_.CL_GetDatabaseId(kCalendar, database_id);
        Result("CL_GetDatabaseId", rc, "database id '" + Escaped(database_id) + "'");
        Result("CL_Close", t_.CL_Close(kCalendar));
        // Cleared whatever the close returned, so later changes pass no anchor until the next
        // BeginSync succeeds.
        tracking_ = false;
        Files();
    }
    void Sync() {
        BeginSync();
        EndSync();
    }
    void Files() {
        Step("files");
        FolderLines("calendar folder", places_.env.folder(), lines_);
        FolderLines("tracking folder", places_.tracking, lines_);
        FolderLines("working folder", places_.work, lines_);
        Flush();
    }

private:
    // Needs at least one item, since front() and back() of an empty list are undefined; FindByText
    // checks for that before it calls.
    const ItemFacts &Facts(const char *which) const {
        if (std::strcmp(which, "first") == 0) return items_.front();
        if (std::strcmp(which, "last") == 0) return items_.back();
        return items_[items_.size() / 2];
    }
    // Changes give the host their anchor while change tracking is open.
    tKAVO_Anchor *Anchor(tKAVO_Anchor &anchor) const { return tracking_ ? &anchor : nullptr; }
    static std::string AnchorText(const tKAVO_Anchor &anchor) {
        return "anchor " + std::to_string(anchor.number) + " '" +
               Escaped({anchor.timestamp, strnlen(anchor.timestamp, sizeof anchor.timestamp)}) + "'";
    }
    tKAVO_Anchor LoadAnchor() const {
        tKAVO_Anchor anchor{};
        std::ifstream in(places_.state + "/anchor");
        std::string stamp;
        // Without a file the first read fails and the anchor stays zero. A number without a time
        // stamp keeps the number and leaves the stamp empty. The length has to be below the
        // array's size so that strcpy has room for the terminator.
        if (in >> anchor.number >> stamp && stamp.size() < sizeof anchor.timestamp)
            std::strcpy(anchor.timestamp, stamp.c_str());
        return anchor;
    }
    void SaveAnchor(const tKAVO_Anchor &anchor) const {
        // The stream is a temporary, closed at the end of the statement, so the line is in the
        // file before the process goes on or ends. The number and stamp are separated by a blank
        // and read back with >>, which requires a stamp without blanks in it.
        std::ofstream(places_.state + "/anchor")
            << anchor.number << " " << std::string(anchor.timestamp, strnlen(anchor.timestamp, 20)) << "\n";
    }

    void Step(const std::string &name) {
        // Counts up through one part, so a call that a script repeats gets a different label each
        // time, as in "part 1 step 3 (Open)". The label is applied when lines are written, not
        // when they are noted: lines still waiting when a new step begins would get the new name,
        // so each step flushes before the next.
        ++step_;
        label_ = "part " + std::to_string(part_) + " step " + std::to_string(step_) + " (" + name + ")";
    }
    void Note(const std::string &text) { lines_.push_back(text); }
    void Result(const std::string &name, uint32_t rc, const std::string &more = "") {
        Step(name);
        Note("result " + std::to_string(rc) + (more.empty() ? "" : " " + more));
        Flush();
    }
    // Writes the step's lines, its trace lines and its messages.
    void Flush() {
        for (const std::string &line : kavo::test::TraceLines()) lines_.push_back("trace: " + Escaped(line));
        // Cleared once copied, or the next flush would record the same trace lines again.
        kavo::test::TraceClear();
        // What is still in the stream's buffer is not in the file yet. Without this a message
        // would turn up under a later step or be lost.
        std::fflush(stderr);
        const std::string messages = kavo::test::ReadFile(messages_path_);
        // The file is read whole each time and the part from messages_seen_ on is new. A last line
        // without a line feed is taken up to the end of the file; at then points one past the end,
        // which is why messages_seen_ is set from the size and not from at.
        for (size_t at = messages_seen_; at < messages.size();) {
            const size_t end = std::min(messages.find('\n', at), messages.size());
            lines_.push_back("message: " + Escaped(std::string_view(messages).substr(at, end - at)));
            at = end + 1;
        }
        messages_seen_ = messages.size();
        for (const std::string &line : lines_) std::fprintf(out_, "%s | %s\n", label_.c_str(), line.c_str());
        // Brings the lines to the file at once, so if the process dies in the next step, Recording
        // still finds everything up to the step before.
        std::fflush(out_);
        lines_.clear();
    }

    const Places &places_;
    const std::vector<ItemFacts> &items_;
    const int part_;
    FILE *out_;
    tKAVO_StoreInterface t_{};
    std::string messages_path_, label_;
    size_t messages_seen_ = 0;
    int step_ = 0;
    bool tracking_ = false;
    std::vector<std::string> lines_;
};

// A script: parts, each run in a new process on what the parts before left.
struct Script {
    const char *name;
    // The parts run in order and each gets a new driver in a new process. Nothing in memory
    // carries over; what passes on is what lies in the four folders.
    std::vector<std::function<void(Driver &)>> parts;
    bool for_large;            // run on the large calendars too (every script reads them back whole)
    const char *zone = "UTC";  // the host's time zone, in which records hold local times
};

const std::vector<Script> &Scripts() {
    // Every script ends in a new process that reads back what was written.
    const auto read_back = [](Driver &d) {
        // Names no item, so it fits after any script, whatever that added or deleted. It captures
        // nothing and is copied into the static list, so it does not matter that the local
        // variable ends with the first call.
        d.Open();
        d.Count(kBoth);
        d.Ids(kBoth);
        d.Records(kBoth);
        d.Close();
    };
    // clang-format off
    static const std::vector<Script> scripts = {
        {"open and close", {[](Driver &d) { d.Open(); d.Close(); }, read_back}, true},
        {"enumerate identifiers, then records",
         {[](Driver &d) {
              // The identifiers are listed before any record is asked for, then both enumerations
              // run again with a mask for one kind, when the records have already been given out
              // once. The one script left out for large calendars.
              d.Open();
              d.Count(kBoth);
              d.Count(KAVO_KINDS_EVENTS);
              d.Count(KAVO_KINDS_TASKS);
              d.Ids(kBoth);
              d.Records(kBoth);
              d.Ids(KAVO_KINDS_TASKS);
              d.Records(KAVO_KINDS_EVENTS);
              d.Close();
          },
          read_back},
         false},
        {"read by identifier without enumerating",
         {[](Driver &d) {
              d.Open();
              // The first record asked for lies in the middle of the file, with nothing enumerated
              // before it. The second read of the same item shows whether a repeated read gives
              // the same record, and the list at the end comes after single items were read out of
              // order.
              d.Read("middle", d.Uid("middle"));
              d.Read("last", d.Uid("last"));
              d.Read("middle again", d.Uid("middle"));
              d.Read("unknown", "no-such-item");
              d.Ids(kBoth);
              d.Close();
          },
          read_back},
         true},
        {"find before any read",
         {[](Driver &d) {
              d.Open();
              d.FindByText("middle");
              d.FindByText("first");
              d.FindOwn("last");
              d.Close();
          },
          read_back},
         true},
        {"modify an item never read",
         {[](Driver &d) {
              d.Open();
              d.Modify("middle", "modified unread");
              d.Read("middle", d.Uid("middle"));
              d.Close();
          },
          read_back},
         true},
        {"delete an item never read",
         {[](Driver &d) {
              d.Open();
              d.Delete("last");
              // The second call names the identifier that the first has just asked to remove, so
              // the answer for an item that is gone is compared as well.
              d.Delete("last");
              d.Ids(kBoth);
              d.Close();
          },
          read_back},
         true},
        {"add",
         {[](Driver &d) {
              d.Open();
              d.Add(KAVO_ITEM_EVENT, "added event");
              d.Add(KAVO_ITEM_TASK, "added task");
              d.Count(kBoth);
              d.Close();
          },
          read_back},
         true},
        {"synchronise twice, then again in new processes",
         {[](Driver &d) {
              d.Open();
              d.Sync();
              // Made while change tracking is closed, so the table gets no anchor for it. The
              // synchronisation that follows starts from the anchor the first one saved, and that
              // is where the change can show up among the entries.
              d.Modify("first", "modified between synchronisations");
              d.Sync();
              d.Close();
          },
          [](Driver &d) {
              d.Open();
              // A new process has nothing but the files: the anchor comes from the state folder
              // and the rest from the calendar and tracking folders.
              d.Sync();
              d.Close();
          },
          [](Driver &d) {
              d.Open();
              d.BeginSync();
              // These three changes happen between CL_Open and CL_Close, so each is given an
              // anchor to fill. The Sync after EndSync then starts from the anchor taken after
              // them.
              d.ModifyWithOwn("middle");
              d.Delete("last");
              d.Add(KAVO_ITEM_EVENT, "added while tracking changes");
              d.EndSync();
              d.Sync();
              d.Close();
          },
          read_back},
         true},
        {"search and read in a zone with daylight saving time",
         {[](Driver &d) {
              d.Open();
              // The start goes into the search as the file has it, while records hold times in the
              // host's zone, so the search depends on the conversion. The zone is set for each
              // part, so the reading back runs in it too.
              d.FindByText("middle");
              d.FindOwn("first");
              d.FindOwn("last");
              d.Modify("middle", "modified in Berlin");
              d.Close();
          },
          read_back},
         true,
         "Europe/Berlin"},
        {"a host's whole session",
         {[](Driver &d) {
              d.Open();
              d.BeginSync();
              d.Ids(kBoth);
              d.Read("middle", d.Uid("middle"));
              d.FindOwn("middle");
              d.Modify("middle", "modified in the session");
              d.Delete("last");
              d.Add(KAVO_ITEM_TASK, "added in the session");
              d.EndSync();
              d.Sync();
              d.Close();
          },
          read_back},
         true},
    };
    // clang-format on
    return scripts;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        // Empty lines are kept, and a line feed at the very end adds no line after it: "a\n\nb"
        // gives "a", "" and "b", while "a\n" gives just "a".
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// What the recording says of a process that did not end well.
constexpr const char kEndedEarly[] = " ended with status ";

struct Input {
    std::string name, bytes;
    // Leaves out the scripts whose for_large is false, to keep the time for big calendars down.
    bool large = false;
};

// Runs every script on the input with one reading, in the places given
// (the same for both readings: trace lines name them); gives the recording.
std::string Recording(const Input &input, wincal_OpenReading reading, const std::vector<ItemFacts> &items,
                      const Places &places) {
    // Holds the file the child writes to. It lies outside the recorded folders, so its name, which
    // differs between the two runs, does not get into the comparison.
    const kavo::test::TempDir scratch;
    std::string recording;
    for (const Script &script : Scripts()) {
        if (input.large && !script.for_large) continue;
        std::error_code ignored;
        fs::remove_all(places.env.folder(), ignored);
        for (const std::string &place : {places.tracking, places.work, places.state}) {
            // Each script starts from empty folders. That includes the state folder, so its first
            // synchronisation has no anchor from the script before.
            fs::remove_all(place, ignored);
            fs::create_directories(place, ignored);
        }
        // Once for each script and after the folders are cleared. Putting it back for each part
        // would undo what the earlier parts wrote.
        places.env.PutCalendar(input.bytes);
        recording += std::string("script '") + script.name + "'\n";
        const std::string out_path = scratch.File("recording");
        for (size_t part = 0; part < script.parts.size(); ++part) {
            // The working folder, clock, time zone and kind of reading are set in the child and
            // end with it, so the test process and the following parts are not affected.
            const int status = kavo::test::RunInChild([&] {
                FILE *out = std::fopen(out_path.c_str(), "w");
                // Files the plug-in writes under a relative name land in the working folder and
                // are recorded from there. If the set-up fails, the non-zero return turns into a
                // line in the recording that fails the test.
                if (!out || chdir(places.work.c_str()) != 0) return 2;
                kavo::platform::Clock_SetSource(&StandingClock);
                // Each part starts its series at a different point, 16777216 for the first and
                // 33554432 for the second, so a later part does not begin again with the UUIDs an
                // earlier one stored in the files. The number depends on the part alone and is the
                // same for both readings.
                kavo::test::StartUuidSeries((part + 1) << 24);
                TRACE_Level = 9;
                setenv("TZ", script.zone, 1);
                // Makes the C library take over the changed TZ now; localtime_r, for one, is not
                // required to look at the variable again.
                tzset();
                // The one setting made here that differs between the two runs.
                wincal_SetOpenReading(reading);
                Driver driver(places, items, static_cast<int>(part + 1), out);
                script.parts[part](driver);
                std::fclose(out);
                return 0;
            });
            // Read before the status is looked at, so the steps a process finished before it died
            // are kept. The file is then removed, or a next part that could not open it would add
            // the same lines again.
            recording += kavo::test::ReadFile(out_path);
            fs::remove(out_path, ignored);
            if (status != 0) {
                recording += "script '" + std::string(script.name) + "' part " + std::to_string(part + 1) +
                             kEndedEarly + std::to_string(status) + "\n";
                // The later parts build on what this one should have left, so their recordings
                // would say nothing.
                break;
            }
        }
    }
    return recording;
}

// The name with every character but letters and digits made '_'.
std::string LettersAndDigits(const std::string &name) {
    std::string out;
    // The result serves as a file name and as a test name, for which GoogleTest accepts letters,
    // digits and underscores. "an item left open" becomes "an_item_left_open". Names that differ
    // only in punctuation become the same, so inputs have to differ in more than that.
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// Where the recordings of a failed comparison are kept for a closer look.
std::string KeptRecording(const std::string &input, const char *reading, const std::vector<std::string> &lines) {
    const std::string name = LettersAndDigits(input);
    const std::string folder = std::string(KAVO_BINARY_DIR) + "/Testing/lazy-reading-differential";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string path = folder + "/" + name + "." + reading;
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    // A recording that cannot be written does not hide the failure being reported; the message
    // then says so in place of the path.
    return kavo::test::WriteFile(path, text) ? path : "(not kept)";
}

// Fails with the first line where the lazy reading's recording differs.
void ExpectSameRecordings(const Input &input) {
    // Taken from the input once, so both runs use the same identifiers even if the two readings
    // were to disagree about the items.
    const std::vector<ItemFacts> items = ItemsOfText(input.bytes);
    const kavo::test::CalendarEnv env;
    // These have to live until both recordings are made, as the places hold just their paths. Both
    // runs use the same folders, one after the other, and Recording empties them before each
    // script.
    const kavo::test::TempDir tracking, work, state;
    const Places places{env, tracking.path(), work.path(), state.path()};
    const std::vector<std::string> whole = Lines(Recording(input, wincal_OpenReading::kWhole, items, places));
    const std::vector<std::string> lazy = Lines(Recording(input, wincal_OpenReading::kLazy, items, places));
    ASSERT_GT(whole.size(), 3u) << input.name << ": nothing recorded";
    // Looked for separately because a process that dies in the same way with both readings leaves
    // equal recordings, which the comparison below would let pass. The failure is not fatal, so
    // the first difference is still reported.
    for (const auto *recording : {&whole, &lazy})
        for (const std::string &line : *recording)
            if (line.find(kEndedEarly) != std::string::npos)
                ADD_FAILURE() << input.name << ", " << (recording == &whole ? "whole" : "lazy") << " reading: " << line;
    const auto [at_whole, at_lazy] = std::mismatch(whole.begin(), whole.end(), lazy.begin(), lazy.end());
    if (at_whole == whole.end() && at_lazy == lazy.end()) return;
    const size_t line = static_cast<size_t>(at_whole - whole.begin());
    std::string script;
    // Up to the difference the two recordings are equal, so looking through one is enough. The
    // last heading before it names the script the line belongs to.
    for (size_t i = 0; i < line; ++i)
        if (whole[i].rfind("script '", 0) == 0) script = whole[i];
    ADD_FAILURE() << input.name << ", " << script << ", recording line " << line + 1
                  << ":\n  whole reading: " << (at_whole == whole.end() ? "(the recording ends)" : *at_whole)
                  << "\n  lazy reading:  " << (at_lazy == lazy.end() ? "(the recording ends)" : *at_lazy)
                  << "\nthe recordings (" << whole.size() << " and " << lazy.size() << " lines):\n  "
                  << KeptRecording(input.name, "whole", whole) << "\n  " << KeptRecording(input.name, "lazy", lazy);
}

// Small calendars around the items' boundaries.
const std::vector<Input> &BoundaryCalendars() {
    using kavo::test::Crlf;
    // Ends in a bare LF like the texts it is put into; Crlf then converts the joined text as a
    // whole.
    static const std::string stamp = "X-BT-COMP-HASH:AAAAAAAAAAAAAAAAAAAAAAAAAAA\n";
    // clang-format off
    static const std::vector<Input> calendars = {
        {"alarms and properties after them",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n"
              "BEGIN:VEVENT\nUID:a-1\nSUMMARY:one\nDTSTART:20260105T100000Z\nDTEND:20260105T110000Z\n"
              "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:soon\nEND:VALARM\n"
              "LOCATION:after the alarm\nBEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\nEND:VALARM\n"
              "CATEGORIES:late\nEND:VEVENT\n"
              "BEGIN:VTODO\nUID:a-2\nSUMMARY:two\nDUE:20260106T100000Z\n"
              "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT1H\nEND:VALARM\nPRIORITY:1\nEND:VTODO\n"
              "BEGIN:VEVENT\nUID:a-3\nSUMMARY:three\nDTSTART;VALUE=DATE:20260107\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"folded lines",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:f-\r\n 1\r\nSUMMARY:a summary folded\r\n  in the "
         "middle\r\n\tand with a tab\r\nDTSTART:20260105T\r\n 100000Z\r\nDESCRIPTION:" +
             std::string(70, 'x') + "\r\n " + std::string(70, 'y') + "\r\n " + std::string(20, 'z') +
             "\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:f-2\r\nSUMMARY:s\xC3\xA9\r\n cond\r\nDTSTART:20260106T100000Z\r\n"
             "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:f-3\r\nSUMMARY:third\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"stamp lines not last",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:s-1\n" + stamp +
              "SUMMARY:stamp first\nDTSTART:20260105T100000Z\nEND:VEVENT\n"
              "BEGIN:VEVENT\nUID:s-2\nSUMMARY:stamp between\n" + stamp + "DTSTART:20260106T100000Z\n"
              "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n"
              "BEGIN:VTODO\nUID:s-3\nSUMMARY:two stamps\n" + stamp + "PRIORITY:2\n" + stamp +
              "END:VTODO\nEND:VCALENDAR\n")},
        {"two items with one UID",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:same\nSUMMARY:first of two\n"
              "DTSTART:20260105T100000Z\nEND:VEVENT\nBEGIN:VEVENT\nUID:other\nSUMMARY:between\n"
              "DTSTART:20260105T120000Z\nEND:VEVENT\nBEGIN:VEVENT\nUID:same\nSUMMARY:second of two\n"
              "DTSTART:20260106T100000Z\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"an item without UID and one with an empty UID",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:u-1\nSUMMARY:with\nEND:VEVENT\n"
              "BEGIN:VEVENT\nSUMMARY:without\nDTSTART:20260105T100000Z\nEND:VEVENT\n"
              "BEGIN:VTODO\nUID:\nSUMMARY:empty\nEND:VTODO\nBEGIN:VEVENT\nUID:u-4\nSUMMARY:last\nEND:VEVENT\n"
              "END:VCALENDAR\n")},
        {"time zones between items",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:z-1\nSUMMARY:in Berlin\n"
              "DTSTART;TZID=Europe/Berlin:20260105T100000\nEND:VEVENT\n"
              "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
              "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\n"
              "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
              "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
              "BEGIN:VEVENT\nUID:z-2\nSUMMARY:in Tokyo\nDTSTART;TZID=Asia/Tokyo:20260106T090000\nEND:VEVENT\n"
              "BEGIN:VTIMEZONE\nTZID:Asia/Tokyo\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0900\n"
              "TZOFFSETTO:+0900\nEND:STANDARD\nEND:VTIMEZONE\n"
              "BEGIN:VTODO\nUID:z-3\nSUMMARY:due in Tokyo\nDUE;TZID=Asia/Tokyo:20260107T090000\nEND:VTODO\n"
              "END:VCALENDAR\n")},
        {"CR alone",
         "BEGIN:VCALENDAR\rVERSION:2.0\rBEGIN:VEVENT\rUID:c-1\rSUMMARY:one\rDTSTART:20260105T100000Z\rEND:VEVENT\r"
         "BEGIN:VEVENT\rUID:c-2\rSUMMARY:two, folded\r  here\rEND:VEVENT\rBEGIN:VTODO\rUID:c-3\rSUMMARY:three\r"
         "END:VTODO\rEND:VCALENDAR\r"},
        {"byte order mark",
         "\xEF\xBB\xBF" + Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:b-1\nSUMMARY:one\nEND:VEVENT\n"
                               "BEGIN:VEVENT\nUID:b-2\nSUMMARY:two\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"no END:VCALENDAR",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e-1\nSUMMARY:one\nEND:VEVENT\n"
              "BEGIN:VTODO\nUID:e-2\nSUMMARY:two\nEND:VTODO\n")},
        {"an item left open", Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:o-1\nSUMMARY:one\nEND:VEVENT\n"
                                   "BEGIN:VEVENT\nUID:o-2\nSUMMARY:open\nEND:VCALENDAR\n")},
        {"lone items without a calendar",
         Crlf("BEGIN:VEVENT\nUID:l-1\nSUMMARY:one\nEND:VEVENT\nBEGIN:VTODO\nUID:l-2\nSUMMARY:two\nEND:VTODO\n")},
        {"LF line ends, no final line end",
         "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:n-1\nSUMMARY:one\nEND:VEVENT\nBEGIN:VEVENT\nUID:n-2\n"
         "SUMMARY:two\nEND:VEVENT\nEND:VCALENDAR"},
        {"an error outside the items that an item's VALUE= line clears",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nDTSTAMP:not a time\nBEGIN:VEVENT\nUID:v-1\nSUMMARY:all day\n"
              "DTSTART;VALUE=DATE:20260105\nEND:VEVENT\nBEGIN:VEVENT\nUID:v-2\nSUMMARY:timed\n"
              "DTSTART:20260106T100000Z\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"an error outside the items that nothing clears",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nDTSTAMP:not a time\nBEGIN:VEVENT\nUID:w-1\nSUMMARY:timed\n"
              "DTSTART:20260106T100000Z\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"identifiers with escapes",
         Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:x\\,1\\;2\nSUMMARY:escaped\nEND:VEVENT\n"
              "BEGIN:VEVENT\nUID:  blank first\nSUMMARY:blanks\nEND:VEVENT\nEND:VCALENDAR\n")},
        {"an empty file", ""},
        {"not a calendar", "this is no calendar\r\n"},
    };
    // clang-format on
    return calendars;
}

class LazyReadingDifferential : public ::testing::TestWithParam<std::string> {};

TEST_P(LazyReadingDifferential, Sample) {
    const std::string &name = GetParam();
    const std::string bytes = kavo::test::SampleBytes(name);
    // A sample that cannot be read would otherwise be compared as an empty calendar, and the test
    // would pass without having tested it.
    ASSERT_FALSE(bytes.empty()) << name;
    // Above 100000 bytes a sample counts as large and skips the scripts not meant for that size.
    ExpectSameRecordings({name, bytes, bytes.size() > 100000});
}

// Every sample file: the iCalendar ones and the vCalendar ones, which a
// user may have put in the calendar's place.
std::vector<std::string> EverySample() {
    std::vector<std::string> names = kavo::test::CalendarSamples();
    // The folder is part of the name, which SampleBytes is given unchanged and which also appears
    // in the failure messages.
    for (const std::string &name : kavo::test::SampleNames("vcs")) names.push_back("vcs/" + name);
    return names;
}

// One test for each sample, so a failure names its file and a single one can be run by itself.
INSTANTIATE_TEST_SUITE_P(Samples, LazyReadingDifferential, ::testing::ValuesIn(EverySample()),
                         kavo::test::SampleTestName);

TEST(LazyReadingDifferentialGenerated, GeneratedCalendars) {
    // Number of items and seed. Both go into the input's name, which keeps the recordings of
    // failed shapes in separate files. None is marked as large, so every script runs on them.
    for (const kavo::bench::CalendarShape &shape : std::vector<kavo::bench::CalendarShape>{{12, 1}, {40, 2}, {25, 3}}) {
        ExpectSameRecordings(
            {"generated, " + std::to_string(shape.items) + " items, seed " + std::to_string(shape.seed),
             kavo::bench::GenerateCalendar(shape)});
    }
}

TEST(LazyReadingDifferentialGenerated, LargeGeneratedCalendar) {
    const kavo::bench::CalendarShape shape{1500, 4};
    // Marked as large by hand, as the size in bytes is looked at just for the samples.
    ExpectSameRecordings({"generated, 1500 items", kavo::bench::GenerateCalendar(shape), true});
}

// The parameter is an index into BoundaryCalendars(), not the calendar itself, which keeps whole
// calendar texts out of GoogleTest's output of the parameter.
class LazyReadingDifferentialBoundaries : public ::testing::TestWithParam<size_t> {};

TEST_P(LazyReadingDifferentialBoundaries, SmallCalendar) { ExpectSameRecordings(BoundaryCalendars()[GetParam()]); }

// The range follows the size of the list, so a calendar added there gets its test without a change
// here.
INSTANTIATE_TEST_SUITE_P(Boundaries, LazyReadingDifferentialBoundaries,
                         ::testing::Range(size_t{0}, BoundaryCalendars().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Test names within a suite have to be unique, so the names in the
                             // list must still differ once their blanks and punctuation have
                             // become underscores.
                             return LettersAndDigits(BoundaryCalendars()[info.param].name);
                         });

}  // namespace
