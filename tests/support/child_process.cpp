/*
 * Runs a function in a forked child and hands its exit status back to the waiting parent.
 */
#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kavo::test {

int RunInChild(const std::function<int()> &body) {
    // Text still buffered here would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 125;
        }
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors inherited from the parent; stdio is
        // therefore flushed by hand first.
        _exit(status);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kavo::test
