/*
 * Builds one calendar text from the versions in a merge result and writes it beside the calendar
 * under an unused name. The commit calls it from before_replace, so a failure here stops the
 * calendar from being replaced while those versions exist nowhere else.
 */
#include "plugin/commit/conflict_backup.h"

#include <cerrno>

#include "changelog/cl_time.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "plugin/text/source_text.h"

namespace {

constexpr const char kExtension[] = ".ics";
constexpr int kMaxNameTries = 100;

// The path without its extension.
std::string Stem(const std::string &path) {
    const size_t length = sizeof kExtension - 1;
    // "cal.ics" gives "cal", but a path that is just ".ics" stays whole, since the size must
    // exceed the extension's.
    if (path.size() > length && path.compare(path.size() - length, length, kExtension) == 0)
        return path.substr(0, path.size() - length);
    return path;
}

bool Exists(const std::string &path) {
    kavo::platform::FileIdentity identity;
    int error = 0;
    // An error other than ENOENT counts as existing, so a name that cannot be checked is not used.
    return kavo::platform::Fs_Identify(path, &identity, &error) || error != ENOENT;
}

}  // namespace

std::string wincal_ConflictBackupPath(const std::string &calendar_path, const std::string &stamp) {
    return Stem(calendar_path) + " (other program's versions, " + stamp + ")" + kExtension;
}

bool wincal_WriteConflictBackup(const std::string &calendar_path, const wincal_MergeResult &merge,
                                std::string *written_path, int *error) {
    written_path->clear();
    *error = 0;
    std::string body;
    for (const wincal_MergeConflict &conflict : merge.conflicts) body += conflict.theirs;
    // Conflicts of items deleted there have empty text, so a merge with only those creates no
    // file.
    if (body.empty()) return true;
    const std::string bytes = kavo::platform::Fs_ToTextMode(winCal_CalendarFileText(merge.time_zones + body));

    const std::string base = wincal_ConflictBackupPath(calendar_path, CL_UtcStampNow());
    std::string path = base;
    // The stamped name is tried first, then "-2" to "-100"; if all 100 are taken, the result is
    // EEXIST.
    for (int n = 2; Exists(path); ++n) {
        if (n > kMaxNameTries) {
            *error = EEXIST;
            return false;
        }
        path = Stem(base) + "-" + std::to_string(n) + kExtension;
    }
    if (!kavo::platform::Fs_AtomicRewrite(path, bytes, error)) return false;
    *written_path = path;
    return true;
}
