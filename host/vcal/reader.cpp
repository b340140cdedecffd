#include "host/vcal/reader.h"

#include <cstring>

#include "host/vcal/lines.h"
#include "host/vcal/slots.h"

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
            if (word == "QUOTED-PRINTABLE") flags |= PROP_QUOTED_PRINTABLE;
            else if (word == "BASE64") flags |= PROP_BASE64;
            else if (word == "8BIT") flags |= PROP_8BIT;
        }
        if (key == "CHARSET") flags |= PROP_CHARSET;
    }
    return flags;
}

// Builds the records of one pass over the content lines.
class Reader {
public:
    Reader(std::vector<ObjectPtr> &out, ReadError &error) : out_(out), error_(error) {}

    bool Run(std::string_view text) {
        if (text.find('\0') != std::string_view::npos) {
            int line = 1;
            for (char c : text.substr(0, text.find('\0'))) line += c == '\n';
            return Fail(line, "NUL byte in the text");
        }
        for (const LogicalLine &logical : SplitLogicalLines(text))
            if (!Take(logical)) return false;
        if (item_) return Fail(item_line_, "BEGIN:" + item_name_ + " without END:" + item_name_);
        if (!skipped_.empty())
            return Fail(skipped_line_, "BEGIN:" + skipped_.back() + " without END:" + skipped_.back());
        if (in_calendar_) return Fail(calendar_line_, "BEGIN:VCALENDAR without END:VCALENDAR");
        return true;
    }

private:
    bool Fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        out_.clear();
        return false;
    }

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
        std::string value = UpperAscii(content.value);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();

        if (content.name == "BEGIN") return Begin(content.line, value);
        if (content.name == "END") return End(content.line, value);
        if (!skipped_.empty()) return true;
        if (item_) return Property(content);
        if (content.name == "VERSION" && value.rfind("1.", 0) != 0)
            return Fail(content.line, "VERSION " + content.value +
                                          " is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)");
        return true;  // other calendar properties (PRODID, TZ, DAYLIGHT ...) are not kept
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
            out_.push_back(std::move(item_));
            return true;
        }
        if (kind != "VCALENDAR") return Fail(line, "END:" + kind + " without BEGIN:" + kind);
        in_calendar_ = false;
        return true;
    }

    bool Property(const ContentLine &content) {
        if (content.name == "UID") {
            if (content.value.size() >= sizeof(item_->id))
                return Fail(content.line, "UID longer than 511 characters");
            std::memcpy(item_->id, content.value.c_str(), content.value.size() + 1);
            return true;
        }
        int slot = SlotOfProperty(item_->item_kind, content.name);
        if (slot < 0) return true;  // no slot for it in the record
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
    bool in_calendar_ = false;
    int calendar_line_ = 0;
    ObjectPtr item_;
    std::string item_name_;
    int item_line_ = 0;
    std::vector<std::string> skipped_;  // unknown components being passed over
    int skipped_line_ = 0;
};

}  // namespace

std::string ReadError::Describe() const {
    if (line <= 0) return message;
    return "line " + std::to_string(line) + ": " + message;
}

bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error) {
    out.clear();
    error = ReadError{};
    return Reader(out, error).Run(text);
}

}  // namespace vcal
