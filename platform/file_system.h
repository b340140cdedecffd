// Whole-file reads, the text-mode line-end conversion and the one
// atomic-rewrite helper. Every open, write, sync, rename, cut and close of
// a file goes through a small table of functions that tests replace to
// make one fail.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/file_identity.h"

namespace kavo::platform {

// ---- Fault seam -------------------------------------------------------------
// Every system call that creates, writes, syncs, renames, cuts or closes a
// file of this system (the calendar, its tracking files, the change log)
// goes through this one table, so a test can make any one of them fail.
// Only a text stream's close is not here: stdio owns that descriptor and
// closes it itself (TextFile_Close). Each entry behaves as the system call it stands for; tests replace
// entries and restore them with Fs_ResetOps.
struct FileOps {
    // open(2): a file or a folder. The descriptor on success; -1 with errno
    // set on failure, and then nothing was created.
    int (*open)(const char *path, int flags, mode_t mode);
    // write(2): the number of bytes written, which may be fewer than size
    // (callers retry the rest); -1 with errno set when nothing was written.
    ssize_t (*write)(int fd, const void *data, size_t size);
    // fsync(2) of a file: 0 once its bytes are on disk; -1 with errno set
    // when they may not be.
    int (*fsync)(int fd);
    // fsync(2) of a folder, after a rename into it: 0 once the rename is on
    // disk; -1 with errno set otherwise. Some file systems refuse it, and a
    // rewrite whose rename is done does not fail for it.
    int (*fsync_folder)(int fd);
    // rename(2): 0 when to now names the file from named, atomically; -1
    // with errno set when both names are as they were.
    int (*rename)(const char *from, const char *to);
    // ftruncate(2): 0 when the file is now size bytes long; -1 with errno
    // set when its length is unknown.
    int (*ftruncate)(int fd, off_t size);
    // posix_fallocate(3): 0 when the room from offset for size bytes is
    // reserved; otherwise the error number itself (errno is not used).
    // EOPNOTSUPP and EINVAL say the file system cannot reserve.
    int (*fallocate)(int fd, off_t offset, off_t size);
    // close(2): the descriptor is released in every case; 0, or -1 with
    // errno set when bytes written earlier may be lost.
    int (*close)(int fd);
};
FileOps &Fs_Ops();
void Fs_ResetOps();

// ---- Reading ----------------------------------------------------------------
// Reads the whole file. On failure returns false with errno's value in
// *error (ENOENT for a missing file) and leaves *out empty. When identity is
// given it gets the file's identity as it stood before the first byte was
// read, so a write that lands during the read shows as a later change.
bool Fs_ReadAll(const std::string &path, std::string *out, int *error, FileIdentity *identity = nullptr);

// Reads the whole file as Fs_ReadAll does, creating it empty when it is
// missing (which fails as Fs_ReadAll does when the folder refuses it). A
// file that exists needs only to be readable.
bool Fs_ReadAllOrCreate(const std::string &path, std::string *out, int *error, FileIdentity *identity = nullptr);

// Reads the whole file as Fs_ReadAllOrCreate does, handing its bytes to take
// in file order, a piece of at most 64 KiB at a time, instead of into one
// string: a reader that converts or digests them sees each byte while it is
// in the cache. *identity gets the identity as Fs_ReadAll gives it (its
// size tells how many bytes to expect). False as Fs_ReadAll fails; take may
// then have seen some of the bytes.
bool Fs_ReadAllOrCreateInPieces(const std::string &path, const std::function<void(std::string_view)> &take, int *error,
                                FileIdentity *identity = nullptr);

// True when the process may write the file at path, or there is none (a
// writer then creates it). False with errno's value in *error otherwise
// (EACCES for a read-only file, EROFS on a read-only file system).
bool Fs_CanWrite(const std::string &path, int *error);

// ---- Text mode --------------------------------------------------------------
// Line feeds as they go to disk (each LF becomes CR LF) and as they come
// back (each CR LF becomes LF; a lone CR stays).
std::string Fs_ToTextMode(std::string_view text);
std::string Fs_FromTextMode(std::string_view bytes);
// The same in the bytes' own room, handed back (a whole file's text need
// not be held twice).
std::string Fs_FromTextModeInPlace(std::string &&bytes);
// The same for the bytes from start to the end of the text, in place: a
// CR LF is turned into LF only when both stand at or after start.
void Fs_FromTextModeFrom(std::string &bytes, size_t start);

// Fs_FromTextMode of bytes that come in pieces (cut anywhere, a CR LF
// too), appended to *out as they come; Finish after the last piece.
// It tells as well what the text holds that its readers look for.
class FromTextModeStream {
public:
    explicit FromTextModeStream(std::string *out) : out_(out) {}
    void Take(std::string_view bytes);
    void Finish();
    // Whether a CR stayed in the text (one not followed by a LF).
    bool KeptCarriageReturn() const { return kept_cr_; }
    // Whether the bytes held a NUL byte.
    bool HeldNul() const { return held_nul_; }

private:
    std::string *out_;
    bool cr_pending_ = false;  // the last piece ended in a CR
    bool kept_cr_ = false;
    bool held_nul_ = false;
};

// ---- Atomic rewrite ---------------------------------------------------------
// Replaces a file's whole content so that a reader, a crash or a failure at
// any step sees either the old bytes or the new, never a mix: the bytes go to
// a temporary file in the same folder, which is flushed, fsynced and renamed
// over the target; then the folder is fsynced. The target's permission bits
// are kept (a new file gets 0666 less the umask). When the target path is a
// symbolic link, the file it points to is replaced and the link stays.
//
//   AtomicRewrite file;
//   if (!file.Begin(path) || !file.Write(a) || !file.Write(b) || !file.Commit())
//       report(file.Error());
//
// Until Commit succeeds the target is untouched; a rewrite that is dropped
// or fails removes its temporary file. A caller that must look at the target
// once more before it is replaced calls Finish first, then Commit.
//
// When the folder refuses the temporary file (no permission to create files
// there) but the target exists and can be written, the rewrite falls back
// to writing the target in place: the bytes are kept until Commit, which
// reserves room for them first (so a full disk fails before any old byte
// is overwritten where the file system can reserve), then writes them from
// the start, cuts the file to their length and fsyncs it. A failure after
// the first byte written leaves the target damaged, which is why this is
// only the fallback.
class AtomicRewrite {
public:
    AtomicRewrite() = default;
    ~AtomicRewrite();
    AtomicRewrite(const AtomicRewrite &) = delete;
    AtomicRewrite &operator=(const AtomicRewrite &) = delete;

    // Creates the temporary file next to the target. False on failure.
    bool Begin(const std::string &target);
    // Writes all the bytes (retrying partial writes). False on failure or a
    // write that makes no progress; the rewrite is then dead.
    bool Write(std::string_view bytes);
    // Flushes and fsyncs the new bytes without touching the target yet
    // (nothing to do in place, where the bytes wait for Commit). False on
    // failure; the rewrite is then dead.
    bool Finish();
    // Finishes when that has not been done, renames over the target and
    // fsyncs the folder. False when anything before the rename fails (the
    // target is then unchanged) or the rename itself fails. *written (when
    // given) gets the identity of the target as written.
    bool Commit(FileIdentity *written = nullptr);
    // errno value of the first failure, 0 when none.
    int Error() const { return error_; }
    // True when the rewrite writes the target in place (see above).
    bool InPlace() const { return in_place_; }

private:
    void Discard();
    bool Fail(int error);
    bool BeginInPlace(int refused);
    bool WriteAll(std::string_view bytes);
    bool CommitInPlace(FileIdentity *written);

    int fd_ = -1;
    bool in_place_ = false;
    std::string pending_;    // the bytes of an in-place rewrite, until Commit
    bool finished_ = false;  // the temporary file is complete and on disk
    int error_ = 0;
    std::string target_;     // the file to replace, links resolved
    std::string temporary_;  // the temporary file while it exists
};

// One-call form: replaces the file's content with bytes. On failure returns
// false with errno's value in *error (when error is not null).
bool Fs_AtomicRewrite(const std::string &path, std::string_view bytes, int *error);

}  // namespace kavo::platform
