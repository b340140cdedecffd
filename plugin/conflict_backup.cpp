/*
 * Gathers the conflicting versions, held here as components, into a new VCALENDAR, serialises it
 * and writes it beside the calendar under an unused name. Time zones go in ahead of the first
 * version, and without a version nothing is written. The written path is set only after the
 * rewrite succeeds, so an empty path with a true result means there was nothing to keep.
 */
#include "plugin/conflict_backup.h"

#include <cerrno>

#include "changelog/cl_time.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "plugin/file_text.h"

namespace {

constexpr const char kExtension[] = ".ics";
constexpr int kMaxNameTries = 100;

// The calendar's name without its extension.
std::string Stem(const std::string &path) {
    // sizeof counts the terminating NUL, so the length is 5 - 1 = 4.
    const size_t length = sizeof kExtension - 1;
    if (path.size() > length && path.compare(path.size() - length, length, kExtension) == 0)
        return path.substr(0, path.size() - length);
    return path;
}

bool Exists(const std::string &path) {
    kavo::platform::FileIdentity identity;
    int error = 0;
    // Only ENOENT proves a name free; after another error the search moves on to the next name.
    return kavo::platform::File_Identify(path, &identity, &error) || error != ENOENT;
}

}  // namespace

std::string wincal_ConflictBackupPath(const std::string &calendar_path, const std::string &stamp) {
    return Stem(calendar_path) + " (other program's versions, " + stamp + ")" + kExtension;
}

bool wincal_WriteConflictBackup(const std::string &calendar_path, icalcomponent *calendar,
                                const std::vector<wincal_MergeConflict> &conflicts,
                                std::string *written_path, int *error) {
    written_path->clear();
    *error = 0;
    wincal_OwnedComponent backup(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    if (!backup) {
        *error = ENOMEM;
        return false;
    }
    bool any = false;
    for (const wincal_MergeConflict &conflict : conflicts) {
        if (!conflict.theirs) continue;
        // The any flag is still false only at the first version, so the zones are copied once
        // however many versions follow. A null calendar just means no zones.
        if (!any && calendar) {
            for (icalcompiter zone = icalcomponent_begin_component(calendar, ICAL_VTIMEZONE_COMPONENT);
                 icalcompiter_deref(&zone); icalcompiter_next(&zone))
                icalcomponent_add_component(backup.get(), icalcomponent_new_clone(icalcompiter_deref(&zone)));
        }
        // A component can have only one parent, and the conflict still owns this one, so a clone
        // is added.
        icalcomponent_add_component(backup.get(), icalcomponent_new_clone(conflict.theirs.get()));
        any = true;
    }
    if (!any) return true;

    const std::string bytes = kavo::platform::File_ToTextMode(winCal_CalendarFileText(backup.get()));
    std::string base = wincal_ConflictBackupPath(calendar_path, CL_UtcStampNow());
    std::string path = base;
    for (int n = 2; Exists(path); ++n) {
        if (n > kMaxNameTries) {
            *error = EEXIST;
            return false;
        }
        // The number is put on the stem of base, not of the last path tried, so a third try ends
        // in "-3.ics" and not "-2-3.ics".
        path = Stem(base) + "-" + std::to_string(n) + kExtension;
    }
    if (!kavo::platform::File_AtomicRewrite(path, bytes, error)) return false;
    *written_path = path;
    return true;
}
