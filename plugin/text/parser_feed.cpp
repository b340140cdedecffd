#include "plugin/text/parser_feed.h"

#include <cstring>
#include <cwctype>

#include "plugin/text/stamp_line.h"

namespace {

// How much of the text libical's string reader hands over at a time (its
// buffer of 80 bytes, less the terminating zero).
constexpr size_t kReaderPiece = 79;

}  // namespace

wincal_ParserLines::wincal_ParserLines(std::string_view text, std::span<const wincal_TextPart> skipped)
    : text_(text), skipped_(skipped) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    const size_t last_feed = text_.rfind('\n');
    tail_ = last_feed == std::string_view::npos ? 0 : last_feed + 1;
    if (tail_ < at_) tail_ = at_;
}

std::string_view wincal_ParserLines::Physical(bool *cr_as_lf) {
    *cr_as_lf = false;
    while (next_skipped_ < skipped_.size() && at_ == skipped_[next_skipped_].begin) at_ = skipped_[next_skipped_++].end;
    if (at_ >= text_.size()) return {};
    const size_t start = at_;
    size_t end;
    if (start < tail_) {
        end = text_.find('\n', start) + 1;  // there is one: the last LF is at tail_ - 1
    } else {
        // Text without LF after it: each CR ends a line, and is handed over
        // as LF. A CR farther than one piece of the reader's buffer away
        // makes the reader end the piece there instead, its last byte
        // handed over as LF in the CR's place (that byte is lost to the
        // parser, as it is when libical reads the text itself).
        const size_t cr = text_.find('\r', start);
        end = cr == std::string_view::npos ? text_.size() : cr + 1;
        *cr_as_lf = cr != std::string_view::npos;
        if (*cr_as_lf && end - start > kReaderPiece) end = start + kReaderPiece;
    }
    at_ = end;
    return text_.substr(start, end - start);
}

char *wincal_ParserLines::Next() {
    bool cr_as_lf = false;
    if (!has_pending_) {
        line_start_ = at_;
        const std::string_view first = Physical(&cr_as_lf);
        if (first.empty()) return nullptr;
        line_.assign(first);
        if (cr_as_lf) line_.back() = '\n';
    } else {
        line_.swap(pending_);
        line_start_ = pending_start_;
        has_pending_ = false;
    }
    // Lines that continue this one.
    for (;;) {
        const size_t next_start = at_;
        const std::string_view next = Physical(&cr_as_lf);
        // At the end of the text, a line that continuations have left
        // empty is no line (the reader says the text is over).
        if (next.empty()) {
            if (line_.empty()) return nullptr;
            break;
        }
        if (line_.size() > 1 && line_.back() == '\n' && (next[0] == ' ' || next[0] == '\t')) {
            line_.pop_back();
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            line_.append(next.substr(1));
            if (cr_as_lf) line_.back() = '\n';
            continue;
        }
        pending_.assign(next);
        pending_start_ = next_start;
        if (cr_as_lf) pending_.back() = '\n';
        has_pending_ = true;
        break;
    }
    // The line end goes, with a CR before it (also the line's first
    // character); then trailing whitespace, all but a first character.
    if (line_.size() > 1 && line_.back() == '\n') {
        line_.pop_back();
        if (line_.back() == '\r') line_.pop_back();
    }
    size_t length = line_.size();
    while (length > 1 && (line_[length - 1] == '\0' || std::iswspace(static_cast<wint_t>(line_[length - 1])))) --length;
    line_.resize(length);
    return line_.data();
}

bool wincal_ParserLines::LineIsVerbatim() const {
    const size_t end = line_start_ + line_.size();
    return end < text_.size() && text_[end] == '\n' && text_.compare(line_start_, line_.size(), line_) == 0;
}

namespace {

bool IsBoundaryLine(std::string_view line) { return line.starts_with("BEGIN:") || line.starts_with("END:"); }

}  // namespace

icalcomponent *wincal_ParseText(std::string_view text, std::vector<uint32_t> *withheld,
                                std::span<const wincal_TextPart> skipped) {
    const icalerrorstate state = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalparser *parser = icalparser_new();
    if (!parser) return nullptr;
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    if (text.size() >= UINT32_MAX) withheld = nullptr;  // offsets would not fit
    icalcomponent *root = nullptr;
    wincal_ParserLines lines(text, skipped);
    // A stamp line read ahead: withheld when a boundary follows it, else
    // given to the parser before the line after it.
    std::string held;
    uint32_t held_at = 0;
    bool holding = false;
    for (char *line = lines.Next(); line; line = lines.Next()) {
        if (holding) {
            holding = false;
            if (IsBoundaryLine(line))
                withheld->push_back(held_at);
            else
                icalparser_add_line(parser, held.data());  // a property line: the parser returns nothing
        }
        // (The first letter first: most lines are told apart by it alone.)
        if (withheld && line[0] == kStoredHashName[0] && !wincal_StampLineValue(line).empty() &&
            lines.LineIsVerbatim()) {
            held.assign(line);
            held_at = static_cast<uint32_t>(lines.LineStart());
            holding = true;
            continue;
        }
        icalcomponent *made = icalparser_add_line(parser, line);
        if (!made) continue;
        // More than one component at the top: all of them under an XROOT.
        if (!root) {
            root = made;
        } else if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
            icalcomponent *both = icalcomponent_new(ICAL_XROOT_COMPONENT);
            icalcomponent_add_component(both, root);
            icalcomponent_add_component(both, made);
            root = both;
        } else {
            icalcomponent_add_component(root, made);
        }
    }
    if (holding) icalparser_add_line(parser, held.data());  // the text's last line
    icalparser_add_line(parser, nullptr);                   // the end of the text, as the parser's own loop tells it
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, state);
    icalparser_free(parser);
    return root;
}
