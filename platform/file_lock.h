// An advisory lock that this program's own processes take around the
// rewrite of a file: an exclusive flock on a lock file beside it, since the
// file itself is replaced by a rename and a lock on it would go with the old
// file. Programs that take no lock are not held back by it.
//
//   FileLock lock;
//   if (!lock.Acquire(path, kFileLockWait)) report(lock.Error());
//   ... check the file, write, rename ...
//   (released when lock goes)
#pragma once

#include <chrono>
#include <string>

namespace kavo::platform {

// How long a process waits for another one's rewrite before it gives up.
inline constexpr std::chrono::milliseconds kFileLockWait{10000};

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The lock file that guards path: ".<name>.lock" in path's folder.
    static std::string LockPathFor(const std::string &path);

    // Takes the lock that guards path, waiting at most wait for another
    // holder. The lock file is created when missing (and left in place:
    // removing it would race with a process about to lock it). When the
    // folder refuses new files, the file at path itself is locked instead
    // (a rewrite in such a folder cannot replace the file, it writes it in
    // place). True when held; false with errno's value in Error() otherwise,
    // ETIMEDOUT when another process held it for the whole wait.
    bool Acquire(const std::string &path, std::chrono::milliseconds wait);

    // Gives the lock up (nothing when none is held).
    void Release();

    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace kavo::platform
