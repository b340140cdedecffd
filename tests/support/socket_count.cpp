/*
 * Counts the descriptors whose link in /proc/self/fd starts with "socket:", or gives -1 when that
 * folder can't be opened.
 */
#include "tests/support/socket_count.h"

#include <dirent.h>
#include <unistd.h>

#include <string>

namespace kavo::test {

int OpenSocketCount() {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (dirent *entry = readdir(dir)) {
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[256];
        // readlink adds no terminator, so n sets the length; "." and ".." aren't links and fail
        // here.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).starts_with("socket:")) ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace kavo::test
