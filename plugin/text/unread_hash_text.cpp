/*
 * Builds an item's hash text in one pass over its lines, giving up at the first line whose
 * serialisation is not certain. Boundary lines are copied as they stand, the item's own X- lines
 * are left out, and other lines are unfolded, checked and folded again as libical would. The same
 * pass records where stamp lines stand and where the properties end.
 */
#include "plugin/text/unread_hash_text.h"

#include <strings.h>

#include <cstring>

#include "plugin/text/content_line.h"
#include "plugin/text/line_serialised.h"
#include "plugin/text/stamp_line.h"

namespace {

bool IsStoredHashLine(std::string_view line) {
    const std::string_view name = wincal_LineName(line);
    return name.size() == std::strlen(kStoredHashName) && strncasecmp(name.data(), kStoredHashName, name.size()) == 0;
}

icalcomponent_kind ItemKind(std::string_view begin_line) {
    if (begin_line == "BEGIN:VEVENT") return ICAL_VEVENT_COMPONENT;
    if (begin_line == "BEGIN:VTODO") return ICAL_VTODO_COMPONENT;
    return ICAL_NO_COMPONENT;
}

}  // namespace

bool wincal_UnreadItemHashText(std::string_view item_text, std::string *out, wincal_UnreadItemLayout *layout) {
    out->clear();
    *layout = {};
    wincal_ContentLines lines(item_text);
    size_t start = 0, length = 0;
    bool folded = false;
    if (!lines.Next(&start, &length)) return false;
    const icalcomponent_kind kind = ItemKind(item_text.substr(start, length));
    if (kind == ICAL_NO_COMPONENT) return false;
    out->append(item_text.substr(start, length)).push_back('\n');
    std::string scratch;
    bool in_alarm = false, children_met = false;
    while (lines.Next(&start, &length, &folded)) {
        const std::string_view raw = item_text.substr(start, length);
        // Boundaries are in the writer's form (the scan saw to it).
        if (raw == "BEGIN:VALARM" || raw == "END:VALARM") {
            // Only the first alarm boundary sets this; a later one would place an added property
            // after an alarm.
            if (!children_met) layout->properties_end = static_cast<uint32_t>(start);
            children_met = true;
            in_alarm = raw[0] == 'B';
            out->append(raw).push_back('\n');
            continue;
        }
        if (!in_alarm && raw.starts_with("END:")) {
            if (!children_met) layout->properties_end = static_cast<uint32_t>(start);
            out->append(raw).push_back('\n');
            // The END line's line feed must be the last byte: trailing text or a missing line feed
            // gives false.
            return start + length + 1 == item_text.size();
        }
        const std::string_view line = wincal_ParserLine(raw, true, &scratch, folded);
        // X- lines inside an alarm are not skipped; they must pass the form check and enter the
        // hash text.
        if (!in_alarm && line.starts_with("X-")) {
            // The hash covers no extension property of the item itself.
            if (IsStoredHashLine(line) && layout->stamp_lines++ == 0) {
                // Later stamp lines are only counted. A 27-letter stamp right after "BEGIN:VEVENT"
                // gives stamp_at 13 and stamp_length 14 + 1 + 27 + 1 = 43.
                layout->stamp_at = static_cast<uint32_t>(start);
                layout->stamp_length = static_cast<uint32_t>(length + 1);
            }
            continue;
        }
        // The hash text holds the item's properties before its alarms: a
        // property after an alarm is for the parser (the open reads such
        // items anyway).
        if (!in_alarm && children_met) return false;
        const icalcomponent_kind parent = in_alarm ? ICAL_VALARM_COMPONENT : kind;
        if (!wincal_IsSerialisedForm(parent, line)) return false;
        wincal_AppendFoldedAsLibical(*out, line);
    }
    // The lines ran out before the item's END line. As with every false, *out may hold a partial
    // text that must not be hashed.
    return false;
}
