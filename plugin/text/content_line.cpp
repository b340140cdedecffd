#include "plugin/text/content_line.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "platform/file_system.h"

LineReading::~LineReading() {
    for (icalproperty *p : properties) icalproperty_free(p);
}

std::string wincal_CalendarText(std::string &&bytes) {
    return wincal_CalendarTextOfTextMode(kavo::platform::Fs_FromTextModeInPlace(std::move(bytes)));
}

std::string wincal_CalendarTextOfTextMode(std::string &&text_mode) {
    std::string text = std::move(text_mode);
    const size_t last_feed = text.rfind('\n');
    for (size_t at = last_feed == std::string::npos ? 0 : last_feed + 1; at < text.size(); ++at)
        if (text[at] == '\r') text[at] = '\n';
    return text;
}

size_t wincal_FoldedLineEnd(std::string_view text, size_t start, size_t feed) {
    // What the parser has of the line so far: its length, and how many CRs
    // end it (a fold takes one of them off).
    size_t length = 0, crs = 0;
    auto take = [&](size_t from, size_t to) {
        size_t tail = 0;
        while (to - tail > from && text[to - tail - 1] == '\r') ++tail;
        length += to - from;
        crs = tail == to - from ? crs + tail : tail;
    };
    take(start, feed);
    // The line feed at `feed` has a fold after it, and the line is not empty.
    for (;;) {
        if (crs > 0) {
            --crs;
            --length;
        }
        const size_t piece = feed + 2;
        feed = std::min(wincal_FindLineFeed(text, piece), text.size());
        take(piece, feed);
        if (feed + 1 >= text.size() || length == 0 || !wincal_IsFoldChar(text[feed + 1])) return feed;
    }
}

wincal_ContentLines::wincal_ContentLines(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
}

namespace {

// The text with its folds taken out, into *line (its room reused): the runs
// between line feeds are copied whole.
void UnfoldInto(std::string_view text, std::string *line) {
    line->clear();
    line->reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t feed = wincal_FindLineFeed(text, at);
        if (feed == std::string_view::npos) {
            line->append(text.substr(at));
            break;
        }
        line->append(text.substr(at, feed - at));
        at = feed + 1;
        if (at < text.size() && wincal_IsFoldChar(text[at])) {
            if (!line->empty() && line->back() == '\r') line->pop_back();
            ++at;  // a fold: the line goes on
        }
    }
}

}  // namespace

std::string wincal_Unfolded(std::string_view text) {
    std::string line;
    UnfoldInto(text, &line);
    return line;
}

bool wincal_IsParserSpace(char c) {
    // Only bytes up to the blank are white space to the parser (a byte above
    // 0x7F goes to iswspace as a negative char, which no class holds).
    return static_cast<unsigned char>(c) <= ' ' && std::iswspace(static_cast<wint_t>(c)) != 0;
}

std::string_view wincal_ParserLine(std::string_view line, bool line_feed_after, std::string *scratch) {
    return wincal_ParserLine(line, line_feed_after, scratch, line.find('\n') != std::string_view::npos);
}

std::string_view wincal_TrimmedParserLine(std::string_view line, bool line_feed_after, std::string *scratch,
                                          bool folded) {
    std::string_view view = line;
    if (folded) {
        UnfoldInto(line, scratch);
        view = *scratch;
    }
    if (line_feed_after && !view.empty() && view.back() == '\r') view.remove_suffix(1);
    while (view.size() > 1 && wincal_IsParserSpace(view.back())) view.remove_suffix(1);
    return view;
}

bool wincal_IsBlankLine(std::string_view parser_line) {
    return parser_line.find_first_not_of(" \t\n") == std::string_view::npos;
}

namespace {

std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && wincal_IsParserSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The first `c` from `from` on that the parser takes as one: not the first
// character looked at, none just after a backslash, none inside quotes.
size_t NextUnquoted(std::string_view line, size_t from, char c) {
    bool quoted = false;
    for (size_t i = from + 1; i < line.size(); ++i) {
        if (line[i - 1] == '\\') continue;
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == c)
            return i;
    }
    return std::string_view::npos;
}

// Where the line's name ends: at its ';' or ':', whichever the parser
// takes; npos when it has neither.
size_t NameEnd(std::string_view line) {
    // Most lines: a plain name, then ':' or ';'.
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ':' || c == ';') {
            if (line[i - 1] != '\\') return i;
            break;
        }
        if (c == '"' || c == '\\') break;
    }
    const size_t semicolon = NextUnquoted(line, 0, ';'), colon = NextUnquoted(line, 0, ':');
    if (colon != std::string_view::npos && (semicolon == std::string_view::npos || semicolon > colon)) return colon;
    return semicolon;
}

// What the parser takes for the value after the name's end: up to a comma
// that is neither quoted nor escaped (a backslash one or three places
// before it), trailing whitespace taken off. A value in quotes is whole.
std::string_view FirstValue(std::string_view line, size_t from) {
    const std::string_view rest = line.substr(from);
    if (!rest.empty() && rest.front() == '"' && rest.back() == '"') return TrimmedEnd(rest);
    for (size_t scan = from;;) {
        const size_t comma = NextUnquoted(line, scan, ',');
        if (comma == std::string_view::npos) return TrimmedEnd(rest);
        if (line[comma - 1] != '\\' && !(comma >= 3 && line[comma - 3] == '\\'))
            return TrimmedEnd(line.substr(from, comma - from));
        scan = comma + 1;
    }
}

}  // namespace

std::string_view wincal_LineName(std::string_view line) {
    const size_t end = NameEnd(line);
    return end == std::string_view::npos ? std::string_view() : TrimmedEnd(line.substr(0, end));
}

wincal_Boundary wincal_BoundaryOf(std::string_view parser_line, std::string_view *component_name) {
    const size_t end = NameEnd(parser_line);
    if (end == std::string_view::npos) return wincal_Boundary::kNone;
    const std::string_view name = TrimmedEnd(parser_line.substr(0, end));
    if (name.size() == 3 && wincal_SameLetterCase(name.data(), "END", 3)) return wincal_Boundary::kEnd;
    if (name.size() != 5 || !wincal_SameLetterCase(name.data(), "BEGIN", 5)) return wincal_Boundary::kNone;
    if (component_name) *component_name = FirstValue(parser_line, end + 1);
    return wincal_Boundary::kBegin;
}

bool wincal_IsXLicErrorLine(std::string_view line) {
    constexpr std::string_view kName = "X-LIC-ERROR";
    if (line.size() <= kName.size() || !wincal_SameLetterCase(line.data(), kName.data(), kName.size())) return false;
    return line[kName.size()] == ':' || line[kName.size()] == ';';
}

const char *wincal_PropertyName(icalproperty *property) {
    // Looked up once per kind: libical searches its table for each. Kinds
    // are numbered past ICAL_NO_PROPERTY too (COLOR, IMAGE and the other
    // properties of RFC 7986 and later), so the table covers every number
    // libical's names may use.
    constexpr int kKinds = 256;
    static const auto names = [] {
        std::array<const char *, kKinds> table{};
        for (int k = 0; k < kKinds; ++k) table[k] = icalproperty_kind_to_string(static_cast<icalproperty_kind>(k));
        return table;
    }();
    const icalproperty_kind kind = icalproperty_isa(property);
    if (kind == ICAL_X_PROPERTY) return icalproperty_get_x_name(property);
    const int index = static_cast<int>(kind);
    return index >= 0 && index < kKinds ? names[index] : icalproperty_kind_to_string(kind);
}

void wincal_ReadLineAlone(std::string_view component_name, std::string_view line, LineReading *reading) {
    std::string text = "BEGIN:";
    text.append(component_name).append("\n").append(line).append("\nEND:").append(component_name).append("\n");
    icalcomponent *alone = icalparser_parse_string(text.c_str());
    icalerror_clear_errno();
    if (!alone) return;
    for (icalproperty *p = icalcomponent_get_first_property(alone, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(alone, ICAL_ANY_PROPERTY))
        reading->properties.push_back(icalproperty_new_clone(p));
    icalcomponent_free(alone);
}
