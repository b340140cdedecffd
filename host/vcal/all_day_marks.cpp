/*
 * Turns a timed event into an all-day one when its entry type or its times say so. MarkAllDay
 * reads both times through TimeOfSlot, picks the mark and the date after the last day, and writes
 * to the record only after that. A start that is missing, unreadable or already a plain date
 * leaves the record as it was.
 */
#include "host/vcal/all_day_marks.h"

#include <optional>

#include "host/vcal/lines.h"
#include "host/vcal/record.h"
#include "host/vcal/slots.h"
#include "host/vcal/time_text.h"

namespace vcal {
namespace {

std::optional<TimeText> TimeOfSlot(const tKAVO_Object &rec, int slot) {
    const tKAVO_PropNode *node = slot >= 0 ? rec.fields[slot] : nullptr;
    if (!node || !node->values || !node->values->text) return std::nullopt;
    // Encoded text is not decoded here, so such a value counts as absent.
    if (node->flags & (PROP_QUOTED_PRINTABLE | PROP_BASE64)) return std::nullopt;
    return ParseTimeText(node->values->text);
}

bool AtSeconds(const TimeText &t, int hour, int minute, int second) {
    return t.hour == hour && t.minute == minute && t.second == second;
}

// Whether date a lies before date b.
bool Before(const TimeText &a, const TimeText &b) { return SecondsOf(DateAfter(a, 0)) < SecondsOf(DateAfter(b, 0)); }

}  // namespace

bool MarkAllDay(tKAVO_Object &rec, std::string_view entry_type, std::string &mark) {
    mark.clear();
    if (rec.item_kind != KAVO_ITEM_EVENT || rec.all_day) return true;
    const int start_slot = SlotOfProperty(KAVO_ITEM_EVENT, "DTSTART");
    const int end_slot = SlotOfProperty(KAVO_ITEM_EVENT, "DTEND");
    std::optional<TimeText> start = TimeOfSlot(rec, start_slot);
    if (!start || !start->has_time) return true;
    std::optional<TimeText> end = TimeOfSlot(rec, end_slot);

    std::string type = UpperAscii(WithoutBlanks(entry_type));
    TimeText after_last;  // the date after the last day
    if (type == "ANNIVERSARY" || type == "EVENT") {
        mark = "X-EPOCAGENDAENTRYTYPE:" + type;
        TimeText last = *start;
        // An end at midnight does not take in its own day: 10 May 09:00 to 12 May 00:00 has 11 May
        // as its last day, while an end at 12 May 10:00 has 12 May. Without an end on a later
        // date, the start's day is the last.
        if (end && Before(*start, *end)) last = AtSeconds(*end, 0, 0, 0) ? DateAfter(*end, -1) : *end;
        after_last = DateAfter(last, 1);
    } else if (!start->utc && AtSeconds(*start, 0, 0, 0) && end && end->has_time && !end->utc) {
        // The same day is allowed: 10 May 00:00 to 10 May 23:59 gives 11 May as the new end. An
        // end dated before the start gets no mark.
        if ((AtSeconds(*end, 23, 59, 0) || AtSeconds(*end, 23, 59, 59)) && !Before(*end, *start)) {
            mark = end->second ? "00:00 to 23:59:59" : "00:00 to 23:59";
            after_last = DateAfter(*end, 1);
        } else if (AtSeconds(*end, 0, 0, 0) && Before(*start, *end)) {
            mark = "00:00 to 00:00 of a later day";
            // The end already falls on the day after the last one, so no day is added.
            after_last = DateAfter(*end, 0);
        }
    }
    if (mark.empty()) return true;

    tKAVO_PropNode *end_node = rec.fields[end_slot];
    std::string end_text = FormatTimeText(after_last);
    // An event without an end gets a new node for it.
    bool ok = end_node ? SetFirstValue(end_node, end_text) : AppendValue(AppendNode(&rec, end_slot), end_text);
    if (!ok || !SetFirstValue(rec.fields[start_slot], FormatTimeText(DateAfter(*start, 0)))) {
        mark.clear();
        return false;
    }
    // Set only after both values are written, so a failed write cannot leave a record marked
    // all-day.
    rec.all_day = 1;
    return true;
}

}  // namespace vcal
