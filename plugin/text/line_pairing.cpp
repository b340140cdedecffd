#include "plugin/text/line_pairing.h"

#include <cstring>
#include <strings.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plugin/text/content_line.h"
#include "plugin/text/item_memory.h"
#include "plugin/text/line_repair.h"
#include "plugin/text/stamp_line.h"
#include "plugin/text/tree_free.h"

namespace {

using Span = FileLines::Span;

// The text cut into content lines (plugin/text/content_line.h), one at a time.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : lines_(text) {}
    void SkipTo(uint32_t offset) { lines_.SkipTo(offset); }
    bool Next(Span *line) {
        size_t start = 0, length = 0;
        if (!lines_.Next(&start, &length)) return false;
        *line = {static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
        return true;
    }

private:
    wincal_ContentLines lines_;
};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether the property's name is the line's name, letter case aside.
bool NameIs(icalproperty *property, std::string_view name) {
    const char *have = wincal_PropertyName(property);
    if (!have) return false;
    for (char c : name) {
        if (*have == '\0' || AsciiLower(*have) != AsciiLower(c)) return false;
        ++have;
    }
    return *have == '\0';
}

constexpr size_t kNoLine = SIZE_MAX;

// One component of the text being read, and the component of the tree the
// parser made of it (null when none could be told).
struct Frame {
    icalcomponent *component;
    std::string name;
    uint32_t begin;
    uint32_t first_entry;
    size_t first_line;                                  // its content lines: the reader's pending lines from here on
    std::vector<std::pair<uint32_t, std::string>> cut;  // kept components: place (FileLines::Kept), text
    // Where each kind of child stands among this component's children: the
    // n-th child of a kind in the text is the n-th of that kind in the tree.
    std::vector<std::pair<icalcomponent_kind, icalcompiter>> next_child;
    size_t withheld_line = kNoLine;  // a withheld stamp line among its lines: its place in pending_
    // Whether its text so far is what the writer would make of it
    // (FileLines::Component::verbatim): the offset its next line must
    // start at, and its children in the tree's order, each of which must
    // come next in the text, after all its property lines (the writer
    // writes the properties first).
    bool verbatim = true;
    uint32_t next_offset = 0;
    const char *kind_name = nullptr;  // libical's name of its kind
    bool children_met = false;
    icalcompiter in_order{ICAL_ANY_COMPONENT, nullptr};

    // Its next line or child starts at the offset, just after what came before.
    void Follows(uint32_t offset, uint32_t end) {
        if (offset != next_offset) verbatim = false;
        next_offset = end;
    }
    // The name on its BEGIN and END lines when the writer writes them.
    std::string_view WrittenName() const {
        if (component && icalcomponent_isa(component) == ICAL_X_COMPONENT) return name;
        return kind_name ? kind_name : std::string_view();
    }
    void MeetsPropertyLine(Span line, uint32_t end) {
        if (children_met) verbatim = false;
        Follows(line.offset, end);
    }
    void MeetsChild(icalcomponent *child, uint32_t offset) {
        if (!verbatim) return;
        if (!children_met) {
            in_order = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
            children_met = true;
        }
        if (!child || icalcompiter_deref(&in_order) != child)
            verbatim = false;
        else
            icalcompiter_next(&in_order);
        Follows(offset, UINT32_MAX);  // set when the child ends
    }
    // Whether the tree holds a child the text did not give.
    bool ChildrenLeft() {
        if (children_met) return icalcompiter_deref(&in_order) != nullptr;
        icalcompiter first = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
        return icalcompiter_deref(&first) != nullptr;
    }

    icalcomponent *TakeChild(icalcomponent_kind kind) {
        if (!component) return nullptr;
        for (auto &[k, at] : next_child)
            if (k == kind) return icalcompiter_next(&at);
        next_child.emplace_back(kind, icalcomponent_begin_component(component, kind));
        return icalcompiter_deref(&next_child.back().second);
    }
};

class Reader {
public:
    Reader(std::string_view text, FileLines *lines, std::span<const uint32_t> withheld,
           std::span<wincal_ScannedItem> unread, std::span<icalcomponent *const> stand_ins)
        : text_(text), lines_(lines), withheld_(withheld), unread_(unread), stand_ins_(stand_ins) {}

    // False when a withheld line could not be given back.
    bool Read(icalcomponent *root) {
        open_.push_back(Frame{root, "", 0, 0, 0, {}, {}});
        open_.back().verbatim = false;  // the root and the calendar are never copied whole
        LineCursor cursor(text_);
        Span line;
        while (cursor.Next(&line)) {
            if (next_unread_ < unread_.size() && line.offset == unread_[next_unread_].begin) {
                // Items that follow each other are passed over without a
                // look at their first lines.
                do PassUnread(&cursor);
                while (next_unread_ < unread_.size() && unread_[next_unread_].begin == unread_[next_unread_ - 1].end);
                continue;
            }
            const char first = text_[line.offset];
            if (first == 'B' || first == 'b' || first == 'E' || first == 'e') {
                std::string_view name;
                const wincal_Boundary boundary = wincal_BoundaryOf(View(line), &name);
                if (boundary == wincal_Boundary::kBegin) {
                    Begin(line, std::string(name), &cursor);
                    continue;
                }
                if (boundary == wincal_Boundary::kEnd) {
                    if (open_.size() > 1) End(&line);
                    continue;
                }
            } else if ((first == ' ' || first == '\t' || first == '\r') && wincal_IsBlankLine(View(line))) {
                continue;  // nothing to the parser
            }
            const bool withheld = IsWithheld(line);
            if (open_.size() > 1) {
                if (withheld) {
                    // One per component at most: only the last line can be given back.
                    if (open_.back().withheld_line != kNoLine) lost_withheld_ = true;
                    open_.back().withheld_line = pending_.size();
                }
                open_.back().MeetsPropertyLine(line, LineEnd(line));
                pending_.push_back(line);
            } else if (withheld) {
                lost_withheld_ = true;  // outside every component: the parser had nowhere to put it
            }
        }
        while (open_.size() > 1) End();
        End();  // the root
        for (icalcomponent *cut : cut_) wincal_FreeComponentTree(cut);
        return !lost_withheld_ && !lost_unread_ && next_unread_ == unread_.size();
    }

private:
    std::string_view Text(Span line) const { return text_.substr(line.offset, line.length); }
    // Just past the line's line feed (the end of the text when it has none).
    uint32_t LineEnd(Span line) const {
        return static_cast<uint32_t>(std::min<size_t>(size_t{line.offset} + line.length + 1, text_.size()));
    }

    // Whether the line is the boundary line the writer writes, as it is:
    // word, name, and a line feed after it.
    bool IsWrittenBoundary(Span line, std::string_view word, std::string_view name) const {
        const std::string_view text = Text(line);
        return !name.empty() && size_t{line.offset} + line.length < text_.size() &&
               text.size() == word.size() + name.size() && text.substr(0, word.size()) == word &&
               text.substr(word.size()) == name;
    }

    // Whether the line is the next withheld one. Withheld lines inside a
    // component kept whole as text are passed over: the text keeps them,
    // and what the parser made of that component leaves the tree.
    bool IsWithheld(Span line) {
        while (next_withheld_ < withheld_.size() && withheld_[next_withheld_] < line.offset) ++next_withheld_;
        if (next_withheld_ == withheld_.size() || withheld_[next_withheld_] != line.offset) return false;
        ++next_withheld_;
        return true;
    }

    bool WithheldWithin(size_t begin, size_t end) const {
        const auto first = std::lower_bound(withheld_.begin(), withheld_.end(), begin);
        return first != withheld_.end() && *first < end;
    }

    // The line as the parser is given it (plugin/text/content_line.h).
    std::string_view View(Span line) {
        const bool line_feed_after = size_t{line.offset} + line.length < text_.size();
        return wincal_ParserLine(Text(line), line_feed_after, &unfolded_);
    }

    // The line's name as the parser takes it; most lines spell it plainly
    // before their first ';' or ':'.
    std::string_view Name(Span line) {
        const char *at = text_.data() + line.offset, *end = at + line.length;
        for (const char *c = at + 1; c < end; ++c) {
            if (*c == ';' || *c == ':') {
                if (wincal_IsParserSpace(c[-1]) || *at == '\\') break;  // not so plain
                return {at, static_cast<size_t>(c - at)};
            }
            if (*c == '\n' || *c == '"' || *c == '\\') break;
        }
        return wincal_LineName(View(line));
    }

    // Whether libical read a component of this name as what it is called:
    // an extension component, or a kind whose name (kind_name, libical's)
    // is exactly this one.
    static bool ReadAsNamed(const std::string &name, icalcomponent_kind kind, const char *kind_name) {
        if (kind == ICAL_X_COMPONENT) return true;
        if (kind == ICAL_NO_COMPONENT) return false;
        return kind_name && strcasecmp(kind_name, name.c_str()) == 0;
    }

    void Begin(Span line, std::string name, LineCursor *cursor) {
        icalcomponent_kind kind = icalcomponent_string_to_kind(name.c_str());
        // Children of each kind stand in file order (the open puts time
        // zones, which libical puts in front, back in their order).
        Frame &parent = open_.back();
        icalcomponent *child = parent.TakeChild(kind);
        wincal_PrefetchItem(child);  // loaded while its lines are cut
        const char *kind_name = icalcomponent_kind_to_string(kind);
        if (!ReadAsNamed(name, kind, kind_name)) {
            parent.verbatim = false;
            Cut(line, name, child, cursor);
            return;
        }
        parent.MeetsChild(child, line.offset);
        open_.push_back(Frame{child, std::move(name), line.offset, lines_->EntryCount(), pending_.size(), {}, {}});
        Frame &frame = open_.back();  // parent is not used after this: the stack may move
        frame.kind_name = kind_name;
        frame.verbatim = child && IsWrittenBoundary(line, "BEGIN:", frame.WrittenName());
        frame.next_offset = LineEnd(line);
    }

    // A component libical did not read as itself: its text is kept whole,
    // from its BEGIN line to the END line that closes it, and what the
    // parser made of it leaves the tree.
    void Cut(Span begin, const std::string &name, icalcomponent *made, LineCursor *cursor) {
        std::vector<std::string> open{name};
        Span line = begin, last = begin;
        while (!open.empty() && cursor->Next(&line)) {
            std::string_view component;
            switch (wincal_BoundaryOf(View(line), &component)) {
            case wincal_Boundary::kBegin: open.emplace_back(component); break;
            case wincal_Boundary::kEnd: open.pop_back(); break;
            case wincal_Boundary::kNone: break;
            }
            last = line;
        }
        const size_t end = static_cast<size_t>(last.offset) + last.length;
        std::string text(text_.substr(begin.offset, end - begin.offset));
        // A file that ends inside the component: the parser closed what was
        // open at its end, and so does the text kept, or it would take in
        // whatever the commit writes after it.
        for (auto name_open = open.rbegin(); name_open != open.rend(); ++name_open) text += "\nEND:" + *name_open;
        open_.back().cut.emplace_back(lines_->EntryCount(), std::move(text));
        if (made) cut_.push_back(made);
        // What the parser made of the text leaves the tree with the lines
        // withheld from it; without it told, it would stay without them.
        else if (WithheldWithin(begin.offset, end))
            lost_withheld_ = true;
    }

    // An item the parser was not given: its stand-in is the calendar's next
    // child of its kind, remembered as unread, and its lines are passed over.
    void PassUnread(LineCursor *cursor) {
        wincal_ScannedItem &item = unread_[next_unread_];
        icalcomponent *stand_in = stand_ins_[next_unread_];
        ++next_unread_;
        cursor->SkipTo(item.end);
        Frame &calendar = open_.back();
        if (open_.size() != 2 || calendar.TakeChild(item.kind) != stand_in) {
            lost_unread_ = true;
            return;
        }
        calendar.MeetsChild(stand_in, item.begin);
        calendar.next_offset = item.end;
        lines_->AddUnreadItem(stand_in, item.begin, item.end, item.alarms, std::move(item.facts));
    }

    // The innermost component ends, at its END line when it has one.
    void End(const Span *end_line = nullptr) {
        Frame frame = std::move(open_.back());
        open_.pop_back();
        const std::span<const Span> lines(pending_.data() + frame.first_line, pending_.size() - frame.first_line);
        icalcomponent *component = frame.component;
        uint32_t end = 0;
        if (frame.verbatim) {
            // Every child of the tree met in the text, then its END line,
            // as the writer writes it, just after the last line.
            frame.verbatim = end_line && !frame.ChildrenLeft() &&
                             IsWrittenBoundary(*end_line, "END:", frame.WrittenName());
            if (frame.verbatim) {
                frame.Follows(end_line->offset, LineEnd(*end_line));
                end = frame.next_offset;
            }
        }
        if (component)
            EndComponent(component, frame, lines, end);
        else if (frame.withheld_line != kNoLine)
            lost_withheld_ = true;  // no component to give it to
        pending_.resize(frame.first_line);
        if (!open_.empty()) {
            Frame &parent = open_.back();
            if (!frame.verbatim) parent.verbatim = false;
            parent.next_offset = end_line ? LineEnd(*end_line) : UINT32_MAX;
        }
    }

    void EndComponent(icalcomponent *component, Frame &frame, std::span<const Span> lines, uint32_t end) {
        icalcomponent_kind kind = icalcomponent_isa(component);
        const bool own_lines = kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT;
        if (frame.withheld_line != kNoLine && !(own_lines && GiveBackWithheld(component, frame, lines))) {
            lost_withheld_ = true;
            return;
        }
        // The calendar's own lines are never written, nor the root's. The
        // lines of a component with parser errors never pair up with its
        // properties (an error stands where a line could not be read).
        const bool paired = own_lines && Match(component, frame, lines);
        if (own_lines && !paired) {
            frame.verbatim = false;
            if (frame.withheld_line != kNoLine) {
                lost_withheld_ = true;  // its place among the properties cannot be told
                return;
            }
            if (wincal_HasParserErrors(component)) Repair(component, frame, lines);
        }
        for (auto &[place, text] : frame.cut) lines_->AddKept(place, true, std::move(text));
        if (kind == ICAL_X_COMPONENT) lines_->SetExtensionName(component, frame.name);
        if (!own_lines) frame.verbatim = false;
        lines_->AddComponent(component, frame.begin, end, frame.verbatim, frame.first_entry);
        if (paired) lines_->SetPaired(component, first_uid_);
    }

    // The withheld stamp line as the component's last property, where the
    // parser would have put it: it is the last of the component's lines.
    // The pairing of lines and properties that follows confirms the place.
    bool GiveBackWithheld(icalcomponent *component, const Frame &frame, std::span<const Span> lines) {
        if (lines.empty() || frame.withheld_line != frame.first_line + lines.size() - 1) return false;
        icalproperty *stamp = wincal_NewStampProperty(wincal_StampLineValue(Text(lines.back())));
        if (!stamp) return false;
        icalcomponent_add_property(component, stamp);
        return true;
    }

    // How many properties the parser made of one line: one, unless it is a
    // list of values (a comma) and the property after the first is of the
    // same name; then the line is read alone to count.
    size_t PropertiesOfLine(const Frame &frame, std::string_view line, std::string_view name, icalproperty *next) {
        if (!next || !NameIs(next, name) || line.find(',') == std::string_view::npos) return 1;
        LineReading reading;
        wincal_ReadLineAlone(frame.name, line, &reading);
        size_t made = 0;
        for (icalproperty *p : reading.properties)
            if (icalproperty_isa(p) != ICAL_XLICERROR_PROPERTY) ++made;
        return made;
    }

    // Pairs each line with the properties the parser made of it, in order,
    // by name. Nothing is remembered of a component whose lines and
    // properties do not pair up that way: it is then written as libical
    // writes it.
    // False (nothing remembered) when they do not pair up.
    bool Match(icalcomponent *component, const Frame &frame, std::span<const Span> lines) {
        matched_.clear();
        icalproperty *property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
        for (Span line : lines) {
            std::string_view name = Name(line);
            if (!property || !NameIs(property, name)) return false;
            icalproperty *next = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY);
            size_t made = PropertiesOfLine(frame, Text(line), name, next);
            if (made == 0) return false;
            matched_.emplace_back(property, line);
            for (size_t i = 1; i < made; ++i, next = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
                if (!next || !NameIs(next, name)) return false;
                matched_.emplace_back(next, line);
            }
            property = next;
        }
        if (property) return false;
        for (const auto &[p, line] : matched_) lines_->AddPropertyLine(p, line);
        first_uid_ = nullptr;
        for (const auto &[p, line] : matched_)
            if (icalproperty_isa(p) == ICAL_UID_PROPERTY) {
                first_uid_ = p;
                break;
            }
        return true;
    }

    void Repair(icalcomponent *component, const Frame &frame, std::span<const Span> lines) {
        std::vector<std::string> unfolded;
        unfolded.reserve(lines.size());
        for (Span line : lines) unfolded.push_back(wincal_Unfolded(Text(line)));
        LineOutcomes outcomes;
        if (!wincal_RepairComponent(component, frame.name, unfolded, &outcomes)) return;
        for (size_t i = 0; i < outcomes.size() && i < lines.size(); ++i) {
            if (outcomes[i].empty())
                lines_->AddKept(lines_->PendingPropertyLines(), false, std::string(Text(lines[i])));
            for (icalproperty *p : outcomes[i]) lines_->AddPropertyLine(p, lines[i]);
        }
    }

    std::string_view text_;
    FileLines *lines_;
    std::span<const uint32_t> withheld_;
    size_t next_withheld_ = 0;
    std::span<wincal_ScannedItem> unread_;
    std::span<icalcomponent *const> stand_ins_;
    size_t next_unread_ = 0;
    bool lost_unread_ = false;
    bool lost_withheld_ = false;
    std::vector<Frame> open_;
    std::vector<Span> pending_;  // content lines of the open components, innermost last
    std::vector<icalcomponent *> cut_;
    std::vector<std::pair<icalproperty *, Span>> matched_;
    icalproperty *first_uid_ = nullptr;  // of the component Match last paired
    std::string unfolded_;
};

// How many property lines the text can hold at most (its content lines
// that are no component boundary), and about how many components (its
// lines that begin with "BEGIN:"). Room for them is taken at once,
// so that the lists are not copied while they grow: each copy of a list
// this long would leave the heap a freed block that later allocations
// carve up.
struct LineCounts {
    size_t property_lines = 0;
    size_t components = 0;
};
LineCounts CountLines(std::string_view text) {
    LineCounts counts;
    for (size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("BEGIN:"))
            ++counts.components;
        else if (!wincal_IsFoldChar(rest[0]) && !rest.starts_with("END:"))
            ++counts.property_lines;
        const void *feed = std::memchr(text.data() + at, '\n', text.size() - at);
        if (!feed) break;
        at = static_cast<size_t>(static_cast<const char *>(feed) - text.data()) + 1;
    }
    return counts;
}

}  // namespace

bool wincal_ReadFileLines(icalcomponent *root, std::string_view text, FileLines *lines,
                          std::span<const uint32_t> withheld, std::span<wincal_ScannedItem> unread,
                          std::span<icalcomponent *const> stand_ins) {
    lines->Empty();
    if (!root || text.size() >= std::numeric_limits<uint32_t>::max()) return withheld.empty() && unread.empty();
    if (stand_ins.size() != unread.size()) return false;
    // The lines of the unread items are not read: room for the rest only,
    // and an entry for each item.
    LineCounts counts;
    size_t from = 0;
    for (const wincal_ScannedItem &item : unread) {
        const LineCounts part = CountLines(text.substr(from, item.begin - from));
        counts.property_lines += part.property_lines;
        counts.components += part.components + 1 + item.alarms;
        from = item.end;
    }
    const LineCounts rest = CountLines(text.substr(std::min(from, text.size())));
    counts.property_lines += rest.property_lines;
    counts.components += rest.components;
    lines->Reserve(counts.property_lines, counts.components + 1, unread.size());  // and the root
    const bool read = Reader(text, lines, withheld, unread, stand_ins).Read(root);
    lines->Done();
    return read;
}
