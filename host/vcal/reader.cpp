#include "host/vcal/reader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/vcal/all_day_marks.h"
#include "host/vcal/device_zone.h"
#include "host/vcal/lines.h"
#include "host/vcal/slots.h"
#include "host/vcal/value_text.h"

namespace vcal {
namespace {

uint32_t FlagsOfParams(const std::vector<std::string> &params) {
    uint32_t flags = 0;
    for (const std::string &param : params) {
        std::string upper = UpperAscii(param);
        size_t eq = upper.find('=');
        std::string key = eq == std::string::npos ? "" : upper.substr(0, eq);
        std::string word = eq == std::string::npos ? upper : upper.substr(eq + 1);
        if (!word.empty() && word.front() == '"' && word.back() == '"' && word.size() >= 2)
            word = word.substr(1, word.size() - 2);
        if (key.empty() || key == "ENCODING") {
            if (word == "QUOTED-PRINTABLE")
                flags |= PROP_QUOTED_PRINTABLE;
            else if (word == "BASE64")
                flags |= PROP_BASE64;
            else if (word == "8BIT")
                flags |= PROP_8BIT;
        }
        if (key == "CHARSET") flags |= PROP_CHARSET;
    }
    return flags;
}

// A date without a time ("20261224"), as vCalendar 1.0 phones write the
// start of an all-day item.
bool IsDateOnly(std::string_view value) {
    value = WithoutTrailingBlanks(value);
    return value.size() == 8 && value.find_first_not_of("0123456789") == std::string_view::npos;
}

// The component name of a BEGIN or END value, upper case. Blanks after it
// are passed over as always; blanks before it and ':' after it, as some
// devices write them, are taken away and described in repair.
std::string ComponentName(std::string_view value, std::string &repair) {
    repair.clear();
    std::string name = UpperAscii(WithoutTrailingBlanks(value));
    if (!name.empty() && (name.front() == ' ' || name.front() == '\t')) {
        name = UpperAscii(WithoutBlanks(name));
        repair = "blank before the component name";
    }
    if (!name.empty() && name.back() == ':') {
        while (!name.empty() && (name.back() == ':' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
        repair += std::string(repair.empty() ? "" : " and ") + "':' after the component name";
    }
    return name;
}

// The vCalendar version that a VERSION line gives, or the reason it gives
// none: "" for 1.x; "iCalendar" for 2.0, the version of iCalendar (RFC
// 5545 knows no other); "other" for anything else.
std::string VersionKind(const std::string &version) {
    if (version.rfind("1.", 0) == 0) return "";
    size_t zeros = version.find_first_not_of('0', 2);
    if (version == "2" || (version.rfind("2.", 0) == 0 && version.size() > 2 && zeros == std::string::npos))
        return "iCalendar";
    return "other";
}

// Time properties whose floating date-times are meant in the device's zone.
bool HoldsMoments(std::string_view name, bool all_day) {
    if (name == "AALARM" || name == "DALARM") return true;
    if (all_day) return false;  // an all-day item's dates have no zone
    return name == "DTSTART" || name == "DTEND" || name == "DUE" || name == "COMPLETED" || name == "EXDATE" ||
           name == "RRULE";
}

// Lines i and i + 1 as one line broken in place of a blank: line i has no
// ':' and line i + 1 does not start with a property name, and joined with a
// blank they read as a property line.
bool JoinBrokenLine(const std::vector<LogicalLine> &lines, size_t i, LogicalLine &joined) {
    // "ATTENDEE;CN=Front" followed by "Desk:x" passes both tests, as DESK is no property name, and
    // is joined to "ATTENDEE;CN=Front Desk:x".
    if (i + 1 >= lines.size() || lines[i].text.find(':') != std::string::npos) return false;
    if (IsVCalendarPropertyName(LeadingName(lines[i + 1].text))) return false;
    joined = LogicalLine{lines[i].line, lines[i].text + " " + lines[i + 1].text};
    ContentLine probe;
    std::string why;
    // A trial parse whose result is thrown away; the caller parses the joined line again in Take.
    return ParseContentLine(joined, probe, why);
}

// Builds the records of one pass over the content lines.
class Reader {
public:
    Reader(std::vector<ObjectPtr> &out, ReadError &error, std::vector<ReadError> *notes, bool repair)
        : out_(out), error_(error), notes_(notes), repair_(repair) {}

    bool Run(std::string_view text) {
        if (text.find('\0') != std::string_view::npos) {
            int line = 1;
            for (char c : text.substr(0, text.find('\0'))) line += c == '\n';
            return Fail(line, "NUL byte in the text");
        }
        const std::vector<LogicalLine> lines = SplitLogicalLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const LogicalLine *line = &lines[i];
            LogicalLine joined;
            ContentLine probe;
            std::string why;
            if (repair_ && in_calendar_ && !ParseContentLine(*line, probe, why)) {
                if (JoinBrokenLine(lines, i, joined)) {
                    Note(line->line,
                         "broken where a blank belongs; joined with line " + std::to_string(lines[i + 1].line));
                    line = &joined;
                    ++i;
                } else {
                    Note(line->line, "skipped, it cannot be read (" + why + ")");
                    if (item_ && skipped_.empty()) ++item_lines_skipped_;
                    continue;
                }
            }
            if (!Take(*line)) return false;
        }
        if (item_) return Fail(item_line_, "BEGIN:" + item_name_ + " without END:" + item_name_);
        if (!skipped_.empty())
            return Fail(skipped_line_, "BEGIN:" + skipped_.back() + " without END:" + skipped_.back());
        if (in_calendar_) return Fail(calendar_line_, "BEGIN:VCALENDAR without END:VCALENDAR");
        NoteLeftOut();
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement.
    bool Fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        out_.clear();
        return false;
    }

    void Note(int line, std::string message) {
        if (notes_) notes_->push_back(ReadError{line, std::move(message)});
    }

    // A repair of a line that a careful reader can read: noted, or with
    // strict reading the reason the file is refused.
    bool Repair(int line, const std::string &message, const std::string &refusal) {
        if (!repair_) return Fail(line, refusal);
        Note(line, message);
        return true;
    }

    // Which properties the records could not carry: one note for the file,
    // each property named once with the line of its first instance.
    void NoteLeftOut() {
        std::vector<std::pair<int, std::string>> entries;
        for (const auto &[name, seen] : left_out_) {
            std::string entry = name + " (line " + std::to_string(seen.line);
            if (seen.count > 1) entry += ", " + std::to_string(seen.count) + " times";
            entries.emplace_back(seen.line, entry + ")");
        }
        if (entries.empty()) return;
        std::sort(entries.begin(), entries.end());
        std::string message = "left out, as the host's records have no place for them: ";
        for (size_t i = 0; i < entries.size(); ++i) message += (i ? ", " : "") + entries[i].second;
        Note(entries.front().first, message);
    }

    // A property that the item's record has no slot for; named with the
    // kind of item where the other kind has one (a task's LOCATION).
    void LeaveOut(const ContentLine &content) {
        uint8_t kind = item_->item_kind;
        uint8_t other = kind == KAVO_ITEM_EVENT ? KAVO_ITEM_TASK : KAVO_ITEM_EVENT;
        std::string name = SlotOfProperty(other, content.name) < 0 ? content.name
                           : kind == KAVO_ITEM_EVENT               ? "an event's " + content.name
                                                                   : "a task's " + content.name;
        LeftOut &seen = left_out_[name];
        if (seen.count++ == 0) seen.line = content.line;
    }

    bool Take(const LogicalLine &logical) {
        // Outside any VCALENDAR only its BEGIN counts; mail headers and junk
        // around the objects are passed over.
        if (!in_calendar_) {
            ContentLine content;
            std::string why, repair;
            if (!ParseContentLine(logical, content, why) || content.name != "BEGIN" || !content.params.empty() ||
                ComponentName(content.value, repair) != "VCALENDAR")
                return true;
            if (!repair.empty() &&
                !Repair(logical.line, repair + " taken away (" + std::string(WithoutBlanks(logical.text)) + ")",
                        repair + " (" + std::string(WithoutBlanks(logical.text)) + ")"))
                return false;
            in_calendar_ = true;
            calendar_line_ = logical.line;
            calendar_first_item_ = out_.size();
            zone_ = DeviceZone();
            return true;
        }
        ContentLine content;
        std::string why;
        if (!ParseContentLine(logical, content, why)) return Fail(logical.line, why);

        if (content.name == "BEGIN" || content.name == "END") {
            std::string repair;
            std::string kind = ComponentName(content.value, repair);
            if (!repair.empty() &&
                !Repair(content.line, repair + " taken away (" + std::string(WithoutBlanks(logical.text)) + ")",
                        repair + " (" + std::string(WithoutBlanks(logical.text)) + ")"))
                return false;
            return content.name == "BEGIN" ? Begin(content.line, kind) : End(content.line, kind);
        }
        if (!skipped_.empty()) return true;
        if (item_) {
            ++item_lines_read_;
            return Property(content);
        }
        return CalendarProperty(content);
    }

    // VERSION is checked; TZ and DAYLIGHT give the device's zone; other
    // calendar properties (PRODID ...) are not kept.
    bool CalendarProperty(const ContentLine &content) {
        uint32_t flags = FlagsOfParams(content.params);
        std::string value(WithoutBlanks(DecodeTransfer(content.value, flags)));
        if (content.name == "VERSION") {
            std::string kind = VersionKind(value);
            if (kind == "iCalendar")
                return Fail(content.line,
                            "VERSION " + value + " is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)");
            if (kind == "other")
                return Repair(content.line, "VERSION " + value + " is not 1.0; read as vCalendar 1.0",
                              "VERSION " + value + " is not vCalendar 1.0");
        } else if (content.name == "TZ") {
            if (!zone_.SetStandard(value))
                Note(content.line, "TZ:" + value + " is no offset from UTC; floating times are read as local time");
        } else if (content.name == "DAYLIGHT") {
            if (!zone_.AddDaylight(value)) Note(content.line, "DAYLIGHT:" + value + " cannot be read; left out");
        }
        return true;
    }

    // At the end of a VCALENDAR: the floating times of its items are moved
    // from the device's zone to UTC.
    bool PlaceInDeviceZone() {
        if (!zone_.Known()) return true;
        for (size_t i = calendar_first_item_; i < out_.size(); ++i) {
            tKAVO_Object &rec = *out_[i];
            for (int slot = 0; slot < KAVO_FIELD_SLOTS; ++slot) {
                if (!HoldsMoments(PropertyOfSlot(rec.item_kind, slot), rec.all_day)) continue;
                for (tKAVO_PropNode *node = rec.fields[slot]; node; node = node->next) {
                    if (!node->values || !node->values->text || (node->flags & (PROP_QUOTED_PRINTABLE | PROP_BASE64)))
                        continue;
                    std::string moved = zone_.FloatingToUtc(node->values->text);
                    if (moved != node->values->text && !SetFirstValue(node, moved)) return false;
                }
            }
        }
        return true;
    }

    bool Begin(int line, const std::string &kind) {
        if (kind.empty()) return Fail(line, "BEGIN without a component name");
        if (!skipped_.empty() || item_ || (kind != "VEVENT" && kind != "VTODO")) {
            if (kind == "VCALENDAR") return Fail(line, "BEGIN:VCALENDAR inside another component");
            if (skipped_.empty()) skipped_line_ = line;
            skipped_.push_back(kind);
            return true;
        }
        item_.reset(NewObject());
        if (!item_) return Fail(line, "out of memory");
        item_->object_type = KAVO_OBJECT_TYPE_CALENDAR;
        std::memcpy(item_->version, "1.0", 4);
        item_->item_kind = kind == "VEVENT" ? KAVO_ITEM_EVENT : KAVO_ITEM_TASK;
        item_name_ = kind;
        item_line_ = line;
        item_lines_read_ = item_lines_skipped_ = 0;
        entry_type_.clear();
        return true;
    }

    bool End(int line, const std::string &kind) {
        if (!skipped_.empty()) {
            if (kind != skipped_.back())
                return Fail(line, "END:" + kind + " where END:" + skipped_.back() + " was expected");
            skipped_.pop_back();
            return true;
        }
        if (item_) {
            if (kind != item_name_)
                return Fail(line,
                            "END:" + kind + " inside " + item_name_ + " begun at line " + std::to_string(item_line_));
            if (item_lines_read_ == 0 && item_lines_skipped_ > 0) {
                Note(item_line_, item_name_ + " left out: none of its lines could be read");
                item_.reset();
                return true;
            }
            std::string mark;
            if (!MarkAllDay(*item_, entry_type_, mark)) return Fail(item_line_, "out of memory");
            if (!mark.empty())
                Note(item_line_, item_name_ + " marked all-day (" + mark + "); read as an all-day event");
            out_.push_back(std::move(item_));
            return true;
        }
        if (kind != "VCALENDAR") return Fail(line, "END:" + kind + " without BEGIN:" + kind);
        if (!PlaceInDeviceZone()) return Fail(line, "out of memory");
        in_calendar_ = false;
        return true;
    }

    bool Property(const ContentLine &content) {
        if (content.name == "UID") {
            if (content.value.size() >= sizeof(item_->id)) return Fail(content.line, "UID longer than 511 characters");
            std::memcpy(item_->id, content.value.c_str(), content.value.size() + 1);
            return true;
        }
        if (content.name == "X-EPOCAGENDAENTRYTYPE") entry_type_ = content.value;
        int slot = SlotOfProperty(item_->item_kind, content.name);
        if (slot < 0) {
            if (content.name != "X-EPOCAGENDAENTRYTYPE") LeaveOut(content);
            return true;
        }
        if (content.name == "DTSTART" && item_->item_kind == KAVO_ITEM_EVENT && !item_->fields[slot])
            item_->all_day = IsDateOnly(content.value) ? 1 : 0;
        tKAVO_PropNode *node = AppendNode(item_.get(), slot);
        if (!node) return Fail(content.line, "out of memory");
        node->flags = FlagsOfParams(content.params);
        for (const std::string &param : content.params)
            if (!AppendParam(node, param)) return Fail(content.line, "out of memory");
        if (!AppendValue(node, content.value)) return Fail(content.line, "out of memory");
        return true;
    }

    std::vector<ObjectPtr> &out_;
    ReadError &error_;
    std::vector<ReadError> *notes_;  // null: nothing is noted
    bool repair_;                    // false: every unreadable line fails the read
    bool in_calendar_ = false;
    int calendar_line_ = 0;
    size_t calendar_first_item_ = 0;  // in out_
    DeviceZone zone_;                 // of the current VCALENDAR
    ObjectPtr item_;
    std::string item_name_;
    int item_line_ = 0;
    int item_lines_read_ = 0;
    int item_lines_skipped_ = 0;
    std::string entry_type_;            // X-EPOCAGENDAENTRYTYPE of the item
    std::vector<std::string> skipped_;  // unknown components being passed over
    int skipped_line_ = 0;
    struct LeftOut {
        int line = 0;  // of the first one
        int count = 0;
    };
    std::map<std::string, LeftOut> left_out_;  // by the name given in the note
};

}  // namespace

std::string ReadError::Describe() const {
    // Without a line number the message stands alone.
    if (line <= 0) return message;
    return "line " + std::to_string(line) + ": " + message;
}

bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error,
                   std::vector<ReadError> *notes) {
    out.clear();
    error = ReadError{};
    return Reader(out, error, notes, notes != nullptr).Run(text);
}

bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error, std::vector<ReadError> &notes,
                   bool strict) {
    out.clear();
    error = ReadError{};
    return Reader(out, error, &notes, !strict).Run(text);
}

}  // namespace vcal
