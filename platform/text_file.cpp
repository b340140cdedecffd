// Text-mode streams over stdio in binary mode, translating line ends.
#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace kavo::platform {

struct TextFile {
    std::FILE *stream = nullptr;
    // True while the position is known to be the end of the file: set by
    // SeekEnd and kept by the writes after it. A seek to the end then has
    // nothing to do, and appending many lines does not flush after each.
    bool at_end = false;
    bool append = false;  // opened in an append mode: every write goes to the end
    // Where a line whose write could not be undone began; -1 when none.
    off_t cut_pending = -1;
    // Room getdelim reads whole lines into, kept from one line to the next.
    char *line_room = nullptr;
    size_t line_room_size = 0;
    ~TextFile() { std::free(line_room); }
};

namespace {

// fopen mode with "b" added, so stdio never touches the bytes itself.
bool BinaryMode(const char *mode, char out[8]) {
    const size_t length = std::strlen(mode);
    if (length == 0 || length > 4) return false;
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
        if (mode[i] != 'b' && mode[i] != 't') out[n++] = mode[i];
    out[n++] = 'b';
    out[n] = '\0';
    return true;
}

// The open(2) flags fopen uses for a mode ("x": the file must be new,
// "e": closed on exec).
int OpenFlags(const char *mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    default: flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    }
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    if (std::strchr(mode, 'e')) flags |= O_CLOEXEC;
    return flags;
}

}  // namespace

TextFile *TextFile_Open(const std::string &path, const char *mode) {
    char binary[8];
    if (!mode || !BinaryMode(mode, binary)) {
        errno = EINVAL;
        return nullptr;
    }
    // Opened through the file-operation seam, then handed to stdio, which
    // owns the descriptor from then on.
    const int fd = Fs_Ops().open(path.c_str(), OpenFlags(binary), 0666);
    if (fd < 0) return nullptr;
    std::FILE *stream = ::fdopen(fd, binary);
    if (!stream) {
        const int error = errno;
        Fs_Ops().close(fd);
        errno = error;
        return nullptr;
    }
    auto *file = new (std::nothrow) TextFile;
    if (!file) {
        std::fclose(stream);
        errno = ENOMEM;
        return nullptr;
    }
    file->stream = stream;
    file->append = mode[0] == 'a';
    return file;
}

int TextFile_Close(TextFile *file) {
    if (!file) return EOF;
    const int result = std::fclose(file->stream);
    delete file;
    return result;
}

bool TextFile_ReadLine(TextFile *file, char *buffer, size_t size) {
    if (!file || !buffer || size == 0) return false;
    file->at_end = false;
    size_t n = 0;
    bool read_any = false;
    while (n + 1 < size) {
        int c = std::getc(file->stream);
        if (c == EOF) break;
        read_any = true;
        if (c == '\r') {
            int next = std::getc(file->stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file->stream);
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return read_any;
}

bool TextFile_Write(TextFile *file, const char *text) {
    if (!file || !text) return false;
    for (const char *p = text; *p; ++p) {
        if ((*p == '\n' && std::putc('\r', file->stream) == EOF) || std::putc(*p, file->stream) == EOF) {
            file->at_end = false;  // the next seek to the end goes to the system again
            return false;
        }
    }
    return true;
}

namespace {

// Cuts the file back to where a failed line began. True when nothing is
// left of that line.
bool CutPending(TextFile *file) {
    if (file->cut_pending < 0) return true;
    if (Fs_Ops().ftruncate(fileno(file->stream), file->cut_pending) != 0) return false;
    file->cut_pending = -1;
    return true;
}

}  // namespace

bool TextFile_WriteLine(TextFile *file, const char *text) {
    if (!file || !text) return false;
    // Whole runs up to each line feed at a time: a change-log batch is one
    // line per item of the calendar.
    const char *const end = text + std::strlen(text);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(end - text) + 64);
    for (const char *p = text; p < end;) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lf) {
            bytes.append(p, end);
            break;
        }
        bytes.append(p, lf).append("\r\n");
        p = lf + 1;
    }
    bytes += "\r\n";

    file->at_end = false;
    if (std::fflush(file->stream) != 0 || !CutPending(file)) return false;
    const int fd = fileno(file->stream);
    // Where the line begins: the end of the file for an append stream,
    // whatever the stream's own position says.
    const off_t start = file->append ? ::lseek(fd, 0, SEEK_END) : ftello(file->stream);
    if (start < 0) return false;
    if (!file->append && ::lseek(fd, start, SEEK_SET) < 0) return false;

    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        errno = 0;
        const ssize_t wrote = Fs_Ops().write(fd, bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote == 0 ? ENOSPC : errno;
            break;
        }
        written += static_cast<size_t>(wrote);
    }
    if (error != 0) {
        if (written > 0) {
            file->cut_pending = start;
            CutPending(file);
        }
        fseeko(file->stream, 0, SEEK_END);
        errno = error;
        return false;
    }
    // The stream learns the new position; it held no bytes of its own.
    if (fseeko(file->stream, start + static_cast<off_t>(written), SEEK_SET) != 0) return false;
    file->at_end = file->append;
    return true;
}

bool TextFile_ReadWholeLine(TextFile *file, std::string *line, size_t keep) {
    if (!file || !line) return false;
    file->at_end = false;
    line->clear();
    // A line up to its LF at once; a CR just before the LF is the line end
    // with it, any other CR a character of the line.
    const ssize_t got = getdelim(&file->line_room, &file->line_room_size, '\n', file->stream);
    if (got <= 0) return false;
    std::string_view read(file->line_room, static_cast<size_t>(got));
    const bool ended = read.back() == '\n';
    if (ended) {
        read.remove_suffix(1);
        if (!read.empty() && read.back() == '\r') read.remove_suffix(1);
    }
    line->assign(read.substr(0, std::min(read.size(), keep)));
    if (ended) line->push_back('\n');
    return true;
}

bool TextFile_DropPartialLastLine(TextFile *file) {
    if (!file) return false;
    file->at_end = false;
    if (std::fflush(file->stream) != 0 || !CutPending(file)) return false;
    const int fd = fileno(file->stream);
    struct stat info;
    if (::fstat(fd, &info) != 0) return false;
    off_t end = info.st_size;
    // Back from the end to the last line feed, a block at a time.
    char block[4096];
    off_t keep = 0;
    for (off_t at = end; at > 0;) {
        const off_t from = at > static_cast<off_t>(sizeof block) ? at - static_cast<off_t>(sizeof block) : 0;
        const ssize_t got = ::pread(fd, block, static_cast<size_t>(at - from), from);
        if (got != at - from) return false;
        const void *found = memrchr(block, '\n', static_cast<size_t>(got));
        if (found) {
            keep = from + (static_cast<const char *>(found) - block) + 1;
            break;
        }
        at = from;
    }
    if (keep != end && Fs_Ops().ftruncate(fd, keep) != 0) return false;
    return fseeko(file->stream, 0, SEEK_END) == 0;
}

bool TextFile_Flush(TextFile *file) { return file && std::fflush(file->stream) == 0; }

bool TextFile_Tell(TextFile *file, uint64_t *position) {
    if (!file || !position) return false;
    const off_t at = ftello(file->stream);
    if (at < 0) return false;
    *position = static_cast<uint64_t>(at);
    return true;
}

bool TextFile_Seek(TextFile *file, uint64_t position) {
    if (!file) return false;
    file->at_end = false;
    return fseeko(file->stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool TextFile_SeekEnd(TextFile *file) {
    if (!file) return false;
    if (file->at_end) return true;
    file->at_end = fseeko(file->stream, 0, SEEK_END) == 0;
    return file->at_end;
}

bool TextFile_Eof(TextFile *file) { return !file || std::feof(file->stream) != 0; }

bool Fs_RenameNoReplace(const std::string &old_path, const std::string &new_path) {
    if (renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an
    // existing name just the same.
    if (link(old_path.c_str(), new_path.c_str()) != 0) return false;
    if (unlink(old_path.c_str()) != 0) {
        const int saved = errno;
        unlink(new_path.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool Fs_Remove(const std::string &path) { return std::remove(path.c_str()) == 0; }

}  // namespace kavo::platform
