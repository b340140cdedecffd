#include "plugin/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/crypto.h"
#include "platform/file_system.h"
#include "plugin/ical_text.h"
#include "plugin/kept_lines.h"

namespace {

constexpr const char kHeader[] =
    "BEGIN:VCALENDAR\n"
    "METHOD:PUBLISH\n"
    "VERSION:2.0\n"
    "PRODID:-//Tarvex Corporation//Linkmere Client\n";
constexpr const char kFooter[] = "END:VCALENDAR\n";

// The message names the file, the step and the system's reason.
int ReportFailure(const std::string &path, const char *what, int error) {
    std::fprintf(stderr, "kavo: calendar file '%s' not saved: %s: %s\n", path.c_str(), what,
                 std::strerror(error ? error : EIO));
    return 1;
}

}  // namespace

std::string winCal_ComponentFileText(icalcomponent *component) {
    std::string text;
    if (!component) return text;
    icalcomponent_kind kind = icalcomponent_isa(component);
    const char *name = wincal_ComponentName(component);
    bool own_lines = kind != ICAL_VCALENDAR_COMPONENT && name;
    if (own_lines) {
        text += "BEGIN:";
        text += name;
        text += '\n';
        for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
             property; property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            std::string kept;
            if (wincal_IsNameMarker(property)) continue;
            if (wincal_IsKeptLine(property, &kept))
                text += kept + '\n';  // a line the parser could not read, as the file had it
            else
                wincal_AppendPropertyText(text, property);
        }
    }
    // Children through an iterator of our own: writing the file must not
    // move the calendar's shared position.
    for (icalcompiter child = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&child); icalcompiter_next(&child))
        text += winCal_ComponentFileText(icalcompiter_deref(&child));
    if (own_lines) {
        text += "END:";
        text += name;
        text += '\n';
    }
    return text;
}

std::string winCal_CalendarFileText(icalcomponent *calendar) {
    return kHeader + winCal_ComponentFileText(calendar) + kFooter;
}

int winCal_CommitCalendar(winCal_StoreState &state, wincal_CommitGuard *guard) {
    using kavo::platform::File_ToTextMode;
    if (!state.root) return 1;
    if (!state.changed) return 0;

    // The new text goes to a temporary file that replaces the calendar only
    // once it is complete and on disk; any failure leaves the old file.
    // What is written is hashed on the way when the caller wants the
    // fingerprint of the new file.
    kavo::platform::AtomicRewrite file;
    kavo::platform::Sha1 digest;
    auto write = [&](const std::string &text) {
        std::string bytes = File_ToTextMode(text);
        if (guard) digest.Update(bytes.data(), bytes.size());
        return file.Write(bytes);
    };
    if (!file.Begin(state.path)) return ReportFailure(state.path, "open", file.Error());
    if (!write(kHeader)) return ReportFailure(state.path, "write Header", file.Error());
    for (icalcompiter child = icalcomponent_begin_component(state.root, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&child); icalcompiter_next(&child)) {
        if (!write(winCal_ComponentFileText(icalcompiter_deref(&child))))
            return ReportFailure(state.path, "write", file.Error());
    }
    if (!write(kFooter)) return ReportFailure(state.path, "write Footer", file.Error());
    if (!file.Finish()) return ReportFailure(state.path, "commit", file.Error());
    // The caller's last look comes with its own report.
    if (guard && guard->before_replace && !guard->before_replace()) return 1;
    kavo::platform::FileFingerprint written;
    if (!file.Commit(guard ? &written.identity : nullptr)) return ReportFailure(state.path, "commit", file.Error());
    if (guard) {
        guard->fingerprinted = digest.Final(written.digest.data());
        kavo::platform::File_NoteRecency(&written);
        if (guard->fingerprinted) guard->written = written;
    }
    state.changed = false;
    return 0;
}
