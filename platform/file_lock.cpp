#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace kavo::platform {

namespace {

int OpenLockFile(const std::string &path, int *error) {
    const std::string lock_path = FileLock::LockPathFor(path);
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    *error = errno;
    if (errno != EACCES && errno != EPERM && errno != EROFS) return -1;
    // No new file in this folder: the file itself, which is then written in
    // place and never replaced.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) *error = errno;
    return fd;
}

}  // namespace

std::string FileLock::LockPathFor(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".lock";
}

bool FileLock::Acquire(const std::string &path, std::chrono::milliseconds wait) {
    Release();
    error_ = 0;
    int fd = OpenLockFile(path, &error_);
    if (fd < 0) return false;
    // Polled rather than blocked on, so that the wait has an end; the pause
    // grows from a millisecond, as a commit holds the lock for a short time.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            error_ = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
    fd_ = fd;
    return true;
}

void FileLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor of the lock file unlocks it
    fd_ = -1;
}

}  // namespace kavo::platform
