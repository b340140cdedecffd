/*
 * Takes one sample calendar through info, list, sync, add, modify and delete by calling the same
 * Run functions as the command line. DemoDir supplies a folder, LOCALAPPDATA is pointed at it, and
 * the embedded texts are written there before the plug-in is asked anything. Each command's status
 * passes through Step, and the first that is not kExitOk ends the demo with that status. The order
 * matters: the first sync leaves an anchor in the tracking folder, and the second reports what
 * came after it.
 */
#include "host/kavo-host/demo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "host/kavo-host/text_util.h"

namespace kavohost {
namespace demo_files {
// extern is needed: a const object at namespace scope would otherwise be private to this file and
// have to be defined in it.
extern const std::string_view sample_calendar;
extern const std::string_view add_event;
extern const std::string_view modify_event;
}  // namespace demo_files

namespace {

namespace fs = std::filesystem;

// Both must be identifiers of items in sample_calendar, or the modify and delete steps have
// nothing to work on.
constexpr const char *kModifiedId = "6a1d3c0e-0001-4c55-9d2a-demo00000001";
constexpr const char *kDeletedId = "6a1d3c0e-0002-4c55-9d2a-demo00000002";

void Heading(Io io, const std::string &title) { io.out << "\n=== " << title << " ===\n"; }

// Writes text with every line feed as CR LF, as Windows Calendar does.
bool WriteFileCrLf(const fs::path &path, std::string_view text, Io io) {
    // Binary mode keeps the bytes as written below. The text must hold bare line feeds: a CR LF
    // already in it would come out as CR CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (char c : text) {
        if (c == '\n') out << '\r';
        out << c;
    }
    // Closing flushes the buffer, so a disk that fills up at the last moment still shows in the
    // stream state tested next.
    out.close();
    if (!out)
        io.err << "kavo-host: cannot write " << path.string() << " (check the free space and the folder's rights)\n";
    return static_cast<bool>(out);
}

// The demo's directory: a new temporary one (removed at the end) or the
// caller's, which must not hold anything yet, so nothing of the user's is
// overwritten.
class DemoDir {
public:
    bool Make(const std::string &keep_dir, Io io) {
        std::error_code ec;
        if (!keep_dir.empty()) {
            path_ = fs::absolute(keep_dir, ec);
            // is_empty looks at the size when the path is a regular file, so a file with content
            // is refused here too.
            if (!ec && fs::exists(path_, ec) && !fs::is_empty(path_, ec)) {
                io.err << "kavo-host: " << keep_dir << " is not empty; the demo needs a new or empty directory\n";
                return false;
            }
            fs::create_directories(path_, ec);
            if (ec)
                io.err << "kavo-host: cannot create " << keep_dir << ": " << ec.message()
                       << " (give --keep a folder that you can create)\n";
            return !ec;
        }
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavo-demo-XXXXXX";
        // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) {
            io.err << "kavo-host: cannot create a temporary directory under " << pattern
                   << " (point TMPDIR at a folder that you can write to)\n";
            return false;
        }
        path_ = pattern;
        // Set only for the folder made here, so the destructor leaves a folder named by the caller
        // alone.
        remove_ = true;
        return true;
    }
    ~DemoDir() {
        // The error_code overload keeps remove_all from throwing out of a destructor; a failed
        // removal is silent.
        std::error_code ec;
        if (remove_) fs::remove_all(path_, ec);
    }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
    bool remove_ = false;
};

int Step(int status, Io io, const char *what) {
    if (status != kExitOk) io.err << "kavo-host: the demo stopped at: " << what << "\n";
    return status;
}

}  // namespace

int RunDemo(const tKAVO_StoreInterface &t, const std::string &keep_dir, Io io) {
    DemoDir dir;
    if (!dir.Make(keep_dir, io)) return kExitUsage;
    const fs::path root = dir.Path();
    // Must come before CalendarPath and every plug-in call, since the calendar's place depends on
    // it. It replaces the user's value for the rest of the process.
    setenv("LOCALAPPDATA", root.c_str(), 1);
    const fs::path calendar = CalendarPath();
    const std::string sync_dir = (root / "sync").string();
    std::error_code ec;
    fs::create_directories(calendar.parent_path(), ec);
    fs::create_directories(sync_dir, ec);
    const fs::path add_file = root / "add-event.vcs";
    const fs::path modify_file = root / "modify-event.vcs";
    if (!WriteFileCrLf(calendar, demo_files::sample_calendar, io) ||
        !WriteFileCrLf(add_file, demo_files::add_event, io) ||
        !WriteFileCrLf(modify_file, demo_files::modify_event, io))
        return kExitFailed;

    Heading(io, "1. Sample calendar installed");
    io.out << "LOCALAPPDATA=" << root.string() << (keep_dir.empty() ? " (removed at the end)" : "") << "\n"
           << "calendar file: " << calendar.string() << "\ntracking directory: " << sync_dir << "\n";

    Heading(io, "2. info");
    if (int s = Step(RunInfo(t, false, io), io, "info")) return s;

    Heading(io, "3. list");
    if (int s = Step(RunList(t, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, false, io), io, "list")) return s;

    Heading(io, "4. First sync: every item is new to the tracking files");
    // An empty SyncStart asks for the remembered anchor; the folder is new, so there is none and
    // the whole log is listed.
    if (int s = Step(RunSync(t, sync_dir, SyncStart{}, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, false, io), io,
                     "first sync"))
        return s;

    Heading(io, "5. add add-event.vcs (legacy rule W1 TH #4, quoted-printable UTF-8 summary)");
    io.out << WithoutCarriageReturns(std::string(demo_files::add_event));
    std::string added_id;
    if (int s = Step(RunAdd(t, {add_file.string()}, sync_dir, true, false, io, &added_id), io, "add")) return s;

    Heading(io, std::string("6. modify ") + kModifiedId + " with modify-event.vcs");
    io.out << WithoutCarriageReturns(std::string(demo_files::modify_event));
    if (int s = Step(RunModify(t, kModifiedId, modify_file.string(), sync_dir, true, io), io, "modify")) return s;

    Heading(io, std::string("7. delete ") + kDeletedId);
    if (int s = Step(RunDelete(t, kDeletedId, sync_dir, io), io, "delete")) return s;

    Heading(io, "8. Second sync: the changes after the anchor that the first sync remembered");
    // The same call as in step 4, but now an anchor is remembered, so only the add, the modify and
    // the delete lie after it.
    if (int s = Step(RunSync(t, sync_dir, SyncStart{}, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, false, io), io,
                     "second sync"))
        return s;

    Heading(io, "9. The calendar file as written");
    std::string error;
    auto text = ReadWholeFile(calendar.string(), error);
    if (!text) {
        io.err << "kavo-host: " << error << "\n";
        return kExitFailed;
    }
    io.out << WithoutCarriageReturns(*text);
    (void)added_id;
    return kExitOk;
}

}  // namespace kavohost
