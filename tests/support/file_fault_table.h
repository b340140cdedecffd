// One fault table for the file-operation seam (kavo::platform::Fs_Ops):
// a guard that installs counting stand-ins for every entry, fails the n-th
// call of one operation in one of the ways a disk fails, and can run an
// action of the test's own before a call (a kill, another program's write).
// SweepFaults fails call n = 1, 2, ... of an operation until it succeeds and
// checks that the file is always the old one or the new one whole, the old
// one when the failure is reported.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kavo::test {

enum class FileOp { kOpen, kWrite, kFsync, kFsyncFolder, kRename, kFtruncate, kFallocate, kClose };
inline constexpr int kFileOpCount = 8;
const char *FileOpName(FileOp op);

// What the armed call does.
enum class FaultEffect {
    kFail,           // this one call fails with the error
    kFailOnward,     // this call and every later one of the operation fail
    kShortThenFull,  // a write: writes half (at least one byte), then every later write fails
};

// One row of the fault table.
struct FaultRow {
    const char *name;
    FileOp op;
    FaultEffect effect;
    int error;
};

// The rows: n-th write fails, short write, no space, fsync fails, rename
// fails, fallocate fails, open fails, ftruncate fails, close fails, folder
// fsync fails.
extern const FaultRow kFaultRows[];
extern const size_t kFaultRowCount;
// The row of that name (a test fails when there is none).
const FaultRow &FaultRowNamed(const char *name);

// Installs the counting stand-ins; restores the system calls when it goes.
// One guard at a time.
class FileFaults {
public:
    FileFaults();
    ~FileFaults();
    FileFaults(const FileFaults &) = delete;
    FileFaults &operator=(const FileFaults &) = delete;

    // Calls of the operation so far (the failed ones too).
    int Calls(FileOp op) const;
    // Call n (from 1) of the row's operation and, by its effect, later ones
    // do what the row says.
    void Arm(const FaultRow &row, int n);
    // Call n of op (and, with onward, every later one) fails with error.
    void Fail(FileOp op, int n, int error, bool onward = false);
    // Call n of write writes at most bytes bytes (none: it fails) and every
    // later write fails with error, as a disk that fills up mid-line.
    void ShortWrite(int n, size_t bytes, int error = ENOSPC);
    // Call n of write kills the process (SIGKILL), before it writes or once
    // half of its bytes are written.
    void KillAtWrite(int n, bool halfway);
    // Writes from call n on write at most limit bytes each (a short write,
    // not a failure).
    void LimitWrites(int n, size_t limit);
    // Runs action just before call n of op (0: before every call).
    void Before(FileOp op, int n, std::function<void()> action);
    // Sees the bytes of every write that is not failed, as they were asked
    // to be written, before the write is made; may shorten *size (a short
    // write) or return an errno value to fail it.
    void OnWrite(std::function<int(int fd, std::string_view bytes, size_t *size)> recorder);
    // Every open that would create a new file (O_EXCL) is refused with
    // error, as a folder without write permission does, even to root.
    void RefuseNewFiles(int error);
    // True once an armed fault has made a call fail or fall short.
    bool Fired() const;
    // Bytes the writes have put in files so far.
    size_t BytesWritten() const;
};

// The operation swept: restore puts the starting files back, run performs
// the operation and gives true when it reports success, and checks that a
// failure is reported where the caller sees it.
struct SweepTarget {
    std::string file;    // the file the operation replaces or changes
    std::string folder;  // where no temporary file may be left
    std::function<void()> restore;
    std::function<bool()> run;
    // The target is written in place: a run that fails after its first
    // byte written need only report the failure.
    bool in_place = false;
    // Conditions of every run, set on the guard before the fault is armed.
    std::function<void(FileFaults &)> setup;
};

// Runs the operation once without faults to learn the new bytes and N, the
// number of calls of the row's operation; then for n = 1 .. N + 1 restores,
// arms the row at call n and runs it. Each run must leave the new bytes
// whole when it reports success and the old ones whole when it fails, and no
// temporary file; the fault must fire for every n up to N, and run n = N + 1
// must succeed untouched. Gives N, the call sites found.
int SweepFaults(const FaultRow &row, const SweepTarget &target);

}  // namespace kavo::test
