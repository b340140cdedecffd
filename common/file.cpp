// Tracking-file helpers: 16-bit names to UTF-8 paths, text-mode streams,
// and the failure trace lines.
#include "common/file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>

#include "common/trace.h"
#include "platform/codepage.h"
#include "platform/text_file.h"

// Owns the platform file. FILE_Open creates it only around a file that is already open, and
// FILE_Close frees both.
struct FILE_Stream {
    kavo::platform::TextFile *file = nullptr;
};

namespace {

using kavo::platform::CodePage_FromWide;
using kavo::platform::kCodePageUtf8;

// Longest name or mode that the helpers take, in 16-bit units.
constexpr size_t kMaxNameUnits = 260;

bool ToPath(const char16_t *name, std::string *path) { return FILE_SystemPath(name, path); }

// Takes the error as a value because the trace line written before it may change errno.
void TraceErrno(int error) {
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  Error: %s", std::strerror(error));
}

}  // namespace

// Leaves *path as it was on failure. A name of 260 units is still taken; an empty one or one of
// 261 is not.
bool FILE_SystemPath(const char16_t *name, std::string *path) {
    if (!name || !path) return false;
    std::u16string_view view(name);
    if (view.empty() || view.size() > kMaxNameUnits) return false;
    try {
        // A name that cannot be converted exactly is refused, since a substituted character could
        // lead to a different file.
        auto converted = CodePage_FromWide(kCodePageUtf8, view, kavo::platform::CodePageErrors::Reject);
        if (!converted) return false;
        *path = std::move(*converted);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int FILE_Open(FILE_Stream **stream, const char16_t *name, const char16_t *mode) {
    if (!stream) return 1;
    *stream = nullptr;
    std::string path, mode8;
    kavo::platform::TextFile *file = nullptr;
    // Stays the reported error when the name or mode is refused before any open is tried.
    int error = EINVAL;
    // The mode goes through the same conversion as the name, so a null or empty mode fails as
    // well.
    if (ToPath(name, &path) && ToPath(mode, &mode8) && mode8.size() <= 3) {
        file = kavo::platform::TextFile_Open(path, mode8.c_str());
        error = errno;
    }
    if (file) {
        *stream = new (std::nothrow) FILE_Stream{file};
        if (*stream) return 0;
        // Without a stream object nothing would own the open file, so it is closed here.
        kavo::platform::TextFile_Close(file);
        error = ENOMEM;
    }
    if (TRACE_Errors()) {
        TRACE_Printf(0, "KAVO:  Unable to open file '%S' for writing", name ? name : u"");
        TraceErrno(error);
    }
    return 1;
}

// The stream is gone after this call even when it returns 1, so it must not be used or closed
// again. The name serves only the trace line.
int FILE_Close(FILE_Stream *stream, const char16_t *name) {
    if (!stream) return 1;
    const int result = kavo::platform::TextFile_Close(stream->file);
    // Saved before delete and the trace calls, which may change errno.
    const int error = errno;
    delete stream;
    if (result == 0) return 0;
    if (TRACE_Errors()) {
        std::string path;
        if (!ToPath(name, &path)) path.clear();
        TRACE_Printf(0, "KAVO:  Unable to close file '%s'", path.c_str());
        TraceErrno(error);
    }
    return 1;
}

// Returns 1 with an empty buffer when nothing could be read, so end of file and a read error look
// alike here; an empty line returns 0.
int FILE_ReadLine(char *buffer, int size, FILE_Stream *stream) {
    if (!buffer || size <= 0 || !stream) return 1;
    if (!kavo::platform::TextFile_ReadLine(stream->file, buffer, static_cast<size_t>(size))) {
        buffer[0] = '\0';
        return 1;
    }
    buffer[std::strcspn(buffer, "\n")] = '\0';
    // The text ends at the first carriage return, wherever it stands: "ab\r\n" gives "ab", and
    // "a\rb\n" gives "a".
    buffer[std::strcspn(buffer, "\r")] = '\0';
    return 0;
}

int FILE_ReadWholeLine(std::string *line, FILE_Stream *stream, size_t keep, bool *ended) {
    if (!line || !stream) return 1;
    if (!kavo::platform::TextFile_ReadWholeLine(stream->file, line, keep)) {
        line->clear();
        return 1;
    }
    // Must come before the cut below, which removes the line end it looks for. When the read
    // fails, *ended is left untouched.
    if (ended) *ended = !line->empty() && line->back() == '\n';
    // npos is the largest size_t, so the minimum is right when only one of the two is found:
    // "ab\r\n" gives 2, "ab\n" also 2.
    const size_t end = std::min(line->find('\n'), line->find('\r'));
    if (end != std::string::npos) line->resize(end);
    return 0;
}

int FILE_WriteLine(FILE_Stream *stream, const char *text) {
    if (!stream || !text) return 1;
    return kavo::platform::TextFile_WriteLine(stream->file, text) ? 0 : 1;
}

int FILE_DropPartialLine(FILE_Stream *stream) {
    return stream && kavo::platform::TextFile_DropPartialLastLine(stream->file) ? 0 : 1;
}

// Returns 0 in every case; a failure shows only as position 0, which is also the start of the
// file.
int FILE_Tell(uint32_t *position, FILE_Stream *stream) {
    uint64_t at = 0;
    if (position) {
        *position = 0;
        if (stream && kavo::platform::TextFile_Tell(stream->file, &at)) *position = static_cast<uint32_t>(at);
    }
    return 0;
}

int FILE_SeekStart(FILE_Stream *stream) { return stream && kavo::platform::TextFile_Seek(stream->file, 0) ? 0 : 1; }

int FILE_SeekEnd(FILE_Stream *stream) { return stream && kavo::platform::TextFile_SeekEnd(stream->file) ? 0 : 1; }

int FILE_Seek(FILE_Stream *stream, uint32_t position) {
    return stream && kavo::platform::TextFile_Seek(stream->file, position) ? 0 : 1;
}

// A null stream counts as being at its end, so a loop that reads until then stops.
int FILE_Eof(FILE_Stream *stream) { return !stream || kavo::platform::TextFile_Eof(stream->file) ? 1 : 0; }

// Both names are converted before the rename is tried, so one bad name leaves the files alone.
// Null names are traced as empty text.
int FILE_Rename(const char16_t *old_name, const char16_t *new_name) {
    std::string old_path, new_path;
    if (ToPath(old_name, &old_path) && ToPath(new_name, &new_path) &&
        kavo::platform::Fs_RenameNoReplace(old_path, new_path))
        return 0;
    if (TRACE_Errors())
        TRACE_Printf(0, "KAVO:  Unable to rename file (old=%S, new=%S)", old_name ? old_name : u"",
                     new_name ? new_name : u"");
    return 1;
}

int FILE_Remove(const char16_t *name) {
    std::string path;
    int error = EINVAL;
    if (ToPath(name, &path)) {
        if (kavo::platform::Fs_Remove(path)) return 0;
        // Read straight after the failed removal; a name that does not convert keeps EINVAL.
        error = errno;
    }
    if (TRACE_Errors()) {
        TRACE_Printf(0, "KAVO:  Unable to remove file (file=%S)", name ? name : u"");
        TraceErrno(error);
    }
    return 1;
}
