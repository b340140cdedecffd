#include "host/vcal/writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/vcal/lines.h"
#include "host/vcal/slots.h"
#include "host/vcal/time_text.h"

namespace vcal {
namespace {

constexpr size_t kMaxLine = 76;

bool HasQuotedPrintableParam(const tKAVO_PropNode &node) {
    if (node.flags & PROP_QUOTED_PRINTABLE) return true;
    for (const tKAVO_PropText *p = node.params; p; p = p->next)
        if (p->text && UpperAscii(p->text).find("QUOTED-PRINTABLE") != std::string::npos) return true;
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Appends a quoted-printable line, cut with soft line breaks ("=" at the end)
// so that no line is longer than kMaxLine and no "=XX" is split. The name
// and parameters (the first value_start characters) are never cut, since a
// reader finds the encoding there. A line that starts with a blank reads as
// a folded line to readers that unfold before they decode, so a cut moves
// back to the last non-blank before a run of blanks; where the run is too
// long for that, the blank that would start the next line is written as
// "=20" (a tab as "=09"), which decodes to the same text. Each cut looks at
// most one line back, so the time is linear in the length of the line.
void AppendSoftBroken(std::string &out, std::string_view line, size_t value_start) {
    std::string lead;  // an encoded blank that opens the current output line
    size_t begin = 0;  // the current output line goes on with line[begin]
    for (;;) {
        // Every line keeps at least one character of the value.
        size_t min_cut = std::max(begin + 1, value_start + 1);
        if (lead.size() + (line.size() - begin) <= kMaxLine || line.size() <= min_cut) break;
        size_t cut = std::max(begin + (kMaxLine - 1 - lead.size()), min_cut);  // room for the '='
        size_t back = cut;
        while (back > min_cut && IsBlank(line[back])) --back;
        if (!IsBlank(line[back])) cut = back;
        // Keep an "=XX" triple whole: cut before it, or after it when the
        // line could not keep anything else.
        for (size_t k = 1; k <= 2 && k <= cut - begin; ++k)
            if (line[cut - k] == '=') {
                cut = cut - k >= min_cut ? cut - k : cut - k + 3;
                break;
            }
        if (cut >= line.size()) break;
        out += lead;
        out.append(line.substr(begin, cut - begin));
        out += "=\r\n";
        lead.clear();
        begin = cut;
        if (IsBlank(line[begin])) {
            lead = line[begin] == ' ' ? "=20" : "=09";
            ++begin;
        }
    }
    out += lead;
    out.append(line.substr(begin));
    out += "\r\n";
}

// The date an all-day event's DTSTART or DTEND value gives, when it holds a
// time: a start its day; an end that is not midnight the day after it.
std::optional<std::string> AllDayDate(std::string_view name, const tKAVO_PropNode &node) {
    if (!node.values || !node.values->text || (node.flags & (PROP_QUOTED_PRINTABLE | PROP_BASE64))) return std::nullopt;
    std::optional<TimeText> time = ParseTimeText(node.values->text);
    if (!time || !time->has_time) return std::nullopt;
    bool midnight = time->hour == 0 && time->minute == 0 && time->second == 0;
    return FormatTimeText(DateAfter(*time, name == "DTEND" && !midnight ? 1 : 0));
}

// date: the text that stands for the node's first value (an all-day
// event's date), or nullopt for the value itself.
void AppendNode(std::string &out, std::string_view name, const tKAVO_PropNode &node,
                const std::optional<std::string> &date) {
    bool qp = HasQuotedPrintableParam(node);
    bool needs_qp = false;
    if (!qp)
        for (const tKAVO_PropText *v = node.values; v; v = v->next)
            if (v->text && std::string_view(v->text).find_first_of("\r\n") != std::string_view::npos) needs_qp = true;

    std::string line(name);
    for (const tKAVO_PropText *p = node.params; p; p = p->next)
        if (p->text && *p->text) {
            line += ';';
            line += p->text;
        }
    if (needs_qp) line += ";ENCODING=QUOTED-PRINTABLE";
    line += ':';
    size_t value_start = line.size();
    bool first = true;
    for (const tKAVO_PropText *v = node.values; v; v = v->next) {
        if (!first) line += ';';
        std::string_view text = v->text ? v->text : "";
        if (first && date) text = *date;
        first = false;
        line += needs_qp ? EncodeQuotedPrintable(text) : std::string(text);
    }
    if (qp || needs_qp) {
        AppendSoftBroken(out, line, value_start);
    } else {
        out += line;
        out += "\r\n";
    }
}

}  // namespace

// Quoted-printable form of a raw value: only the bytes that cannot stand on
// a line (controls, '=' and bytes above 0x7E) are encoded.
std::string EncodeQuotedPrintable(std::string_view raw) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        if ((c >= 0x20 && c <= 0x7E && c != '=') || c == '\t') {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string WriteItem(const tKAVO_Object &rec) {
    std::string_view kind = rec.item_kind == KAVO_ITEM_EVENT  ? "VEVENT"
                            : rec.item_kind == KAVO_ITEM_TASK ? "VTODO"
                                                              : "";
    if (kind.empty()) return {};
    std::string out = "BEGIN:" + std::string(kind) + "\r\n";
    std::string_view id(rec.id, strnlen(rec.id, sizeof(rec.id)));
    if (!id.empty()) out += "UID:" + std::string(id) + "\r\n";
    for (int slot = 0; slot < KAVO_FIELD_SLOTS; ++slot) {
        std::string_view name = PropertyOfSlot(rec.item_kind, slot);
        if (name.empty()) continue;
        bool all_day_time = rec.item_kind == KAVO_ITEM_EVENT && rec.all_day && (name == "DTSTART" || name == "DTEND");
        for (const tKAVO_PropNode *node = rec.fields[slot]; node; node = node->next)
            AppendNode(out, name, *node, all_day_time ? AllDayDate(name, *node) : std::nullopt);
    }
    out += "END:" + std::string(kind) + "\r\n";
    return out;
}

std::string WriteVCalendar(const std::vector<const tKAVO_Object *> &records) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n";
    for (const tKAVO_Object *rec : records)
        if (rec) out += WriteItem(*rec);
    out += "END:VCALENDAR\r\n";
    return out;
}

}  // namespace vcal
