/*
 * Reads vCalendar text into one record per VEVENT or VTODO. Run splits the text into logical lines
 * and hands them to Take, which waits for BEGIN:VCALENDAR and then sends each line to Begin, End
 * or Property according to its name and the component that is open. A record under construction
 * sits in item_ and moves to the output at its END. A failure empties the output, so the caller
 * gets all records or none. With a notes list, unreadable lines inside a calendar are repaired or
 * skipped and noted instead of failing the read.
 */
#include "host/vcal/reader.h"

#include <cstring>

#include "host/vcal/lines.h"
#include "host/vcal/slots.h"

namespace vcal {
namespace {

// Collects the encoding and character set flags of a property. An encoding may stand alone
// (QUOTED-PRINTABLE) or follow ENCODING=, so a parameter without '=' gets an empty key and is
// treated alike. Other parameters add no flag.
uint32_t FlagsOfParams(const std::vector<std::string> &params) {
    uint32_t flags = 0;
    for (const std::string &param : params) {
        std::string upper = UpperAscii(param);
        size_t eq = upper.find('=');
        std::string key = eq == std::string::npos ? "" : upper.substr(0, eq);
        std::string word = eq == std::string::npos ? upper : upper.substr(eq + 1);
        // The size test keeps a single quote character from being taken as both the opening and
        // the closing one.
        if (!word.empty() && word.front() == '"' && word.back() == '"' && word.size() >= 2)
            word = word.substr(1, word.size() - 2);
        if (key.empty() || key == "ENCODING") {
            if (word == "QUOTED-PRINTABLE") flags |= PROP_QUOTED_PRINTABLE;
            else if (word == "BASE64") flags |= PROP_BASE64;
            else if (word == "8BIT") flags |= PROP_8BIT;
        }
        if (key == "CHARSET") flags |= PROP_CHARSET;
    }
    return flags;
}

// A date without a time ("20261224"), as vCalendar 1.0 phones write the
// start of an all-day item.
bool IsDateOnly(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value.size() == 8 && value.find_first_not_of("0123456789") == std::string_view::npos;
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
    Reader(std::vector<ObjectPtr> &out, ReadError &error, std::vector<ReadError> *notes)
        : out_(out), error_(error), notes_(notes) {}

    bool Run(std::string_view text) {
        // Refused up front because the UID is copied as a C string, which a NUL would cut short.
        // The line number is one plus the line feeds before it.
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
            // Lines outside a calendar are not tried, since Take passes over them whatever they
            // hold.
            if (notes_ && in_calendar_ && !ParseContentLine(*line, probe, why)) {
                if (JoinBrokenLine(lines, i, joined)) {
                    Note(line->line, "broken where a blank belongs; joined with line " +
                                         std::to_string(lines[i + 1].line));
                    line = &joined;
                    // The second half is now part of joined and must not be read again as a line
                    // of its own.
                    ++i;
                } else {
                    Note(line->line, "skipped, it cannot be read (" + why + ")");
                    // Counts only lines of the item itself, not those of a component nested in it.
                    // End compares this with the lines that were read.
                    if (item_ && skipped_.empty()) ++item_lines_skipped_;
                    continue;
                }
            }
            if (!Take(*line)) return false;
        }
        // An open item is reported ahead of a component nested in it and of the calendar around
        // it.
        if (item_) return Fail(item_line_, "BEGIN:" + item_name_ + " without END:" + item_name_);
        if (!skipped_.empty())
            return Fail(skipped_line_, "BEGIN:" + skipped_.back() + " without END:" + skipped_.back());
        if (in_calendar_) return Fail(calendar_line_, "BEGIN:VCALENDAR without END:VCALENDAR");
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

    // Needs notes_ to be set. Run checks that itself, and End calls this only after lines were
    // skipped, which happens only with a notes list.
    void Note(int line, std::string message) { notes_->push_back(ReadError{line, std::move(message)}); }

    bool Take(const LogicalLine &logical) {
        // Outside any VCALENDAR only its BEGIN counts; mail headers and junk
        // around the objects are passed over.
        if (!in_calendar_) {
            std::string upper = UpperAscii(logical.text);
            while (!upper.empty() && (upper.back() == ' ' || upper.back() == '\t')) upper.pop_back();
            if (upper == "BEGIN:VCALENDAR") {
                in_calendar_ = true;
                calendar_line_ = logical.line;
            }
            return true;
        }
        ContentLine content;
        std::string why;
        if (!ParseContentLine(logical, content, why)) return Fail(logical.line, why);
        // Upper case without trailing blanks, for comparing component names and the version only;
        // Property gets the value as written.
        std::string value = UpperAscii(content.value);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();

        if (content.name == "BEGIN") return Begin(content.line, value);
        if (content.name == "END") return End(content.line, value);
        // BEGIN and END are handled before this test, because nested components must still be
        // matched while their contents are passed over.
        if (!skipped_.empty()) return true;
        if (item_) {
            ++item_lines_read_;
            return Property(content);
        }
        // rfind at position 0 tests for a prefix: "1.0" passes and "2.0" fails. Only a VERSION
        // directly in the calendar gets this far.
        if (content.name == "VERSION" && value.rfind("1.", 0) != 0)
            return Fail(content.line, "VERSION " + content.value +
                                          " is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)");
        return true;  // other calendar properties (PRODID, TZ, DAYLIGHT ...) are not kept
    }

    bool Begin(int line, const std::string &kind) {
        if (kind.empty()) return Fail(line, "BEGIN without a component name");
        // Anything but a VEVENT or VTODO directly in the calendar is passed over, including a
        // component inside an item. The stack of names lets End check the nesting.
        if (!skipped_.empty() || item_ || (kind != "VEVENT" && kind != "VTODO")) {
            if (kind == "VCALENDAR") return Fail(line, "BEGIN:VCALENDAR inside another component");
            // Set only for the outermost component being passed over.
            if (skipped_.empty()) skipped_line_ = line;
            skipped_.push_back(kind);
            return true;
        }
        item_.reset(NewObject());
        if (!item_) return Fail(line, "out of memory");
        item_->object_type = KAVO_OBJECT_TYPE_CALENDAR;
        // Four bytes, to include the terminating NUL.
        std::memcpy(item_->version, "1.0", 4);
        item_->item_kind = kind == "VEVENT" ? KAVO_ITEM_EVENT : KAVO_ITEM_TASK;
        item_name_ = kind;
        item_line_ = line;
        item_lines_read_ = item_lines_skipped_ = 0;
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
                return Fail(line, "END:" + kind + " inside " + item_name_ + " begun at line " +
                                      std::to_string(item_line_));
            // An item with no readable line is dropped rather than returned empty. One that had no
            // lines at all is kept, since nothing was skipped.
            if (item_lines_read_ == 0 && item_lines_skipped_ > 0) {
                Note(item_line_, item_name_ + " left out: none of its lines could be read");
                item_.reset();
                return true;
            }
            out_.push_back(std::move(item_));
            return true;
        }
        if (kind != "VCALENDAR") return Fail(line, "END:" + kind + " without BEGIN:" + kind);
        in_calendar_ = false;
        return true;
    }

    bool Property(const ContentLine &content) {
        if (content.name == "UID") {
            // A value as long as the field is refused too, because the copy below also needs room
            // for the terminating NUL. A later UID replaces an earlier one.
            if (content.value.size() >= sizeof(item_->id))
                return Fail(content.line, "UID longer than 511 characters");
            std::memcpy(item_->id, content.value.c_str(), content.value.size() + 1);
            return true;
        }
        int slot = SlotOfProperty(item_->item_kind, content.name);
        if (slot < 0) return true;  // no slot for it in the record
        // Must come before AppendNode: the slot is still empty only for the first DTSTART, which
        // alone decides. "20261224" makes the event all-day, while a value with a time does not.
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
    std::vector<ReadError> *notes_;  // null: every unreadable line fails the read
    bool in_calendar_ = false;
    int calendar_line_ = 0;
    // The VEVENT or VTODO being read; empty when none is open.
    ObjectPtr item_;
    std::string item_name_;
    int item_line_ = 0;
    // These two counts start from 0 at each item's BEGIN.
    int item_lines_read_ = 0;
    int item_lines_skipped_ = 0;
    std::vector<std::string> skipped_;  // unknown components being passed over
    int skipped_line_ = 0;
};

}  // namespace

std::string ReadError::Describe() const {
    // Without a line number the message stands alone.
    if (line <= 0) return message;
    return "line " + std::to_string(line) + ": " + message;
}

bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error,
                   std::vector<ReadError> *notes) {
    // Clears the results of an earlier read; notes is left as it is and only added to.
    out.clear();
    error = ReadError{};
    return Reader(out, error, notes).Run(text);
}

}  // namespace vcal
