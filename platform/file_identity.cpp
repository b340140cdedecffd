/*
 * Turns a stat result into a FileIdentity, by path or by open descriptor, through one shared
 * conversion, so identities from either compare field by field.
 */
#include "platform/file_identity.h"

#include <cerrno>
#include <sys/stat.h>

namespace kavo::platform {

namespace {

FileIdentity FromStat(const struct stat &info) {
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    identity.size = static_cast<int64_t>(info.st_size);
    identity.modified_seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    // Tells apart two writes within one second where the file system keeps finer times.
    identity.modified_nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

}  // namespace

bool Fs_Identify(const std::string &path, FileIdentity *out, int *error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        *error = errno;
        return false;
    }
    *out = FromStat(info);
    return true;
}

// Answers for the open file even after its path names another.
bool Fs_IdentifyDescriptor(int fd, FileIdentity *out, int *error) {
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        *error = errno;
        return false;
    }
    *out = FromStat(info);
    return true;
}

}  // namespace kavo::platform
