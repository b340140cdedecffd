#include "plugin/calendar_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/trace.h"
#include "platform/crypto.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "plugin/calendar_save.h"
#include "plugin/content_line.h"
#include "plugin/file_reading.h"
#include "plugin/operations.h"
#include "plugin/parser_lines.h"
#include "plugin/store.h"
#include "plugin/tree_free.h"

namespace {

constexpr const char kCalendarFolder[] = "%localappdata%\\Microsoft\\Windows Calendar\\Calendars\\";
constexpr const char kCalendarSuffix[] = "'s Calendar.ics";

// Wraps a parse result that is not an XROOT into one.
icalcomponent *AsRoot(icalcomponent *parsed) {
    if (icalcomponent_isa(parsed) == ICAL_XROOT_COMPONENT) return parsed;
    icalcomponent *root = icalcomponent_new(ICAL_XROOT_COMPONENT);
    if (!root) {
        wincal_FreeComponentTree(parsed);
        return nullptr;
    }
    icalcomponent_add_component(root, parsed);
    return root;
}

// The calendar is the root's first VCALENDAR. A file without one (a lone
// item, or a damaged file whose components libical could not put into a
// calendar) gets an empty calendar after what it holds, so that its
// components are not taken for items: the next commit writes them whole
// inside the fixed calendar, where they would not be items either. The
// file is not marked changed for this.
icalcomponent *EnsureCalendar(icalcomponent *root) {
    if (!root) return nullptr;
    icalcompiter any = icalcomponent_begin_component(root, ICAL_ANY_COMPONENT);
    icalcompiter found = icalcomponent_begin_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!icalcompiter_deref(&any) || icalcompiter_deref(&found)) return root;
    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    if (!calendar) {
        wincal_FreeComponentTree(root);
        return nullptr;
    }
    icalcomponent_add_component(root, calendar);
    return root;
}

// libical puts each VTIMEZONE added to a component in front of the other
// children, so after parsing the time zones stand in reverse file order and
// every rewrite would flip them again. Adding them once more, in their
// present order, puts them back in file order (ahead of the other
// children). The children are taken from the front, which is cheap.
void RestoreTimeZoneOrder(icalcomponent *calendar) {
    std::vector<icalcomponent *> time_zones;
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it))
        time_zones.push_back(icalcompiter_deref(&it));
    if (time_zones.size() < 2) return;
    for (icalcomponent *zone : time_zones) icalcomponent_remove_component(calendar, zone);
    for (icalcomponent *zone : time_zones) icalcomponent_add_component(calendar, zone);
}

// The tree of the text (LF line ends) with its line memory in *lines; null
// when the parser rejects the text. With withhold_stamps, the stamp lines
// are given back by the reader of the lines, not read by the parser
// (plugin/parser_lines.h); *complete is false when one could not be, and
// the tree is then no reading of the text.
icalcomponent *ParseTree(std::string_view text, const std::string &path, FileLines *lines, bool withhold_stamps,
                         bool *complete) {
    *complete = false;
    std::vector<uint32_t> withheld;
    icalerror_clear_errno();
    icalcomponent *parsed = wincal_ParseText(text, withhold_stamps ? &withheld : nullptr);
    if (!parsed || icalerrno != ICAL_NO_ERROR) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  calendar file not readable: %s", path.c_str());
        wincal_FreeComponentTree(parsed);
        icalerror_clear_errno();
        return nullptr;
    }
    icalcomponent *root = EnsureCalendar(AsRoot(parsed));
    if (!root) return nullptr;
    // In every component of the tree (a time zone may stand anywhere in a
    // damaged file), with a stack of our own.
    for (std::vector<icalcomponent *> open{root}; !open.empty();) {
        icalcomponent *component = open.back();
        open.pop_back();
        RestoreTimeZoneOrder(component);
        for (icalcompiter it = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
             icalcompiter_deref(&it); icalcompiter_next(&it))
            open.push_back(icalcompiter_deref(&it));
    }
    *complete = wincal_ReadFileLines(root, text, lines, withheld);
    return root;
}

// The host sees only a result code: the reason goes to the standard error
// stream, as a failed commit's does, and to the trace.
void ReportNotOpened(const std::string &path, const std::string &reason) {
    std::fprintf(stderr, "kavo: calendar file '%s' not opened: %s\n", path.c_str(), reason.c_str());
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  cannot open calendar file %s: %s", path.c_str(), reason.c_str());
}

// Why the file could not be read or made: the system's reason, and for a
// file whose folder is missing, why the folder could not be made.
std::string ReasonNotRead(const std::string &path, int error) {
    const size_t slash = path.rfind('/');
    int folder_error = 0;
    if (error == ENOENT && slash != std::string::npos && slash > 0 &&
        !kavo::platform::System_CreateFolders(path.substr(0, slash), &folder_error))
        return "the folder '" + path.substr(0, slash) + "' cannot be made: " + std::strerror(folder_error);
    return std::strerror(error);
}

}  // namespace

int GetCalendarFileName(char *path, size_t size) {
    using namespace kavo::platform;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  GetCalendarFileName");
    if (!path || size == 0) return 1;
    std::memset(path, 0, size);

    std::string folder = System_ExpandEnvironment(kCalendarFolder);
    if (folder.size() < kCalendarPathSize) System_CreateFolders(folder);  // failure shows at open

    std::string account = System_AccountName();
    if (account.empty()) return 1;
    std::string full = System_ExpandEnvironment(std::string(kCalendarFolder) + account + kCalendarSuffix);
    if (full.size() >= size || full.size() >= kCalendarPathSize) return 1;
    std::memcpy(path, full.data(), full.size());
    return 0;
}

icalcomponent *wincal_ReadCalendarFile(const std::string &path, FileLines *lines,
                                       kavo::platform::FileFingerprint *as_read) {
    lines->Clear();
    if (path.empty()) return nullptr;
    std::string bytes;
    int error = 0;
    kavo::platform::FileIdentity identity;
    if (!kavo::platform::File_ReadAllOrCreate(path, &bytes, &error, &identity)) {
        ReportNotOpened(path, ReasonNotRead(path, error));
        return nullptr;
    }
    // A calendar that may be read but not written is read; only a commit
    // of a change then fails.
    if (int refused = 0; !kavo::platform::File_CanWrite(path, &refused) && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  calendar file %s cannot be written (%s): changes to it cannot be saved",
                     path.c_str(), std::strerror(refused));
    const kavo::platform::FileFingerprint fingerprint = kavo::platform::File_Fingerprint(identity, bytes);
    if (as_read) *as_read = fingerprint;
    icalcomponent *root = wincal_ParseCalendarBytes(std::move(bytes), path, lines, true, fingerprint.digest);
    if (!root) ReportNotOpened(path, "its text cannot be read as iCalendar (the trace has the details)");
    return root;
}

icalcomponent *wincal_ParseCalendarBytes(std::string bytes, const std::string &path, FileLines *lines,
                                         bool withhold_stamps, std::optional<uint64_t> digest) {
    lines->Clear();
    if (bytes.empty()) return icalcomponent_new(ICAL_XROOT_COMPONENT);
    const uint64_t source = digest ? *digest : kavo::platform::File_Digest(bytes);

    // The parser reads a zero-terminated text: a file with a NUL byte would
    // be cut there, and the rest lost at the next commit.
    if (bytes.find('\0') != std::string::npos) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  calendar file holds a NUL byte: %s", path.c_str());
        return nullptr;
    }
    std::string text = wincal_CalendarText(std::move(bytes));
    bool complete = false;
    icalcomponent *root = ParseTree(text, path, lines, withhold_stamps, &complete);
    if (root && !complete) {
        // A stamp line stood where the reader cannot give it back: parsed
        // again with every line given to the parser.
        wincal_FreeComponentTree(root);
        root = ParseTree(text, path, lines, /*withhold_stamps=*/false, &complete);
    }
    if (root) lines->SetSource(source);
    return root;
}

int wincal_CommitStore() {
    winCal_StoreState &state = wincal_Store();
    return wincal_SaveCalendar(state, [&state](std::string bytes, FileLines *lines) {
        return wincal_ParseCalendarBytes(std::move(bytes), state.path, lines);
    });
}

uint32_t winCal_Open(uint32_t) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_Open");
    char path[kCalendarPathSize];
    int named = GetCalendarFileName(path, sizeof path);
    if (wincal_StoreIsOpen()) return KAVO_OK;

    FileLines lines;
    kavo::platform::FileFingerprint as_read;
    if (named != 0) ReportNotOpened(path, "the account's calendar path cannot be made");
    icalcomponent *root = named == 0 ? wincal_ReadCalendarFile(path, &lines, &as_read) : nullptr;
    if (!root) {
        winCal_Close(KAVO_STORE_CALENDAR);
        return KAVO_ERR_STORE_OPEN_FAILED;
    }
    // From here on a failure releases what was read without a commit: an
    // open that fails writes nothing.
    wincal_StoreAdopt(root, path, std::move(lines));
    wincal_Store().file_as_read = as_read;
    wincal_Store().file_as_read_known = true;

    if (!wincal_Calendar()) {
        icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        if (!calendar) {
            wincal_StoreRelease();
            return KAVO_ERR_STORE_OPEN_FAILED;
        }
        icalcomponent_add_component(root, calendar);
        wincal_MarkChanged();
    }

    if (!kavo::platform::Sha1_Available()) {
        ReportNotOpened(path, "the crypto library provides no SHA-1 for the content hashes");
        wincal_StoreRelease();
        return KAVO_ERR_STORE_OPEN_FAILED;
    }
    wincal_Store().hash_provider = true;
    return KAVO_OK;
}

uint32_t winCal_Close(uint32_t) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_Close");
    uint32_t result = KAVO_OK;
    if (wincal_StoreIsOpen()) {
        // A failed commit is tried once more before the tree goes; when that
        // fails too the changes are lost, and the host is told.
        if (wincal_CommitStore() != 0 && wincal_CommitStore() != 0) result = KAVO_ERR_FAILED;
    }
    wincal_StoreRelease();
    return result;
}
