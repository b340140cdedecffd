/*
 * Creates a folder path step by step and reports why a folder cannot be written to. Both functions
 * ask the file system afresh on each call and give failures as strerror text.
 */
#include "host/kavo-host/tracking_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavohost {
namespace {

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool MakeTrackingFolder(const std::string &dir, bool &created, std::string &why) {
    // Stays true if a parent was made before a later step failed.
    created = false;
    // Each prefix that ends before a '/', then the whole path.
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        std::string part = dir.substr(0, end);
        // Skips the empty steps of doubled or trailing slashes: "a//b" yields "a", "a/" and
        // "a//b".
        if (!part.empty() && part.back() != '/' && !IsFolder(part)) {
            if (mkdir(part.c_str(), 0700) == 0) {
                // EEXIST with a folder now in place means someone else made it in between, which
                // is as good.
                created = true;
            } else if (errno != EEXIST || !IsFolder(part)) {
                int err = errno == EEXIST ? ENOTDIR : errno;
                // The step is named only when it is a parent, not dir itself.
                why = (part == dir ? "" : part + ": ") + std::strerror(err);
                return false;
            }
        }
        if (end == std::string::npos) break;
    }
    return true;
}

std::string TrackingFolderProblem(const std::string &dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Creating an entry in a folder takes search permission as well as write permission.
    if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

}  // namespace kavohost
