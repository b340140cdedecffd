/*
 * Ties component text to the calendar file: bytes count as the line memory's source only when
 * their digest matches, and only then become text.
 */
#include "plugin/text/source_text.h"

#include <utility>

#include "platform/file_fingerprint.h"
#include "platform/file_system.h"
#include "plugin/text/component_writer.h"
#include "plugin/text/content_line.h"

std::string wincal_FileSourceText(const std::string &path, const FileLines &lines, std::string *bytes,
                                  std::optional<uint64_t> digest) {
    std::string read;
    int error = 0;
    if (!bytes) {
        if (!kavo::platform::Fs_ReadAll(path, &read, &error)) return {};
        bytes = &read;
        // A digest given without bytes cannot be trusted to describe this read, so the fresh bytes
        // are hashed instead.
        digest.reset();
    }
    // The caller's bytes are moved from only after this check, so a mismatch leaves them intact.
    if (!lines.IsSource(digest ? *digest : kavo::platform::Fs_Digest(*bytes))) return {};
    return wincal_CalendarText(std::move(*bytes));
}

std::string winCal_ComponentFileText(icalcomponent *component, const FileLines &lines) {
    std::string text;
    wincal_AppendComponentText(text, component, lines, {}, TextForm::kSerialised);
    return text;
}

std::string winCal_CalendarFileText(std::string_view body) {
    std::string text = kCalendarFileHeader;
    text += body;
    text += kCalendarFileFooter;
    return text;
}
