#include "host/kavo-host/commands.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/kavo-host/failure_hints.h"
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

std::string AnchorText(const tKAVO_Anchor &a) {
    std::string ts(a.timestamp, strnlen(a.timestamp, sizeof(a.timestamp)));
    return std::to_string(a.number) + " " + (ts.empty() ? "-" : ts);
}

// Reads a .vcs file into records; a message naming the line otherwise.
// Unless strict, unreadable lines are repaired or skipped, each reported.
bool ReadRecords(const std::string &file, bool strict, std::vector<vcal::ObjectPtr> &records, Io io) {
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        io.err << "kavo-host: " << file << " is a folder (give a .vcs file)\n";
        return false;
    }
    std::string error;
    auto text = ReadWholeFile(file, error);
    if (!text) {
        io.err << "kavo-host: " << error << " (give the path of a readable .vcs file)\n";
        return false;
    }
    vcal::ReadError read_error;
    std::vector<vcal::ReadError> notes;
    if (!vcal::ReadVCalendar(*text, records, read_error, notes, strict)) {
        vcal::ReadError lenient_error;
        bool lenient = strict && vcal::ReadVCalendar(*text, records, lenient_error, &notes);
        records.clear();
        io.err << "kavo-host: " << file << ": " << read_error.Describe()
               << (lenient ? " (without --strict the lines that cannot be read are repaired or skipped)\n"
                           : " (correct the file and try again)\n");
        return false;
    }
    for (const vcal::ReadError &note : notes) io.err << file << ": " << note.Describe() << "\n";
    if (records.empty()) {
        io.err << "kavo-host: " << file << ": no VEVENT or VTODO in the file"
               << (notes.empty() ? "" : " that could be read")
               << " (give a vCalendar 1.0 file with events or tasks)\n";
        return false;
    }
    return true;
}

// The title as a reader sees it, on one line.
std::string SummaryOf(const tKAVO_Object &rec) { return vcal::OnOneLine(vcal::DecodedText(rec.fields[8])); }

// Runs change operations with or without change tracking; body gets the
// anchor (null without tracking) and returns 0 or a result code.
template <typename Body>
int WithSessions(const tKAVO_StoreInterface &t, const std::string &sync_dir, Io io, Body body) {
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
    const passwd *pw = getpwuid(geteuid());
    std::string user = pw && pw->pw_name ? pw->pw_name : "";
    return base + "/Microsoft/Windows Calendar/Calendars/" + user + "'s Calendar.ics";
}

int RunInfo(const tKAVO_StoreInterface &t, Io io) {
    io.out << "supported: " << (t.IsSupported(kStore) ? "yes" : "no") << "\n";
    io.out << "present: " << (t.IsPresent() ? "yes" : "no") << "\n";
    io.out << "calendar file: " << CalendarPath() << "\n";
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    uint32_t events = 0, tasks = 0;
    if (uint32_t rc = t.GetObjectCount(kStore, KAVO_KINDS_EVENTS, &events); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectCount", rc);
    if (uint32_t rc = t.GetObjectCount(kStore, KAVO_KINDS_TASKS, &tasks); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectCount", rc);
    io.out << "events: " << events << "\ntasks: " << tasks << "\n";
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    return kExitOk;
}

int RunList(const tKAVO_StoreInterface &t, uint8_t mask, Io io) {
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
    std::vector<const tKAVO_Object *> views;
    for (const auto &r : records) views.push_back(r.get());
    io.out << WithoutCarriageReturns(vcal::WriteVCalendar(views));
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    return kExitOk;
}

int RunGet(const tKAVO_StoreInterface &t, const std::string &id, Io io) {
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    vcal::ObjectPtr rec(vcal::NewObject());
    if (!rec) return Failed(io, "allocating a record", KAVO_ERR_FAILED);
    if (uint32_t rc = t.GetObjectById(kStore, id.c_str(), rec.get()); rc != KAVO_OK)
        return Failed(io, "winCal_GetObjectById " + id, rc);
    io.out << WithoutCarriageReturns(vcal::WriteVCalendar({rec.get()}));
    if (uint32_t rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    return kExitOk;
}

int RunFind(const tKAVO_StoreInterface &t, const std::string &file, bool strict, Io io) {
    std::vector<vcal::ObjectPtr> records;
    if (!ReadRecords(file, strict, records, io)) return kExitUsage;
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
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

int RunAdd(const tKAVO_StoreInterface &t, const std::string &file, const std::string &sync_dir, bool strict,
           Io io, std::string *added_id) {
    std::vector<vcal::ObjectPtr> records;
    if (!ReadRecords(file, strict, records, io)) return kExitUsage;
    return WithSessions(t, sync_dir, io, [&](tKAVO_Anchor *anchor) {
        for (const auto &rec : records) {
            char id[KAVO_OBJECT_ID_SIZE] = {};
            if (uint32_t rc = t.AddObject(kStore, rec.get(), id, anchor); rc != KAVO_OK)
                return Failed(io, "winCal_AddObject", rc);
            io.out << "added " << id << " (" << SummaryOf(*rec) << ")\n";
            if (anchor) io.out << "anchor: " << AnchorText(*anchor) << "\n";
            if (added_id) *added_id = id;
        }
        return kExitOk;
    });
}

int RunModify(const tKAVO_StoreInterface &t, const std::string &id, const std::string &file,
              const std::string &sync_dir, bool strict, Io io) {
    std::vector<vcal::ObjectPtr> records;
    if (!ReadRecords(file, strict, records, io)) return kExitUsage;
    if (records.size() != 1) {
        io.err << "kavo-host: " << file << ": modify needs exactly one VEVENT or VTODO, the file has "
               << records.size() << " (put the one item to write in a file of its own)\n";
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
        if (uint32_t rc = t.DeleteObject(kStore, id.c_str(), anchor); rc != KAVO_OK)
            return Failed(io, "winCal_DeleteObject " + id, rc);
        io.out << "deleted " << id << "\n";
        if (anchor) io.out << "anchor: " << AnchorText(*anchor) << "\n";
        return kExitOk;
    });
}

int RunSync(const tKAVO_StoreInterface &t, const std::string &dir, const tKAVO_Anchor &after, uint8_t mask,
            Io io, tKAVO_Anchor *current) {
    StoreSession store(t);
    if (uint32_t rc = store.Open(); rc != KAVO_OK) return Failed(io, "winCal_Open", rc);
    TrackingSession tracking(t);
    if (int status = tracking.Open(dir, mask, io); status != kExitOk) return status;

    uint32_t rc;
    char database_id[KAVO_DATABASE_ID_SIZE] = {};
    if (rc = t.CL_GetDatabaseId(kStore, database_id); rc != KAVO_OK)
        return Failed(io, "winCal_CL_GetDatabaseId", rc);
    io.out << "database id: " << std::string(database_id, strnlen(database_id, sizeof(database_id))) << "\n";
    tKAVO_Anchor now{};
    if (rc = t.CL_GetCurrentAnchor(kStore, &now); rc != KAVO_OK)
        return Failed(io, "winCal_CL_GetCurrentAnchor", rc);
    io.out << "current anchor: " << AnchorText(now) << "\n";
    if (current) *current = now;
    io.out << "changes after anchor " << AnchorText(after) << ":\n";

    int count = 0;
    for (bool first = true;; first = false) {
        tKAVO_ClEntry entry{};
        rc = first ? t.CL_GetFirstEntry(kStore, &after, &entry) : t.CL_GetNextEntry(kStore, &entry);
        if (rc == KAVO_ERR_NO_MORE_ENTRIES) break;
        if (rc == KAVO_ERR_ANCHOR_EXPIRED)
            io.out << "(the log was cut after this anchor: entries are missing, a full synchronisation is due)\n";
        else if (rc != KAVO_OK)
            return Failed(io, first ? "winCal_CL_GetFirstEntry" : "winCal_CL_GetNextEntry", rc);
        ++count;
        std::string id(entry.object_id, strnlen(entry.object_id, sizeof(entry.object_id)));
        io.out << entry.kind << " " << entry.number << " "
               << std::string(entry.timestamp, strnlen(entry.timestamp, sizeof(entry.timestamp))) << " " << id
               << "\n";
        if (entry.kind != 'M') continue;
        vcal::ObjectPtr rec(vcal::NewObject());
        if (!rec) return Failed(io, "allocating a record", KAVO_ERR_FAILED);
        uint32_t got = t.GetObjectById(kStore, id.c_str(), rec.get());
        if (got == KAVO_OK)
            io.out << WithoutCarriageReturns(vcal::WriteItem(*rec));
        else
            io.out << "  (not readable now: " << ResultName(got) << ")\n";
    }
    io.out << count << (count == 1 ? " change\n" : " changes\n");
    if (rc = tracking.Close(); rc != KAVO_OK) return Failed(io, "winCal_CL_Close", rc);
    if (rc = store.Commit(); rc != KAVO_OK) return Failed(io, "winCal_Close", rc);
    return kExitOk;
}

}  // namespace kavohost
