#include "plugin/text/calendar_scan.h"

#include <string>

#include "platform/memory_advice.h"
#include "plugin/text/content_line.h"
#include "plugin/text/line_certainty.h"
#include "plugin/text/stamp_line.h"

namespace {

constexpr std::string_view kCalendarBegin = "BEGIN:VCALENDAR\n";
constexpr std::string_view kCalendarEnd = "END:VCALENDAR\n";

bool NameEquals(std::string_view name, std::string_view wanted) {
    return name.size() == wanted.size() && wincal_SameLetterCase(name.data(), wanted.data(), wanted.size());
}

// Whether the line begins with the name (letter case aside): else its name
// cannot be that one, and it need not be taken out.
bool NamedMaybe(std::string_view line, std::string_view name) {
    return line.size() > name.size() && wincal_SameLetterCase(line.data(), name.data(), name.size());
}

// The kind of a component line in the writer's form ("BEGIN:VEVENT"), for
// the names the plain layout takes; ICAL_NO_COMPONENT for any other.
icalcomponent_kind PlainBoundary(std::string_view line, std::string_view word) {
    if (!line.starts_with(word)) return ICAL_NO_COMPONENT;
    const std::string_view name = line.substr(word.size());
    if (name == "VEVENT") return ICAL_VEVENT_COMPONENT;
    if (name == "VTODO") return ICAL_VTODO_COMPONENT;
    if (name == "VALARM") return ICAL_VALARM_COMPONENT;
    if (name == "VTIMEZONE") return ICAL_VTIMEZONE_COMPONENT;
    if (name == "STANDARD") return ICAL_XSTANDARD_COMPONENT;
    if (name == "DAYLIGHT") return ICAL_XDAYLIGHT_COMPONENT;
    return ICAL_NO_COMPONENT;
}

class Scan {
public:
    explicit Scan(std::string_view text) : text_(text), lines_(text) {}

    bool Run(wincal_CalendarScan *scan) {
        uids_ = &scan->uids;
        // The calendar's BEGIN line was checked by the caller.
        size_t start = 0, length = 0;
        bool folded = false;
        lines_.Next(&start, &length);
        std::string scratch;
        for (size_t expected = start + length + 1; lines_.Next(&start, &length, &folded);
             expected = start + length + 1) {
            // A line that does not start where the last one ended comes
            // after an empty line, which the lines skip.
            if (start != expected) return false;
            const std::string_view raw = text_.substr(start, length);
            const std::string_view line = wincal_ParserLine(raw, true, &scratch, folded);
            // (Only a line whose name begins with B or E can be a boundary.)
            const char first = line[0];
            const bool maybe_boundary = first == 'B' || first == 'b' || first == 'E' || first == 'e';
            const wincal_Boundary boundary = !maybe_boundary             ? wincal_Boundary::kNone
                                             : raw.starts_with("BEGIN:") ? wincal_Boundary::kBegin  // the writer's form
                                             : raw.starts_with("END:")   ? wincal_Boundary::kEnd
                                                                         : wincal_BoundaryOf(line);
            if (boundary == wincal_Boundary::kNone) {
                if (!PropertyLine(start, raw, line)) return false;
                continue;
            }
            // A boundary libical reads as one must be in the writer's form.
            const bool begin = boundary == wincal_Boundary::kBegin;
            const icalcomponent_kind kind = PlainBoundary(raw, begin ? "BEGIN:" : "END:");
            if (kind == ICAL_NO_COMPONENT && !(!begin && raw == "END:VCALENDAR")) return false;
            if (begin ? !Begin(kind, start) : !End(kind, start + length + 1, &scan->items)) return false;
            if (done_) return start + length + 1 == text_.size();
        }
        return false;  // no END:VCALENDAR
    }

private:
    bool Begin(icalcomponent_kind kind, size_t start) {
        switch (depth_) {
        case 1:
            if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT) {
                item_ = wincal_ScannedItem{};
                stamp_met_ = false;
                item_.begin = static_cast<uint32_t>(start);
                item_.kind = kind;
                open_[1] = kind;
                depth_ = 2;
                return true;
            }
            if (kind != ICAL_VTIMEZONE_COMPONENT) return false;
            break;
        case 2:
            if (open_[1] == ICAL_VTIMEZONE_COMPONENT) {
                if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) return false;
            } else if (kind == ICAL_VALARM_COMPONENT) {
                children_met_ = true;
                ++item_.alarms;
            } else {
                return false;
            }
            break;
        default: return false;
        }
        open_[depth_++] = kind;
        return true;
    }

    bool End(icalcomponent_kind kind, size_t end, std::vector<wincal_ScannedItem> *items) {
        if (depth_ == 1) {
            if (kind != ICAL_NO_COMPONENT) return false;  // END:VCALENDAR
            done_ = true;
            return true;
        }
        if (open_[depth_ - 1] != kind) return false;
        --depth_;
        if (depth_ == 1 && (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)) {
            item_.end = static_cast<uint32_t>(end);
            items->push_back(std::move(item_));
            children_met_ = false;
        }
        return true;
    }

    bool PropertyLine(size_t start, std::string_view raw, std::string_view line) {
        if (depth_ == 1 || open_[1] == ICAL_VTIMEZONE_COMPONENT) return true;  // given to the parser at the open
        const icalcomponent_kind parent = open_[depth_ - 1];
        const char first = line[0];
        // The item's first UID line: its value is read, which tells as well
        // whether the line is clean (a UID line is clean only as TEXT).
        if (depth_ == 2 && (first == 'U' || first == 'u') && !item_.facts.has_uid && NamedMaybe(line, "UID") &&
            NameEquals(wincal_LineName(line), "UID")) {
            if (!wincal_CleanTextValue(line, &uid_) || uids_->size() >= UINT32_MAX - uid_.size() - 1) return false;
            if (children_met_) item_.verbatim = false;
            item_.facts.uid_at = static_cast<uint32_t>(uids_->size());
            uids_->append(uid_).push_back('\0');
            item_.facts.has_uid = true;
            return true;
        }
        if (!wincal_IsCleanItemLine(parent, line)) return false;
        if (depth_ != 2) return true;
        // The writer writes a component's properties before its children.
        if (children_met_) item_.verbatim = false;
        if (first == 'X' || first == 'x') {
            ExactStamp(start, raw);
            if (!stamp_met_ && NamedMaybe(line, kStoredHashName) &&
                NameEquals(wincal_LineName(line), kStoredHashName)) {
                stamp_met_ = true;
                const std::string_view value = raw == line ? wincal_StampLineValue(line) : std::string_view();
                item_.facts.stamp_known = !value.empty();
                if (!value.empty())
                    item_.facts.stamp_at = static_cast<uint32_t>(start + (value.data() - raw.data()) - item_.begin);
                item_.facts.stamp_length = static_cast<uint16_t>(value.size());  // at most 27 letters
            }
        }
        return true;
    }

    // Counts the item's own lines in the stamp's exact form.
    void ExactStamp(size_t start, std::string_view raw) {
        if (item_.facts.exact_stamps == 2 || wincal_StampLineValue(raw).empty()) return;
        if (item_.facts.exact_stamps++ == 0) {
            item_.facts.exact_stamp_at = static_cast<uint32_t>(start - item_.begin);
            item_.facts.exact_stamp_length = static_cast<uint16_t>(raw.size() + 1);  // with its line feed
        }
    }

    std::string_view text_;
    wincal_ContentLines lines_;
    int depth_ = 1;  // inside the calendar
    icalcomponent_kind open_[3] = {ICAL_VCALENDAR_COMPONENT, ICAL_NO_COMPONENT, ICAL_NO_COMPONENT};
    wincal_ScannedItem item_;
    bool children_met_ = false;
    bool stamp_met_ = false;  // the item's first X-BT-COMP-HASH line
    std::string *uids_ = nullptr;
    std::string uid_;
    bool done_ = false;
};

}  // namespace

std::optional<wincal_CalendarScan> wincal_ScanCalendar(std::string_view text, bool without_cr) {
    if (text.size() >= UINT32_MAX || !text.starts_with(kCalendarBegin) || !text.ends_with(kCalendarEnd)) return {};
    // (An empty line is found by the scan.)
    if (!without_cr && text.find('\r') != std::string_view::npos) return {};
    wincal_CalendarScan scan;
    // Room for items of about 400 bytes each at once; more as they come.
    scan.items.reserve(text.size() / 400 + 16);
    // and for their UIDs, of about 40 bytes each.
    scan.uids.reserve(scan.items.capacity() * 40);
    // Both are filled to about their room: made present at once.
    kavo::platform::Memory_AdviseFill(scan.items.data(), scan.items.capacity() * sizeof(wincal_ScannedItem));
    kavo::platform::Memory_AdviseFill(scan.uids.data(), scan.uids.capacity());
    if (!Scan(text).Run(&scan)) return {};
    return scan;
}
