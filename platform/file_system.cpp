#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <functional>
#include <memory>

#include "platform/memory_advice.h"

namespace kavo::platform {

namespace {

int SystemOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const FileOps kSystemOps = {
    .open = SystemOpen,
    .write = ::write,
    .fsync = ::fsync,
    .fsync_folder = ::fsync,
    .rename = ::rename,
    .ftruncate = ::ftruncate,
    .fallocate = ::posix_fallocate,
    .close = ::close,
};
FileOps g_ops = kSystemOps;

// RAII for a plain descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) g_ops.close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Hands the descriptor's bytes to take in file order, a piece at a time,
// through one small buffer that stays in the cache.
bool ReadPieces(int fd, const std::function<void(std::string_view)> &take, int *error) {
    constexpr size_t kPiece = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    for (;;) {
        const ssize_t got = ::read(fd, piece.get(), kPiece);
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        if (got == 0) return true;
        take(std::string_view(piece.get(), static_cast<size_t>(got)));
    }
}

bool ReadDescriptor(int fd, std::string *out, int *error) {
    // Into a string that takes the file's size and one byte more at once: a
    // string grown by doubling would leave the heap a trail of freed blocks
    // that later small allocations carve up. Appended piece by piece, so no
    // byte of it is written twice (a fill, then the read).
    struct stat info;
    size_t room = 4096;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        room = static_cast<size_t>(info.st_size) + 1;
    std::string data;
    data.reserve(room);
    Memory_AdviseFill(data.data(), data.capacity());
    if (!ReadPieces(
            fd, [&data](std::string_view piece) { data.append(piece); }, error))
        return false;
    *out = std::move(data);
    return true;
}

bool ReadWithFlags(const std::string &path, int flags, std::string *out, int *error, FileIdentity *identity) {
    out->clear();
    *error = 0;
    Descriptor fd(g_ops.open(path.c_str(), flags | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        *error = errno;
        return false;
    }
    FileIdentity before;
    if (identity && !Fs_IdentifyDescriptor(fd.get(), &before, error)) return false;
    if (!ReadDescriptor(fd.get(), out, error)) return false;
    if (identity) *identity = before;
    return true;
}

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links (also dangling ones) to the path of the file that
// a write through path would reach. False on a loop or an unreadable link.
bool ResolveLinks(const std::string &path, std::string *resolved, int *error) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *resolved = current;
            return true;
        }
        char link[PATH_MAX];
        ssize_t size = ::readlink(current.c_str(), link, sizeof link - 1);
        if (size < 0) {
            *error = errno;
            return false;
        }
        std::string target(link, static_cast<size_t>(size));
        current = (target.front() == '/') ? target : FolderOf(current) + "/" + target;
    }
    *error = ELOOP;
    return false;
}

std::atomic<unsigned> g_temporary_counter{0};

}  // namespace

FileOps &Fs_Ops() { return g_ops; }
void Fs_ResetOps() { g_ops = kSystemOps; }

bool Fs_ReadAll(const std::string &path, std::string *out, int *error, FileIdentity *identity) {
    return ReadWithFlags(path, O_RDONLY, out, error, identity);
}

bool Fs_ReadAllOrCreate(const std::string &path, std::string *out, int *error, FileIdentity *identity) {
    return ReadWithFlags(path, O_RDONLY | O_CREAT, out, error, identity);
}

bool Fs_ReadAllOrCreateInPieces(const std::string &path, const std::function<void(std::string_view)> &take, int *error,
                                FileIdentity *identity) {
    *error = 0;
    Descriptor fd(g_ops.open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        *error = errno;
        return false;
    }
    FileIdentity before;
    if (!Fs_IdentifyDescriptor(fd.get(), &before, error)) return false;
    if (identity) *identity = before;
    return ReadPieces(fd.get(), take, error);
}

bool Fs_CanWrite(const std::string &path, int *error) {
    *error = 0;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    if (errno == ENOENT) return true;
    *error = errno;
    return false;
}

// Both conversions copy whole runs between line ends: they see every byte
// of the calendar at each open and commit.
std::string Fs_ToTextMode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 32);
    size_t at = 0;
    while (at < text.size()) {
        size_t feed = text.find('\n', at);
        if (feed == std::string_view::npos) {
            bytes.append(text.substr(at));
            break;
        }
        bytes.append(text.substr(at, feed - at));
        bytes.append("\r\n", 2);
        at = feed + 1;
    }
    return bytes;
}

std::string Fs_FromTextMode(std::string_view bytes) { return Fs_FromTextModeInPlace(std::string(bytes)); }

std::string Fs_FromTextModeInPlace(std::string &&bytes) {
    Fs_FromTextModeFrom(bytes, 0);
    return std::move(bytes);
}

void Fs_FromTextModeFrom(std::string &bytes, size_t start) {
    // Each run up to the next CR moves down over the CRs taken out; a CR
    // not followed by a LF stays.
    char *const data = bytes.data();
    const size_t size = bytes.size();
    const void *first = start < size ? std::memchr(data + start, '\r', size - start) : nullptr;
    if (!first) return;
    size_t from = static_cast<size_t>(static_cast<const char *>(first) - data), to = from;
    while (from < size) {                                       // a CR at from
        if (from + 1 < size && data[from + 1] == '\n') ++from;  // the CR of a CR LF goes
        const void *cr = from + 1 < size ? std::memchr(data + from + 1, '\r', size - from - 1) : nullptr;
        const size_t next = cr ? static_cast<size_t>(static_cast<const char *>(cr) - data) : size;
        if (to != from) std::memmove(data + to, data + from, next - from);
        to += next - from;
        from = next;
    }
    bytes.resize(to);
}

void FromTextModeStream::Take(std::string_view bytes) {
    if (bytes.empty()) return;
    // Written in place into room taken for the whole piece (and a CR held
    // back from the last one), then cut to what was written.
    const size_t before = out_->size();
    out_->resize(before + bytes.size() + 1);
    char *const first = out_->data() + before;
    char *to = first;
    const char *from = bytes.data();
    const char *const end = from + bytes.size();
    if (cr_pending_) {  // the CR that ended the last piece
        cr_pending_ = false;
        if (*from != '\n') {
            *to++ = '\r';
            kept_cr_ = true;
        }
    }
    bool nul = false;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    __m128i nuls = zero;
#endif
    while (from < end) {
        // Up to the next CR, 16 bytes at a time where the piece allows.
#if defined(__SSE2__)
        while (end - from >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), block);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(block, zero));
            const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(block, cr));
            if (found != 0) {
                const int at = __builtin_ctz(static_cast<unsigned>(found));
                from += at;
                to += at;
                break;
            }
            from += 16;
            to += 16;
        }
#endif
        while (from < end && *from != '\r') {
            nul = nul || *from == '\0';
            *to++ = *from++;
        }
        if (from == end) break;
        // A CR: the one of a CR LF goes, a lone one stays.
        if (++from == end) {
            cr_pending_ = true;  // the next piece tells
            break;
        }
        if (*from != '\n') {
            *to++ = '\r';
            kept_cr_ = true;
        }
    }
#if defined(__SSE2__)
    nul = nul || _mm_movemask_epi8(nuls) != 0;
#endif
    held_nul_ = held_nul_ || nul;
    out_->resize(before + static_cast<size_t>(to - first));
}

void FromTextModeStream::Finish() {
    if (cr_pending_) {
        out_->push_back('\r');
        kept_cr_ = true;
    }
    cr_pending_ = false;
}

AtomicRewrite::~AtomicRewrite() { Discard(); }

void AtomicRewrite::Discard() {
    if (fd_ >= 0) {
        g_ops.close(fd_);
        fd_ = -1;
    }
    in_place_ = false;
    pending_.clear();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool AtomicRewrite::Fail(int error) {
    if (error_ == 0) error_ = error ? error : EIO;
    Discard();
    return false;
}

bool AtomicRewrite::Begin(const std::string &target) {
    Discard();
    error_ = 0;
    finished_ = false;
    int error = 0;
    if (target.empty()) return Fail(ENOENT);
    if (!ResolveLinks(target, &target_, &error)) return Fail(error);

    struct stat existing;
    bool exists = ::stat(target_.c_str(), &existing) == 0;

    std::string folder = FolderOf(target_);
    size_t slash = target_.rfind('/');
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(g_temporary_counter.fetch_add(1));
        int fd = g_ops.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = name;
            break;
        }
        if (errno == EACCES || errno == EPERM) return BeginInPlace(errno);
        if (errno != EEXIST) return Fail(errno);
    }
    if (fd_ < 0) return Fail(EEXIST);
    if (exists) {
        // Same permission bits as the file replaced; the owner where allowed.
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) return Fail(errno);
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Only the owner can be kept by an ordinary user; that is enough.
        }
    }
    return true;
}

bool AtomicRewrite::BeginInPlace(int refused) {
    struct stat info;
    if (::stat(target_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Fail(refused);
    int fd = g_ops.open(target_.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) return Fail(refused);
    fd_ = fd;
    in_place_ = true;
    return true;
}

bool AtomicRewrite::Write(std::string_view bytes) {
    if (fd_ < 0) return Fail(error_ ? error_ : EBADF);
    if (in_place_) {
        pending_.append(bytes);
        return true;
    }
    finished_ = false;  // what is written now needs its own fsync
    return WriteAll(bytes);
}

bool AtomicRewrite::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        ssize_t wrote = g_ops.write(fd_, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return Fail(wrote == 0 ? ENOSPC : errno);
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

bool AtomicRewrite::CommitInPlace(FileIdentity *written) {
    const off_t size = static_cast<off_t>(pending_.size());
    // Room first: a disk that cannot hold the new bytes fails here, with
    // the old ones untouched. File systems that cannot reserve say so.
    if (size > 0) {
        const int reserved = g_ops.fallocate(fd_, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return Fail(reserved);
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) return Fail(errno);
    const std::string bytes = std::move(pending_);
    pending_.clear();
    if (!WriteAll(bytes)) return false;
    if (g_ops.ftruncate(fd_, size) != 0) return Fail(errno);
    if (g_ops.fsync(fd_) != 0) return Fail(errno);
    int error = 0;
    if (written && !Fs_IdentifyDescriptor(fd_, written, &error)) return Fail(error);
    int fd = fd_;
    fd_ = -1;
    in_place_ = false;
    if (g_ops.close(fd) != 0) return Fail(errno);
    return true;
}

bool AtomicRewrite::Finish() {
    if (fd_ < 0) return Fail(error_ ? error_ : EBADF);
    if (in_place_ || finished_) return true;
    if (g_ops.fsync(fd_) != 0) return Fail(errno);
    finished_ = true;
    return true;
}

bool AtomicRewrite::Commit(FileIdentity *written) {
    if (!Finish()) return false;
    if (in_place_) return CommitInPlace(written);
    // The renamed file keeps the identity its bytes were given here.
    int error = 0;
    if (written && !Fs_IdentifyDescriptor(fd_, written, &error)) return Fail(error);
    int fd = fd_;
    fd_ = -1;
    if (g_ops.close(fd) != 0) return Fail(errno);
    if (g_ops.rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temporary_.clear();
    // The rename is done; syncing the folder makes it durable. A folder that
    // cannot be synced (some file systems refuse) does not undo the rewrite.
    Descriptor folder(g_ops.open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (folder.get() >= 0) g_ops.fsync_folder(folder.get());
    return true;
}

bool Fs_AtomicRewrite(const std::string &path, std::string_view bytes, int *error) {
    AtomicRewrite file;
    bool ok = file.Begin(path) && file.Write(bytes) && file.Commit();
    if (error) *error = ok ? 0 : file.Error();
    return ok;
}

}  // namespace kavo::platform
