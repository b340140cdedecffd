/*
 * Carries out the commands of kavo-host: each Run function drives the plug-in through its table of
 * store functions, prints through io and returns an exit status. Input files are read before the
 * store is opened, so a bad file leaves the calendar alone. Adding, modifying and deleting share
 * WithSessions, which puts change tracking inside the store session and commits only after the
 * change succeeded. RunSync opens the same two sessions itself, collects the log entries since a
 * starting anchor into a report, and remembers the new anchor once both are closed.
 */
#include "host/kavo-host/commands.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "common/prop.h"
#include "host/kavo-host/anchor_memory.h"
#include "host/kavo-host/failure_hints.h"
#include "host/kavo-host/input_files.h"
#include "host/kavo-host/json_output.h"
#include "host/kavo-host/presence.h"
#include "host/kavo-host/registry_file.h"
#include "host/kavo-host/sync_report.h"
#include "host/kavo-host/text_util.h"
#include "host/kavo-host/tracking_folder.h"
#include "host/plugin/result_names.h"
#include "host/vcal/reader.h"
#include "host/vcal/value_text.h"
#include "host/vcal/writer.h"

namespace kavohost {
namespace {

constexpr uint32_t kStore = KAVO_STORE_CALENDAR;

int Failed(Io io, const std::string &what, uint32_t rc) {
    io.err << "kavo-host: " << what << " failed: " << ResultName(rc) << " (" << WhatToDo(rc) << ")\n";
    return kExitFailed;
}

// The calendar store from winCal_Open to winCal_Close. Commit() closes it,
// which writes the calendar; a session left without Commit() (a failure on
// the way) is closed nowhere, so nothing half-done reaches the file.
class StoreSession {
public:
    StoreSession(const tKAVO_StoreInterface &t) : t_(t) {}
    uint32_t Open() {
        uint32_t rc = t_.Open(kStore);
        open_ = rc == KAVO_OK;
        return rc;
    }
    uint32_t Commit() {
        open_ = false;
        return t_.Close(kStore);
    }

private:
    const tKAVO_StoreInterface &t_;
    bool open_ = false;
};

// Change tracking in a directory, from winCal_CL_Open to winCal_CL_Close.
class TrackingSession {
public:
    TrackingSession(const tKAVO_StoreInterface &t) : t_(t) {}
    // Creates the folder when it is missing. kExitOk, or the exit status
    // after a message naming the folder and what is wrong with it.
    int Open(const std::string &dir, uint8_t mask, Io io) {
        // Converted before anything is made on disk: CL_Open takes the name as UTF-16, and a name
        // that cannot be converted must not leave a new folder behind.
        auto wide = Utf16FromUtf8(dir);
        if (!wide) {
            io.err << "kavo-host: the tracking folder's name is not UTF-8 text: " << dir
                   << " (give a folder whose name is UTF-8)\n";
            return kExitUsage;
        }
        bool created = false;
        std::string why;
        if (!MakeTrackingFolder(dir, created, why)) {
            io.err << "kavo-host: cannot make or use the tracking folder " << dir << ": " << why
                   << " (give a folder that you can create or write to)\n";
            return kExitFailed;
        }
        if (created) io.err << "kavo-host: created the tracking folder " << dir << " (mode 0700)\n";
        uint32_t rc = t_.CL_Open(kStore, mask, wide->c_str());
        if (rc == KAVO_OK) return kExitOk;
        // Looked up only after the failure, to explain it: a problem found in the folder itself
        // says more than the result code, whose general advice is printed when the folder shows
        // nothing wrong.
        std::string problem = TrackingFolderProblem(dir);
        io.err << "kavo-host: winCal_CL_Open failed: " << ResultName(rc)
               << ": the plug-in cannot open its files in the tracking folder " << dir;
        if (problem.empty())
            io.err << " (" << WhatToDo(rc) << ")\n";
        else
            io.err << ": " << problem << " (give a folder that you can write to)\n";
        return kExitFailed;
    }
    uint32_t Close() { return t_.CL_Close(kStore); }

private:
    const tKAVO_StoreInterface &t_;
};

// Reads a .vcs file into records; a message naming the line otherwise.
// Unless strict, unreadable lines are repaired or skipped, each reported.
bool ReadRecords(const std::string &file, bool strict, std::vector<vcal::ObjectPtr> &records, Io io) {
    const std::string name = InputName(file);
    std::string error;
    auto text = ReadInput(file, error);
    if (!text) {
        io.err << "kavo-host: " << error << "\n";
        return false;
    }
    vcal::ReadError read_error;
    std::vector<vcal::ReadError> notes;
    // A strict failure is followed by a second, lenient reading of the same text, made only to
    // learn which advice fits: drop --strict, or correct the file. Its records are cleared again,
    // so this failure hands none to the caller.
    if (!vcal::ReadVCalendar(*text, records, read_error, notes, strict)) {
        vcal::ReadError lenient_error;
        bool lenient = strict && vcal::ReadVCalendar(*text, records, lenient_error, &notes);
        records.clear();
        io.err << "kavo-host: " << name << ": " << read_error.Describe()
               << (lenient ? " (without --strict the lines that cannot be read are repaired or skipped)\n"
                           : " (correct the file and try again)\n");
        return false;
    }
    for (const vcal::ReadError &note : notes) io.err << name << ": " << note.Describe() << "\n";
    // A file that parses but holds no item counts as a failure, so callers can rely on at least
    // one record after true. Earlier notes change the wording, since items may have been there and
    // been skipped.
    if (records.empty()) {
        io.err << "kavo-host: " << name << ": no VEVENT or VTODO in the file"
               << (notes.empty() ? "" : " that could be read") << " (give a vCalendar 1.0 file with events or tasks)\n";
        return false;
    }
    return true;
}

// The title as a reader sees it, on one line.
std::string SummaryOf(const tKAVO_Object &rec) { return vcal::OnOneLine(PROP_GetValueUtf8(rec.fields[8], 0)); }

// Runs change operations with or without change tracking; body gets the
// anchor (null without tracking) and returns 0 or a result code.
template <typename Body>
int WithSessions(const tKAVO_StoreInterface &t, const std::string &sync_dir, Io io, Body body) {
    // The order is fixed: store opened, tracking opened, body, tracking closed, store committed.
    // Any failure returns at once, and as neither session closes itself, a failing body or
    // CL_Close leaves winCal_Close uncalled and the calendar unwritten. The value that body
    // returns is used as the exit status, so it must be one of the kExit values, and kExitOk lets
    // the closing steps run.
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    TrackingSession tracking(t);
    tKAVO_Anchor anchor{};
    if (!sync_dir.empty()) {
        if (int status = tracking.Open(sync_dir, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, io); status != kExitOk)
            return status;
        uint32_t rc = t.CL_GetCurrentAnchor(kStore, &anchor);
        if (rc != KAVO_OK) return Failed(io, "winCal_CL_GetCurrentAnchor", rc);
        io.out << "anchor before: " << AnchorText(anchor) << "\n";
    }
    if (int status = body(sync_dir.empty() ? nullptr : &anchor); status != kExitOk) return status;
    if (!sync_dir.empty())
        if (uint32_t rc = tracking.Close(); rc != KAVO_OK) return Failed(io, "winCal_CL_Close", rc);
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) {
        Failed(io, "winCal_Close", rc);
        io.err << "kavo-host: the change was not saved to the calendar file\n";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

// Takes the base from LOCALAPPDATA, then XDG_DATA_HOME, then HOME; either of the first two counts
// as missing when set to nothing. With only HOME=/home/user1 and the user user1 the result is
// /home/user1/.local/share/Microsoft/Windows Calendar/Calendars/user1's Calendar.ics.
std::string CalendarPath() {
    std::string base;
    if (const char *local = std::getenv("LOCALAPPDATA"); local && *local) {
        base = local;
    } else if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    for (char &c : base)
        if (c == '\\') c = '/';
    // The name belongs to the effective user id, not to a USER variable; without a password entry
    // it is empty and the file name begins with the apostrophe.
    const passwd *pw = getpwuid(geteuid());
    std::string user = pw && pw->pw_name ? pw->pw_name : "";
    return base + "/Microsoft/Windows Calendar/Calendars/" + user + "'s Calendar.ics";
}

// The text form first prints what is known without the store, so those lines appear even when
// winCal_Open fails. The JSON form prints one object at the end, so a failure on the way leaves no
// half-written object on io.out.
int RunInfo(const tKAVO_StoreInterface &t, bool json, Io io) {
    const bool supported = t.IsSupported(kStore), present = t.IsPresent();
    const std::string present_reason = PresenceReason(present);
    const RegistryFile registry = TheRegistryFile();
    const std::string registry_problem = registry.path.empty() ? "" : RegistryFileProblem(registry.path);
    if (!json) {
        io.out << "supported: " << (supported ? "yes" : "no") << "\n";
        io.out << "present: " << (present ? "yes" : "no") << " (" << present_reason << ")\n";
        io.out << "calendar file: " << CalendarPath() << "\n";
        io.out << "registry file: " << (registry.path.empty() ? "none" : registry.path)
               << (registry_problem.empty() ? "" : " (" + registry_problem + ": the defaults apply)") << "\n";
    }
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    uint32_t events = 0, tasks = 0;
    if (uint32_t rc = t.GetObjectCount(kStore, KAVO_KINDS_EVENTS, &events); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectCount", rc);
    if (uint32_t rc = t.GetObjectCount(kStore, KAVO_KINDS_TASKS, &tasks); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectCount", rc);
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    if (!json) {
        io.out << "events: " << events << "\ntasks: " << tasks << "\n";
        return kExitOk;
    }
    auto or_null = [](const std::string &text) { return text.empty() ? Json(nullptr) : Json(text); };
    WriteJson(io.out, {{"supported", supported},
                       {"present", present},
                       {"present_reason", present_reason},
                       {"calendar_file", CalendarPath()},
                       {"registry_file", or_null(registry.path)},
                       {"registry_file_problem", or_null(registry_problem)},
                       {"events", events},
                       {"tasks", tasks}});
    return kExitOk;
}

// Gathers the whole list before printing: KAVO_ERR_NO_MORE_OBJECTS is the normal end, any other
// failure drops the records read so far, and output starts only after the store is closed without
// error. When the first call already gives that normal end, the list is empty, with count 0 in
// JSON, and the status is still kExitOk.
int RunList(const tKAVO_StoreInterface &t, uint8_t mask, bool json, Io io) {
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    std::vector<vcal::ObjectPtr> records;
    for (bool first = true;; first = false) {
        vcal::ObjectPtr rec(vcal::NewObject());
        if (!rec) {
            io.err << "kavo-host: out of memory\n";
            return kExitFailed;
        }
        uint32_t rc = first ? t.GetFirstObject(kStore, mask, rec.get()) : t.GetNextObject(kStore, mask, rec.get());
        if (rc == KAVO_ERR_NO_MORE_OBJECTS) break;
        if (rc != KAVO_OK) return Failed(io, first ? "winCal_GetFirstObject" : "winCal_GetNextObject", rc);
        records.push_back(std::move(rec));
    }
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    if (json) {
        Json items = Json::array();
        for (const auto &r : records) items.push_back(ItemJson(*r));
        WriteJson(io.out, {{"items", items}, {"count", items.size()}});
    } else {
        // Borrowed pointers: records keeps ownership and must stay alive and unchanged until the
        // writer returns.
        std::vector<const tKAVO_Object *> views;
        for (const auto &r : records) views.push_back(r.get());
        io.out << WithoutCarriageReturns(vcal::WriteVCalendar(views));
    }
    return kExitOk;
}

int RunGet(const tKAVO_StoreInterface &t, const std::string &id, bool json, Io io) {
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    vcal::ObjectPtr rec(vcal::NewObject());
    if (!rec) return Failed(io, "allocating a record", KAVO_ERR_FAILED);
    if (uint32_t rc = t.GetObjectById(kStore, id.c_str(), rec.get()); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectById " + id, rc);
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    if (json)
        WriteJson(io.out, ItemJson(*rec));
    else
        io.out << WithoutCarriageReturns(vcal::WriteVCalendar({rec.get()}));
    return kExitOk;
}

int RunFind(const tKAVO_StoreInterface &t, const std::string &file, bool strict, Io io) {
    std::vector<vcal::ObjectPtr> records;
    if (!ReadRecords(file, strict, records, io)) return kExitUsage;
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    // One record that is not found turns the status to kExitFailed but does not stop the loop, so
    // each record gets its line, numbered from 1. A failing Commit takes precedence over this
    // status.
    int status = kExitOk;
    for (size_t i = 0; i < records.size(); ++i) {
        char id[KAVO_OBJECT_ID_SIZE] = {};
        uint32_t rc = t.FindObject(kStore, records[i].get(), id);
        io.out << "record " << i + 1 << " (" << SummaryOf(*records[i]) << "): ";
        if (rc == KAVO_OK) {
            io.out << id << "\n";
        } else {
            io.out << ResultName(rc) << "\n";
            status = kExitFailed;
        }
    }
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    return status;
}

int RunAdd(const tKAVO_StoreInterface &t, const std::vector<std::string> &files, const std::string &sync_dir,
           bool strict, bool force, Io io, std::string *added_id) {
    // All files are read into one list first, so an unreadable second file means that nothing of
    // the first is added either.
    std::vector<vcal::ObjectPtr> records;
    for (const std::string &file : files) {
        std::vector<vcal::ObjectPtr> of_file;
        if (!ReadRecords(file, strict, of_file, io)) return kExitUsage;
        for (auto &rec : of_file) records.push_back(std::move(rec));
    }
    // A record that matches an item added by this same command is added too:
    // such records are distinct items of the input (a phone writes several
    // items without summary at one start). Items already in the calendar
    // come first, so the search finds one of them before any added now.
    std::set<std::string> added_now;
    return WithSessions(t, sync_dir, io, [&](tKAVO_Anchor *anchor) {
        for (const auto &rec : records) {
            if (!force) {
                // With two equal records and no match in the calendar, the first finds nothing and
                // is added; the second finds that new identifier, which is in added_now, and is
                // added too. Had the calendar held a match, both would find it, and both would be
                // skipped without an error status.
                char existing[KAVO_OBJECT_ID_SIZE] = {};
                uint32_t found = t.FindObject(kStore, rec.get(), existing);
                if (found == KAVO_OK && !added_now.count(existing)) {
                    io.out << "exists " << existing << " (" << SummaryOf(*rec)
                           << "): an item with the same start and summary; not added (--force adds it)\n";
                    continue;
                }
                if (found != KAVO_OK && found != KAVO_ERR_OBJECT_NOT_FOUND)
                    return Failed(io, "winCal_FindObject", found);
            }
            char id[KAVO_OBJECT_ID_SIZE] = {};
            if (uint32_t rc = t.AddObject(kStore, rec.get(), id, anchor); rc != KAVO_OK)
                return Failed(io, "winCal_AddObject", rc);
            added_now.insert(id);
            io.out << "added " << id << " (" << SummaryOf(*rec) << ")\n";
            if (anchor) io.out << "anchor: " << AnchorText(*anchor) << "\n";
            // After several additions the caller is left with the identifier of the last; when
            // every record was skipped, *added_id keeps its old value.
            if (added_id) *added_id = id;
        }
        return kExitOk;
    });
}

int RunModify(const tKAVO_StoreInterface &t, const std::string &id, const std::string &file,
              const std::string &sync_dir, bool strict, Io io) {
    std::vector<vcal::ObjectPtr> records;
    if (!ReadRecords(file, strict, records, io)) return kExitUsage;
    // One identifier can take only one record, so a file with two items is refused instead of
    // using the first; ReadRecords has already refused a file with none.
    if (records.size() != 1) {
        io.err << "kavo-host: " << file << ": modify needs exactly one VEVENT or VTODO, the file has " << records.size()
               << " (put the one item to write in a file of its own)\n";
        return kExitUsage;
    }
    return WithSessions(t, sync_dir, io, [&](tKAVO_Anchor *anchor) {
        if (uint32_t rc = t.ModifyObject(kStore, id.c_str(), records[0].get(), anchor); rc != KAVO_OK)
            return Failed(io, "winCal_ModifyObject " + id, rc);
        io.out << "modified " << id << "\n";
        if (anchor) io.out << "anchor: " << AnchorText(*anchor) << "\n";
        return kExitOk;
    });
}

int RunDelete(const tKAVO_StoreInterface &t, const std::string &id, const std::string &sync_dir, Io io) {
    return WithSessions(t, sync_dir, io, [&](tKAVO_Anchor *anchor) {
        // A failure here returns from body, so WithSessions never reaches the winCal_Close that
        // writes the calendar.
        if (uint32_t rc = t.DeleteObject(kStore, id.c_str(), anchor); rc != KAVO_OK)
            return Failed(io, "winCal_DeleteObject " + id, rc);
        io.out << "deleted " << id << "\n";
        if (anchor) io.out << "anchor: " << AnchorText(*anchor) << "\n";
        return kExitOk;
    });
}

namespace {

// Why the anchor that the round starts from cannot tell what changed; empty
// when it can. An anchor by number beyond the log's last entry means the
// log was begun anew (or the anchor was made up); a remembered anchor of
// other tracking files says nothing of these.
std::string StartProblem(const SyncReport &report, const std::string &remembered_database_id) {
    // Checked before the numbers, since entry numbers of two databases cannot be compared. Only a
    // remembered anchor carries a database identifier; one given by the caller is taken as meant
    // for this folder.
    if (report.anchor_from == "remembered" && remembered_database_id != report.database_id)
        return "the remembered anchor belongs to the tracking files of database " + remembered_database_id +
               ", these are of database " + report.database_id;
    // An anchor with number 0 and a time stamp goes by time and is not checked here. Number 0
    // without a stamp counts as a number but cannot exceed the last entry, so it passes. With a
    // last entry of 9, anchor 9 passes and anchor 12 is a problem.
    bool by_number = report.after.number != 0 || report.after.timestamp[0] == '\0';
    if (by_number && report.after.number > report.current.number)
        return "the anchor " + std::to_string(report.after.number) +
               " lies beyond the change log, whose last entry is " + std::to_string(report.current.number);
    return "";
}

}  // namespace

int RunSync(const tKAVO_StoreInterface &t, const std::string &dir, const SyncStart &start, uint8_t mask, bool json,
            Io io) {
    SyncReport report;
    report.after = start.anchor;
    report.anchor_from = start.from.empty() ? "none" : start.from;
    std::string remembered_database_id;
    // The remembered anchor is used only when the caller named no start. If none has been
    // remembered yet, start.anchor stands and is reported as "none"; a file that cannot be used
    // stops the command before anything is opened, rather than silently starting over.
    if (start.from.empty()) {
        std::string why;
        if (auto remembered = ReadRememberedAnchor(dir, why)) {
            report.after = remembered->anchor;
            report.anchor_from = "remembered";
            remembered_database_id = remembered->database_id;
        } else if (!why.empty()) {
            io.err << "kavo-host: " << why << " (remove it to start again from the whole log, or give --anchor N "
                   << "or --all)\n";
            return kExitUsage;
        }
    }
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    TrackingSession tracking(t);
    if (int status = tracking.Open(dir, mask, io); status != kExitOk) return status;

    uint32_t rc;
    char database_id[KAVO_DATABASE_ID_SIZE] = {};
    if (rc = t.CL_GetDatabaseId(kStore, database_id); rc != KAVO_OK) return Failed(io, "winCal_CL_GetDatabaseId", rc);
    report.database_id = FieldText(database_id, sizeof(database_id));
    if (rc = t.CL_GetCurrentAnchor(kStore, &report.current); rc != KAVO_OK)
        return Failed(io, "winCal_CL_GetCurrentAnchor", rc);

    report.full_sync_reason = StartProblem(report, remembered_database_id);
    // With a known problem the loop does not run at all: the report then has a reason and no
    // changes.
    const bool read_log = report.full_sync_reason.empty();
    for (bool first = true; read_log; first = false) {
        SyncChange change;
        rc = first ? t.CL_GetFirstEntry(kStore, &report.after, &change.entry)
                   : t.CL_GetNextEntry(kStore, &change.entry);
        if (rc == KAVO_ERR_NO_MORE_ENTRIES) break;
        // Expiry does not end the loop: the reason is noted, the entry is handled like one that
        // came with KAVO_OK, and reading goes on, so the report has both the reason and the
        // entries that are left.
        if (rc == KAVO_ERR_ANCHOR_EXPIRED)
            report.full_sync_reason = "the change log was cut after this anchor, and entries are missing";
        else if (rc != KAVO_OK)
            return Failed(io, first ? "winCal_CL_GetFirstEntry" : "winCal_CL_GetNextEntry", rc);
        // The item is fetched while the store is still open. A failed read does not stop the
        // round; its result code is kept with the change, and record stays empty.
        if (change.entry.kind == 'M') {
            vcal::ObjectPtr rec(vcal::NewObject());
            if (!rec) return Failed(io, "allocating a record", KAVO_ERR_FAILED);
            change.read_result = t.GetObjectById(kStore, change.entry.object_id, rec.get());
            if (change.read_result == KAVO_OK) change.record = std::move(rec);
        }
        report.changes.push_back(std::move(change));
    }
    if (rc = tracking.Close(); rc != KAVO_OK) return Failed(io, "winCal_CL_Close", rc);
    if (rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);

    // Remembered only once the round is committed: a failed round is
    // reported again by the next.
    std::string why;
    // Written also when a full synchronisation is due: with anchor 12 beyond a last entry of 9,
    // the file now holds 9, and the next round starts there instead of meeting the same problem
    // again.
    bool remembered = WriteRememberedAnchor(dir, {report.database_id, report.current}, why);
    if (json)
        WriteJson(io.out, SyncJson(report));
    else
        WriteSyncText(report, io.out);
    // The report has been printed by now, so the changes are not lost; this status comes before
    // kExitFullSync when both apply.
    if (!remembered) {
        io.err << "kavo-host: " << why << "; the next sync reports these changes again (check the tracking folder's "
               << "free space and rights)\n";
        return kExitFailed;
    }
    if (!report.full_sync_reason.empty()) {
        io.err << "kavo-host: a full synchronisation is due: " << report.full_sync_reason
               << " (compare every item, kavo-host list shows them; the next sync reports what comes after the "
               << "current anchor)\n";
        return kExitFullSync;
    }
    return kExitOk;
}

}  // namespace kavohost
