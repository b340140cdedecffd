// Which file a path names and when it was last written, as the file system
// tells it: enough to see, with one stat, that a file is still the one read.
#pragma once

#include <cstdint>
#include <string>

namespace kavo::platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_seconds = 0;      // last write, seconds since 1970 UTC
    int64_t modified_nanoseconds = 0;  // and the nanoseconds within that second

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file at path (links followed). False with errno's value
// in *error (ENOENT when there is no file) and *out left as it was.
bool Fs_Identify(const std::string &path, FileIdentity *out, int *error);

// The same for an open descriptor.
bool Fs_IdentifyDescriptor(int fd, FileIdentity *out, int *error);

}  // namespace kavo::platform
