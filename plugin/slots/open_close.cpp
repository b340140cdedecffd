/*
 * Works out the account's calendar path, loads the file into the shared store state and hands it
 * to the commit on closing. Open reads the file first and adopts the tree only when that worked,
 * then makes sure the tree holds a calendar and that SHA-1 is available. Close commits an open
 * store and releases the state whatever the outcome.
 */
#include "plugin/slots/open_close.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/trace.h"
#include "platform/crypto.h"
#include "platform/system.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/operations.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"

namespace {

constexpr const char kCalendarFolder[] = "%localappdata%\\Microsoft\\Windows Calendar\\Calendars\\";
constexpr const char kCalendarSuffix[] = "'s Calendar.ics";

}  // namespace

int GetCalendarFileName(char *path, size_t size) {
    using namespace kavo::platform;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  GetCalendarFileName");
    if (!path || size == 0) return 1;
    // With the whole buffer zeroed, each later failure leaves an empty path, and the path copied
    // in at the end is already terminated.
    std::memset(path, 0, size);

    std::string folder = System_ExpandEnvironment(kCalendarFolder);
    if (folder.size() < kCalendarPathSize) System_CreateFolders(folder);  // failure shows at open

    std::string account = System_AccountName();
    if (account.empty()) return 1;
    std::string full = System_ExpandEnvironment(std::string(kCalendarFolder) + account + kCalendarSuffix);
    // One byte must remain for the terminator: with a buffer of 260, a path of 259 bytes fits and
    // one of 260 is refused.
    if (full.size() >= size || full.size() >= kCalendarPathSize) return 1;
    std::memcpy(path, full.data(), full.size());
    return 0;
}

uint32_t winCal_Open(uint32_t) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_Open");
    char path[kCalendarPathSize];
    // Runs before the check for an open store, so a repeated open also creates a missing folder.
    // It then returns KAVO_OK and keeps the tree in memory, with its changes.
    int named = GetCalendarFileName(path, sizeof path);
    if (wincal_StoreIsOpen()) return KAVO_OK;

    FileLines lines;
    std::string text;
    kavo::platform::FileFingerprint as_read;
    if (named != 0) wincal_ReportNotOpened(path, "the account's calendar path cannot be made");
    icalcomponent *root = named == 0 ? wincal_ReadCalendarFile(path, &lines, &as_read, &text) : nullptr;
    if (!root) {
        // The store is not open at this point, so this close commits nothing and only clears the
        // state.
        winCal_Close(KAVO_STORE_CALENDAR);
        return KAVO_ERR_STORE_OPEN_FAILED;
    }
    // From here on a failure releases what was read without a commit: an
    // open that fails writes nothing.
    wincal_StoreAdopt(root, path, std::move(lines), std::move(text));
    wincal_Store().file_as_read = as_read;
    wincal_Store().file_as_read_known = true;

    // A file without any component gets an empty calendar, so that items have a place to go. The
    // root owns it once added, and the change mark records that the tree now differs from the
    // file.
    if (!wincal_Calendar()) {
        icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        if (!calendar) {
            wincal_StoreRelease();
            return KAVO_ERR_STORE_OPEN_FAILED;
        }
        icalcomponent_add_component(root, calendar);
        wincal_MarkChanged();
    }

    // The release also drops a calendar added just above, so nothing of it reaches the file.
    if (!kavo::platform::Sha1_Available()) {
        wincal_ReportNotOpened(path, "the crypto library provides no SHA-1 for the content hashes");
        wincal_StoreRelease();
        return KAVO_ERR_STORE_OPEN_FAILED;
    }
    wincal_Store().hash_provider = true;
    return KAVO_OK;
}

// Closing a store that is not open succeeds. After a failed commit the state is gone as well, so a
// second close returns KAVO_OK and cannot save the changes.
uint32_t winCal_Close(uint32_t) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_Close");
    uint32_t result = KAVO_OK;
    if (wincal_StoreIsOpen()) {
        // A failed commit is tried once more before the tree goes; when that
        // fails too the changes are lost, and the host is told.
        if (winCal_CommitCalendar(wincal_Store()) != 0 && winCal_CommitCalendar(wincal_Store()) != 0)
            result = KAVO_ERR_FAILED;
    }
    wincal_StoreRelease();
    return result;
}
