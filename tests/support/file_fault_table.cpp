#include "tests/support/file_fault_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

const FaultRow kFaultRows[] = {
    {"n-th write fails", FileOp::kWrite, FaultEffect::kFail, ENOSPC},
    {"short write", FileOp::kWrite, FaultEffect::kShortThenFull, ENOSPC},
    {"no space", FileOp::kWrite, FaultEffect::kFailOnward, ENOSPC},
    {"fsync fails", FileOp::kFsync, FaultEffect::kFail, EIO},
    {"rename fails", FileOp::kRename, FaultEffect::kFail, EXDEV},
    {"fallocate fails", FileOp::kFallocate, FaultEffect::kFail, ENOSPC},
    {"open fails", FileOp::kOpen, FaultEffect::kFail, EACCES},
    {"ftruncate fails", FileOp::kFtruncate, FaultEffect::kFail, EIO},
    {"close fails", FileOp::kClose, FaultEffect::kFail, EIO},
    {"folder fsync fails", FileOp::kFsyncFolder, FaultEffect::kFail, EIO},
};
const size_t kFaultRowCount = std::size(kFaultRows);

const FaultRow &FaultRowNamed(const char *name) {
    for (const FaultRow &row : kFaultRows)
        if (std::string_view(row.name) == name) return row;
    ADD_FAILURE() << "no fault row " << name;
    return kFaultRows[0];
}

const char *FileOpName(FileOp op) {
    static const char *const names[kFileOpCount] = {"open",   "write",     "fsync",     "fsync_folder",
                                                    "rename", "ftruncate", "fallocate", "close"};
    return names[static_cast<int>(op)];
}

namespace {

constexpr size_t kHalf = static_cast<size_t>(-1);

// What the guard holds; one at a time, reached from the plain-function
// stand-ins the seam takes.
struct FaultState {
    int calls[kFileOpCount] = {};
    struct Fault {
        int at = 0;  // 0: none
        int error = 0;
        bool onward = false;
    } faults[kFileOpCount];
    int short_write_at = 0;  // the write that falls short before the rest fail
    size_t short_bytes = 0;  // what it writes; kHalf: half of its bytes
    int kill_at = 0;         // the write that kills the process
    bool kill_halfway = false;
    int limit_from = 0;
    size_t limit = 0;
    struct Action {
        FileOp op;
        int at;
        std::function<void()> run;
    };
    std::vector<Action> actions;
    std::function<int(int, std::string_view, size_t *)> recorder;
    int refuse_new_files = 0;
    size_t bytes_written = 0;
    bool fired = false;
};
FaultState *g_state = nullptr;

// Counts the call and runs the test's actions; true when it must fail
// (errno then holds the error).
bool Enter(FileOp op) {
    const int i = static_cast<int>(op);
    const int n = ++g_state->calls[i];
    for (const FaultState::Action &action : g_state->actions)
        if (action.op == op && (action.at == 0 || action.at == n)) action.run();
    const FaultState::Fault &fault = g_state->faults[i];
    if (fault.at == 0 || n < fault.at || (n > fault.at && !fault.onward)) return false;
    g_state->fired = true;
    errno = fault.error;
    return true;
}

int FaultyOpen(const char *path, int flags, mode_t mode) {
    if (Enter(FileOp::kOpen)) return -1;
    if (g_state->refuse_new_files != 0 && (flags & O_EXCL) != 0) {
        errno = g_state->refuse_new_files;
        return -1;
    }
    return ::open(path, flags, mode);
}

ssize_t FaultyWrite(int fd, const void *data, size_t size) {
    if (Enter(FileOp::kWrite)) return -1;
    const int n = g_state->calls[static_cast<int>(FileOp::kWrite)];
    if (n == g_state->kill_at) {
        if (g_state->kill_halfway) (void)!::write(fd, data, size / 2);
        raise(SIGKILL);
    }
    if (g_state->recorder) {
        const int error = g_state->recorder(fd, std::string_view(static_cast<const char *>(data), size), &size);
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    if (g_state->short_write_at != 0 && n == g_state->short_write_at) {
        g_state->fired = true;
        if (g_state->short_bytes == 0) {
            errno = g_state->faults[static_cast<int>(FileOp::kWrite)].error;
            return -1;
        }
        const size_t part = g_state->short_bytes == kHalf ? (size > 1 ? size / 2 : size) : g_state->short_bytes;
        if (part < size) size = part;
    }
    if (g_state->limit_from != 0 && n >= g_state->limit_from && size > g_state->limit) size = g_state->limit;
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote > 0) g_state->bytes_written += static_cast<size_t>(wrote);
    return wrote;
}

int FaultyFsync(int fd) { return Enter(FileOp::kFsync) ? -1 : ::fsync(fd); }
int FaultyFsyncFolder(int fd) { return Enter(FileOp::kFsyncFolder) ? -1 : ::fsync(fd); }
int FaultyRename(const char *from, const char *to) { return Enter(FileOp::kRename) ? -1 : ::rename(from, to); }
int FaultyFtruncate(int fd, off_t size) { return Enter(FileOp::kFtruncate) ? -1 : ::ftruncate(fd, size); }
int FaultyFallocate(int fd, off_t offset, off_t size) {
    return Enter(FileOp::kFallocate) ? errno : ::posix_fallocate(fd, offset, size);
}
// A failed close still releases the descriptor, as close(2) does.
int FaultyClose(int fd) {
    if (!Enter(FileOp::kClose)) return ::close(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

FileFaults::FileFaults() {
    EXPECT_EQ(g_state, nullptr) << "one FileFaults guard at a time";
    g_state = new FaultState;
    platform::FileOps &ops = platform::Fs_Ops();
    ops.open = FaultyOpen;
    ops.write = FaultyWrite;
    ops.fsync = FaultyFsync;
    ops.fsync_folder = FaultyFsyncFolder;
    ops.rename = FaultyRename;
    ops.ftruncate = FaultyFtruncate;
    ops.fallocate = FaultyFallocate;
    ops.close = FaultyClose;
}

FileFaults::~FileFaults() {
    platform::Fs_ResetOps();
    delete g_state;
    g_state = nullptr;
}

int FileFaults::Calls(FileOp op) const { return g_state->calls[static_cast<int>(op)]; }

void FileFaults::Fail(FileOp op, int n, int error, bool onward) {
    g_state->faults[static_cast<int>(op)] = {n, error, onward};
}

void FileFaults::Arm(const FaultRow &row, int n) {
    switch (row.effect) {
    case FaultEffect::kFail: Fail(row.op, n, row.error); break;
    case FaultEffect::kFailOnward: Fail(row.op, n, row.error, true); break;
    case FaultEffect::kShortThenFull: ShortWrite(n, kHalf, row.error); break;
    }
}

void FileFaults::ShortWrite(int n, size_t bytes, int error) {
    g_state->short_write_at = n;
    g_state->short_bytes = bytes;
    Fail(FileOp::kWrite, n + 1, error, true);
}

void FileFaults::KillAtWrite(int n, bool halfway) {
    g_state->kill_at = n;
    g_state->kill_halfway = halfway;
}

void FileFaults::LimitWrites(int n, size_t limit) {
    g_state->limit_from = n;
    g_state->limit = limit;
}

void FileFaults::Before(FileOp op, int n, std::function<void()> action) {
    g_state->actions.push_back({op, n, std::move(action)});
}

void FileFaults::OnWrite(std::function<int(int, std::string_view, size_t *)> recorder) {
    g_state->recorder = std::move(recorder);
}

void FileFaults::RefuseNewFiles(int error) { g_state->refuse_new_files = error; }

bool FileFaults::Fired() const { return g_state->fired; }

size_t FileFaults::BytesWritten() const { return g_state->bytes_written; }

namespace {

std::vector<std::string> TemporaryFiles(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

}  // namespace

int SweepFaults(const FaultRow &row, const SweepTarget &target) {
    target.restore();
    const std::string old_bytes = ReadFile(target.file);
    int sites = 0;
    std::string new_bytes;
    {
        FileFaults faults;
        if (target.setup) target.setup(faults);
        EXPECT_TRUE(target.run()) << "the operation fails without a fault";
        sites = faults.Calls(row.op);
        new_bytes = ReadFile(target.file);
    }
    for (int n = 1; n <= sites + 1; ++n) {
        SCOPED_TRACE(std::string(row.name) + " at call " + std::to_string(n) + " of " + FileOpName(row.op));
        target.restore();
        bool ok = false, fired = false, wrote = false;
        {
            FileFaults faults;
            if (target.setup) target.setup(faults);
            faults.Arm(row, n);
            ok = target.run();
            fired = faults.Fired();
            wrote = faults.BytesWritten() > 0;
        }
        const std::string now = ReadFile(target.file);
        if (ok) {
            EXPECT_TRUE(now == new_bytes) << "reported success without the new file whole";
        } else if (!target.in_place || !wrote) {
            EXPECT_TRUE(now == old_bytes) << "a failed operation did not leave the old file whole";
        }
        EXPECT_TRUE(TemporaryFiles(target.folder).empty()) << "temporary file left";
        if (n <= sites) {
            EXPECT_TRUE(fired) << "call " << n << " was not made";
        } else {
            EXPECT_FALSE(fired) << "a call site the clean run did not make";
            EXPECT_TRUE(ok) << "the operation fails with no fault";
        }
    }
    target.restore();
    return sites;
}

}  // namespace kavo::test
