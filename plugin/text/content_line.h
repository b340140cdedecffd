// The calendar file's text cut into content lines, the one way every
// reader of that text cuts it (the line memory's reader, the item source,
// the digest), and each line as the parser reads it. The parser is given
// its lines by the parser feed (plugin/text/parser_feed.h), a copy of libical's
// own line reader; what is cut here is checked against it line for line.
#pragma once

#include <ctype.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The text the open reads of the calendar file's bytes: each CR LF a line
// feed (text mode), and after the last line feed each CR one too. libical's
// reader ends a line at each CR there (files whose lines end in CR alone),
// but drops a byte of every such line longer than 78 bytes; given line
// feeds, it reads the same lines whole. Before the last line feed a lone CR
// is a character of its line, for libical as for us.
std::string wincal_CalendarText(std::string &&bytes);
// The same for bytes already in text mode (Fs_FromTextMode): only the CRs
// after the last line feed are left to turn.
std::string wincal_CalendarTextOfTextMode(std::string &&text);

// strncasecmp(a, b, n) == 0, where b holds no NUL byte: each pair of bytes
// compared through the locale's own lower-case table, the one strncasecmp
// folds by, without a library call for every line's name.
inline bool wincal_SameLetterCase(const char *a, const char *b, size_t n) {
#ifdef __GLIBC__
    const int32_t *const lower = *__ctype_tolower_loc();
    for (size_t i = 0; i < n; ++i)
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])]) return false;
    return true;
#else
    return strncasecmp(a, b, n) == 0;
#endif
}

// The fold test: a line that begins with a space or a tab continues the
// content line before it.
constexpr bool wincal_IsFoldChar(char c) { return c == ' ' || c == '\t'; }

// Where the content line that begins at `start` ends: the line feed after
// which no fold follows, or the end of the text. As the parser unfolds, a
// fold takes out its line feed, one CR just before it and the space or tab,
// and a line that is empty so far is never continued.
// (The part for a line whose first line feed, at `feed`, a fold follows.)
size_t wincal_FoldedLineEnd(std::string_view text, size_t start, size_t feed);

// The first line feed at or after `from`, or npos: text.find('\n', from),
// without a library call for each of a calendar's many short lines.
inline size_t wincal_FindLineFeed(std::string_view text, size_t from) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + from));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)); found != 0)
            return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    }
    for (; from < text.size(); ++from)
        if (text[from] == '\n') return from;
    return std::string_view::npos;
#else
    return text.find('\n', from);
#endif
}

// With folded, whether a fold continues the line is put there.
inline size_t wincal_ContentLineEnd(std::string_view text, size_t start, bool *folded = nullptr) {
    if (folded) *folded = false;
    // Most lines: no fold follows their line feed.
    const size_t feed = wincal_FindLineFeed(text, start);
    if (feed == std::string_view::npos) return text.size();
    if (feed == start || feed + 1 >= text.size() || !wincal_IsFoldChar(text[feed + 1])) return feed;
    if (folded) *folded = true;
    return wincal_FoldedLineEnd(text, start, feed);
}

// The content lines of a text, each from its first byte up to, not
// including, the line feed that ends it (folds included). A byte-order mark
// in front of the first line is no part of it, and empty lines are no lines
// (the parser skips both).
class wincal_ContentLines {
public:
    explicit wincal_ContentLines(std::string_view text);
    // The next line's place in the text (and with folded, whether a fold
    // continues it); false at the end.
    bool Next(size_t *start, size_t *length, bool *folded = nullptr) {
        while (at_ < text_.size()) {
            const size_t from = at_, end = wincal_ContentLineEnd(text_, from, folded);
            at_ = end + 1;
            if (end == from) continue;  // an empty line
            *start = from;
            *length = end - from;
            return true;
        }
        return false;
    }
    // Goes on at the offset, which is the first byte of a line.
    void SkipTo(size_t offset) { at_ = offset; }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// Whether the parser takes the byte for white space at the end of a line or
// a name (iswspace of the byte as a char).
bool wincal_IsParserSpace(char c);

// The line with its folds taken out, as the parser unfolds.
std::string wincal_Unfolded(std::string_view text);

// A content line (as cut above) as the parser is given it: unfolded, a CR
// at its end taken off when a line feed ends it, then trailing whitespace,
// but never its first character. A view of the line itself when nothing is
// taken out, else of *scratch.
std::string_view wincal_ParserLine(std::string_view line, bool line_feed_after, std::string *scratch);
// The same, for a line known to hold a fold or not (as the cut told).
std::string_view wincal_TrimmedParserLine(std::string_view line, bool line_feed_after, std::string *scratch,
                                          bool folded);
inline std::string_view wincal_ParserLine(std::string_view line, bool line_feed_after, std::string *scratch,
                                          bool folded) {
    // Most lines hold no fold and end in a byte that is neither a CR nor
    // white space: the parser is given them as they are.
    if (!folded && !line.empty() && static_cast<unsigned char>(line.back()) > ' ') return line;
    return wincal_TrimmedParserLine(line, line_feed_after, scratch, folded);
}

// Whether the parser takes a line it is given for nothing (blanks, tabs
// and line feeds only, or empty).
bool wincal_IsBlankLine(std::string_view parser_line);

// The name of a line (unfolded) as the parser takes it: what stands before
// the first ';' or ':' that is neither quoted nor escaped (nor the line's
// first character), trailing whitespace taken off; empty when there is none.
std::string_view wincal_LineName(std::string_view line);

// A line (as the parser is given it) that the parser takes for a component
// boundary: the name BEGIN or END in any letter case; for BEGIN, the name
// of the component is what follows the name's ';' or ':' up to a comma of
// its own, trailing whitespace taken off (a view of the line).
enum class wincal_Boundary { kNone, kBegin, kEnd };
wincal_Boundary wincal_BoundaryOf(std::string_view parser_line, std::string_view *component_name = nullptr);

// True for a line named X-LIC-ERROR (any letter case).
bool wincal_IsXLicErrorLine(std::string_view line);

// The name of a property as a line would spell it (letter case aside): its
// X name, or its kind's; null when it has none. Unlike
// icalproperty_get_property_name, no copy is made (the text belongs to the
// property or to libical).
const char *wincal_PropertyName(icalproperty *property);

// How the parser reads one unfolded line alone, inside a component of the
// name: every property it makes (X-LIC-ERROR properties included), owned.
struct LineReading {
    std::vector<icalproperty *> properties;
    LineReading() = default;
    LineReading(const LineReading &) = delete;
    LineReading &operator=(const LineReading &) = delete;
    ~LineReading();
};
void wincal_ReadLineAlone(std::string_view component_name, std::string_view line, LineReading *reading);
