#include "plugin/commit/calendar_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "plugin/store/store.h"
#include "plugin/text/component_writer.h"
#include "plugin/text/content_line.h"
#include "plugin/text/source_text.h"

namespace {

// The message names the file, the step and the system's reason.
int ReportFailure(const std::string &path, const char *what, int error) {
    std::fprintf(stderr, "kavo: calendar file '%s' not saved: %s: %s\n", path.c_str(), what,
                 std::strerror(error ? error : EIO));
    return 1;
}

}  // namespace

int wincal_WriteCalendarFile(winCal_StoreState &state, wincal_CommitGuard *guard) {
    using kavo::platform::Fs_ToTextMode;
    if (!state.root) return 1;
    if (!state.changed) return 0;

    // The file's text as the line memory's places know it, when the file
    // still holds it: the lines that stand as read are written from it. The
    // store holds that text; the bytes just read show the file holds it.
    const bool read = guard && guard->bytes_read;
    std::string reread;
    std::string_view source;
    if (read && !state.text.empty() && state.lines.IsSource(guard->bytes_read_digest)) {
        source = state.text;
    } else {
        reread = wincal_FileSourceText(state.path, state.lines, read ? &*guard->bytes_read : nullptr,
                                       read ? std::optional(guard->bytes_read_digest) : std::nullopt);
        source = reread;
    }
    if (guard) guard->bytes_read.reset();
    // Without the file's text the items the open left unread could not be
    // copied from it: they are read now, and written as every other item.
    if (source.empty()) wincal_ReadAllItems();

    // The new text goes to a temporary file that replaces the calendar only
    // once it is complete and on disk; any failure leaves the old file. It
    // is written as it is made, a piece at a time, each piece given its line
    // ends on its own, so that the file's bytes are never held whole; the
    // text is, as the store's next text. What is written is digested on the
    // way: the line memory knows its new source by it, and the caller gets
    // the new file's fingerprint.
    kavo::platform::AtomicRewrite file;
    kavo::platform::FileDigest digest;
    // The text written becomes the one the line memory's places point into.
    std::string text;
    text.reserve(state.text.size() + kTextFlushBytes);
    const wincal_TextFlush write = [&](std::string_view part) {
        text.append(part);
        for (size_t at = 0; at < part.size(); at += kTextFlushBytes) {
            const std::string bytes = Fs_ToTextMode(part.substr(at, kTextFlushBytes));
            digest.Update(bytes);
            if (!file.Write(bytes)) return false;
        }
        return true;
    };
    if (!file.Begin(state.path)) return ReportFailure(state.path, "open", file.Error());
    if (!write(kCalendarFileHeader)) return ReportFailure(state.path, "write Header", file.Error());
    std::vector<FileLines::Moved> moved, copied;
    moved.reserve(state.lines.PropertyLineCount());
    std::string body;
    body.reserve(2 * kTextFlushBytes);
    if (!wincal_AppendComponentText(body, state.root, state.lines, source, TextForm::kFile, &moved, &copied, &write) ||
        !write(body))
        return ReportFailure(state.path, "write", file.Error());
    if (!write(kCalendarFileFooter)) return ReportFailure(state.path, "write Footer", file.Error());
    const bool places_kept = text.size() < UINT32_MAX;
    if (places_kept) {
        // The writer's offsets count from the start of the body.
        const uint32_t header = static_cast<uint32_t>(std::strlen(kCalendarFileHeader));
        for (FileLines::Moved &m : moved) m.offset += header;
        for (FileLines::Moved &m : copied) m.offset += header;
    } else {
        moved.clear();
        copied.clear();
    }
    if (!file.Finish()) return ReportFailure(state.path, "commit", file.Error());
    // The caller's last look comes with its own report.
    if (guard && guard->before_replace && !guard->before_replace()) return 1;
    kavo::platform::FileFingerprint written;
    if (!file.Commit(guard ? &written.identity : nullptr)) return ReportFailure(state.path, "commit", file.Error());
    written.digest = digest.Final();
    if (guard) {
        kavo::platform::Fs_NoteRecency(&written);
        guard->written = written;
    }
    // Places too far into the text for the line memory are forgotten: the
    // items not read yet are read from the old text first.
    if (!places_kept) wincal_ReadAllItems();
    state.lines.Repoint(moved, copied, written.digest);
    state.text = std::move(text);
    state.changed = false;
    return 0;
}
