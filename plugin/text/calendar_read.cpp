#include "plugin/text/calendar_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/trace.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "plugin/text/calendar_scan.h"
#include "plugin/text/content_line.h"
#include "plugin/text/item_read.h"
#include "plugin/text/line_pairing.h"
#include "plugin/text/parser_feed.h"
#include "plugin/text/tree_free.h"

namespace {

wincal_OpenReading g_reading = wincal_OpenReading::kLazy;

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
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_VTIMEZONE_COMPONENT); icalcompiter_deref(&it);
         icalcompiter_next(&it))
        time_zones.push_back(icalcompiter_deref(&it));
    if (time_zones.size() < 2) return;
    for (icalcomponent *zone : time_zones) icalcomponent_remove_component(calendar, zone);
    for (icalcomponent *zone : time_zones) icalcomponent_add_component(calendar, zone);
}

// In every component of the tree (a time zone may stand anywhere in a
// damaged file), with a stack of our own.
void RestoreTimeZoneOrders(icalcomponent *root) {
    for (std::vector<icalcomponent *> open{root}; !open.empty();) {
        icalcomponent *component = open.back();
        open.pop_back();
        RestoreTimeZoneOrder(component);
        for (icalcompiter it = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT); icalcompiter_deref(&it);
             icalcompiter_next(&it))
            open.push_back(icalcompiter_deref(&it));
    }
}

// Whether the parse gave a tree; says why not on the trace.
bool Parsed(icalcomponent *parsed, const std::string &path) {
    if (parsed && icalerrno == ICAL_NO_ERROR) return true;
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  calendar file not readable: %s", path.c_str());
    wincal_FreeComponentTree(parsed);
    icalerror_clear_errno();
    return false;
}

// The tree of a text of the plain layout (plugin/text/calendar_scan.h) with
// its items unread: the parser is given the calendar's own lines and its
// time zones, and each item stands in the calendar as an empty component of
// its kind (plugin/text/item_read.h reads it). An item the writer would not
// copy whole is read at once. *decided is false when the text must be
// parsed whole after all.
icalcomponent *ParseLeavingItems(std::string_view text, FileLines *lines, std::vector<wincal_ScannedItem> &items,
                                 bool *decided) {
    *decided = false;
    std::vector<wincal_TextPart> parts;
    parts.reserve(items.size());
    for (const wincal_ScannedItem &item : items) parts.push_back({item.begin, item.end});
    icalerror_clear_errno();
    // The items' lines are sure to read cleanly, and never set an error:
    // when the lines given here read without one, so does the whole text.
    // With one, the whole text decides (an item's line may clear it).
    icalcomponent *parsed = wincal_ParseText(text, nullptr, parts);
    if (!parsed || icalerrno != ICAL_NO_ERROR) {
        wincal_FreeComponentTree(parsed);
        icalerror_clear_errno();
        return nullptr;
    }
    icalcomponent *root = AsRoot(parsed);
    if (!root) return nullptr;
    RestoreTimeZoneOrders(root);
    icalcompiter first = icalcomponent_begin_component(root, ICAL_VCALENDAR_COMPONENT);
    icalcomponent *calendar = icalcompiter_deref(&first);
    std::vector<icalcomponent *> stand_ins;
    stand_ins.reserve(items.size());
    for (const wincal_ScannedItem &item : items) {
        icalcomponent *stand_in = calendar ? icalcomponent_new(item.kind) : nullptr;
        if (!stand_in) {
            wincal_FreeComponentTree(root);
            return nullptr;
        }
        icalcomponent_add_component(calendar, stand_in);
        stand_ins.push_back(stand_in);
    }
    bool read = wincal_ReadFileLines(root, text, lines, {}, items, stand_ins);
    FileLines scratch;
    for (size_t i = 0; read && i < items.size(); ++i)
        if (!items[i].verbatim) read = wincal_ReadUnreadItem(stand_ins[i], text, lines, &scratch);
    if (!read) {
        wincal_FreeComponentTree(root);
        lines->Clear();
        return nullptr;
    }
    *decided = true;
    return root;
}

// The tree of the text (LF line ends) with its line memory in *lines; null
// when the parser rejects the text. With withhold_stamps, the stamp lines
// are given back by the reader of the lines, not read by the parser
// (plugin/text/parser_feed.h); *complete is false when one could not be, and
// the tree is then no reading of the text.
icalcomponent *ParseTree(std::string_view text, const std::string &path, FileLines *lines, bool withhold_stamps,
                         bool *complete) {
    *complete = false;
    std::vector<uint32_t> withheld;
    icalerror_clear_errno();
    icalcomponent *parsed = wincal_ParseText(text, withhold_stamps ? &withheld : nullptr);
    if (!Parsed(parsed, path)) return nullptr;
    icalcomponent *root = EnsureCalendar(AsRoot(parsed));
    if (!root) return nullptr;
    RestoreTimeZoneOrders(root);
    *complete = wincal_ReadFileLines(root, text, lines, withheld);
    return root;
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

// The tree of a file's nonempty text in text mode (Fs_FromTextMode of its
// bytes, whose digest is source), as wincal_ParseCalendarBytes gives it.
// *facts, when given, tells what the text holds, which is then not searched.
icalcomponent *ParseTextMode(std::string text_mode, const std::string &path, FileLines *lines, bool withhold_stamps,
                             uint64_t source, std::string *text_out,
                             const kavo::platform::TextModeFacts *facts = nullptr) {
    // The parser reads a zero-terminated text: a file with a NUL byte would
    // be cut there, and the rest lost at the next commit.
    if (facts ? facts->nul : text_mode.find('\0') != std::string::npos) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  calendar file holds a NUL byte: %s", path.c_str());
        return nullptr;
    }
    std::string text = wincal_CalendarTextOfTextMode(std::move(text_mode));
    bool complete = false;
    icalcomponent *root = nullptr;
    if (text_out && g_reading == wincal_OpenReading::kLazy)
        // (Text mode leaves a CR only where no LF followed it; the CRs after
        // the last LF are LFs now.)
        if (std::optional<wincal_CalendarScan> scan = wincal_ScanCalendar(text, facts && !facts->carriage_return)) {
            root = ParseLeavingItems(text, lines, scan->items, &complete);
            if (complete) {  // and read
                lines->SetUnreadUids(std::move(scan->uids));
                lines->SetSource(source);
                lines->ShrinkToFit();
                *text_out = std::move(text);
                return root;
            }
        }
    root = ParseTree(text, path, lines, withhold_stamps, &complete);
    if (root && !complete) {
        // A stamp line stood where the reader cannot give it back: parsed
        // again with every line given to the parser.
        wincal_FreeComponentTree(root);
        root = ParseTree(text, path, lines, /*withhold_stamps=*/false, &complete);
    }
    if (root) {
        lines->SetSource(source);
        lines->ShrinkToFit();
    }
    if (root && text_out) *text_out = std::move(text);
    return root;
}

}  // namespace

void wincal_SetOpenReading(wincal_OpenReading reading) { g_reading = reading; }

wincal_OpenReading wincal_GetOpenReading() { return g_reading; }

void wincal_ReportNotOpened(const std::string &path, const std::string &reason) {
    std::fprintf(stderr, "kavo: calendar file '%s' not opened: %s\n", path.c_str(), reason.c_str());
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  cannot open calendar file %s: %s", path.c_str(), reason.c_str());
}

icalcomponent *wincal_ReadCalendarFile(const std::string &path, FileLines *lines,
                                       kavo::platform::FileFingerprint *as_read, std::string *text) {
    lines->Clear();
    if (path.empty()) return nullptr;
    // The bytes are digested and their CR LFs made LFs as they are read.
    std::string text_mode;
    int error = 0;
    kavo::platform::FileFingerprint fingerprint;
    kavo::platform::TextModeFacts facts;
    if (!kavo::platform::Fs_ReadTextModeOrCreate(path, &text_mode, &fingerprint, &error, &facts)) {
        wincal_ReportNotOpened(path, ReasonNotRead(path, error));
        return nullptr;
    }
    // A calendar that may be read but not written is read; only a commit
    // of a change then fails.
    if (int refused = 0; TRACE_Errors() && !kavo::platform::Fs_CanWrite(path, &refused))
        TRACE_Printf(0, "KAVO:  calendar file %s cannot be written (%s): changes to it cannot be saved", path.c_str(),
                     std::strerror(refused));
    if (as_read) *as_read = fingerprint;
    if (text) text->clear();
    icalcomponent *root = text_mode.empty() ? icalcomponent_new(ICAL_XROOT_COMPONENT)
                                            : ParseTextMode(std::move(text_mode), path, lines, true, fingerprint.digest,
                                                            text, &facts);
    if (!root) wincal_ReportNotOpened(path, "its text cannot be read as iCalendar (the trace has the details)");
    return root;
}

icalcomponent *wincal_ParseCalendarBytes(std::string bytes, const std::string &path, FileLines *lines,
                                         bool withhold_stamps, std::optional<uint64_t> digest, std::string *text_out) {
    lines->Clear();
    if (text_out) text_out->clear();
    if (bytes.empty()) return icalcomponent_new(ICAL_XROOT_COMPONENT);
    const uint64_t source = digest ? *digest : kavo::platform::Fs_Digest(bytes);
    return ParseTextMode(kavo::platform::Fs_FromTextModeInPlace(std::move(bytes)), path, lines, withhold_stamps, source,
                         text_out);
}
