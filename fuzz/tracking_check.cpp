/*
 * Checks one first synchronisation end to end and aborts the process at the first rule that does
 * not hold. It deletes the two log files of the scratch tracking folder, opens and closes change
 * tracking on the store that the caller already has open, and collects the item identifiers
 * between those two calls. The files are then read back and compared with that list: the change
 * log as a part of it in any order, the object log as the whole of it in the same order.
 */
#include "fuzz/tracking_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_text.h"
#include "changelog/object_log.h"
#include "common/file.h"
#include "fuzz/fuzz_env.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "plugin/slots/operations.h"

namespace kavo::fuzz {
namespace {

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

[[noreturn]] void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "tracking files: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The identifiers of every item, through slots 5 and 6, in calendar order.
std::vector<std::string> ItemIds() {
    std::vector<std::string> ids;
    char id[KAVO_OBJECT_ID_SIZE];
    for (uint32_t result = winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, kAllKinds, id); result == KAVO_OK;
         result = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, kAllKinds, id))
        ids.emplace_back(id);
    return ids;
}

// The file's lines; aborts unless each ends in CR LF and holds neither
// CR nor LF.
std::vector<std::string> WholeLines(const std::string &path) {
    // The search stops at the first CR LF, so a lone CR or LF before it stays inside the cut line
    // and is caught below: "a\nb\r\n" gives the line "a\nb" and fails. An empty file gives no
    // lines and passes.
    std::string bytes;
    int error = 0;
    if (!kavo::platform::Fs_ReadAll(path, &bytes, &error)) Fail("unreadable", path);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) Fail("last line without line end", path);
        std::string line = bytes.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string::npos) Fail("line break inside a line", line);
        lines.push_back(std::move(line));
        at = end + 2;
    }
    return lines;
}

// An identifier as the change log's reader gives it back.
std::string AsRead(const std::string &id) { return id.substr(0, std::min(CL_FIELD_KEEP, CL_OBJECT_ID_CHARS)); }

}  // namespace

void SyncAndCheckTrackingFiles() {
    const std::string dir = ScratchDir() + "/tracking";
    const std::string change = dir + "/wincal_cal_change.log";
    const std::string object = dir + "/wincal_cal_object.log";
    // Without the old files the synchronisation below starts from nothing; a file that is not
    // there is no failure here, so the results are ignored.
    std::remove(change.c_str());
    std::remove(object.c_str());
    if (!kavo::platform::System_CreateFolders(dir)) Fail("no tracking folder", dir);

    const std::u16string wide = WidePath(dir);
    if (winCal_CL_Open(KAVO_STORE_CALENDAR, kAllKinds, wide.c_str()) != KAVO_OK) Fail("CL_Open failed", dir);
    const std::vector<std::string> ids = ItemIds();
    if (winCal_CL_Close(KAVO_STORE_CALENDAR) != KAVO_OK) Fail("CL_Close failed", dir);

    std::multiset<std::string> logged;
    for (const std::string &line : WholeLines(change)) {
        tKAVO_ClEntry entry;
        if (CL_ParseEntry(line.c_str(), &entry) != KAVO_OK || entry.kind != 'M') Fail("malformed entry", line);
        logged.insert(entry.object_id);
    }
    // An item whose stored hash already matches has no entry; every entry
    // names an item.
    std::multiset<std::string> items;
    // std::includes needs both ranges sorted, which multisets are, and it counts duplicates: an
    // identifier logged twice passes only when two items share it after the cut.
    for (const std::string &id : ids) items.insert(AsRead(id));
    if (!std::includes(items.begin(), items.end(), logged.begin(), logged.end()))
        Fail("an entry names no item", change);

    FILE_Stream *stream = nullptr;
    const std::u16string wide_object = WidePath(object);
    WholeLines(object);
    if (FILE_Open(&stream, wide_object.c_str(), u"r") != 0) Fail("no object log", object);
    bool read = false;
    // The stamp must be read first, for the loop takes what follows as identifiers; the return
    // value says whether those lines are escaped.
    const bool escaped = CL_ReadObjectLogStamp(stream, &read);
    std::vector<std::string> listed;
    std::string line;
    while (FILE_ReadWholeLine(&line, stream) == 0)
        listed.push_back(escaped ? CL_UnescapeText(line, true, std::string::npos) : line);
    FILE_Close(stream, wide_object.c_str());
    if (!read) Fail("object log without time stamp", object);
    // Slot 5 gives at most 511 characters of an identifier.
    for (std::string &id : listed) id.resize(std::min(id.size(), CL_FIELD_KEEP));
    if (listed != ids) Fail("object log does not list the items", object);
}

}  // namespace kavo::fuzz
