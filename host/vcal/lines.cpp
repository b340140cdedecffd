/*
 * Turns vCalendar text into property lines in two stages: physical lines are cut at LF and merged
 * into logical ones, then one logical line at a time is split into name, parameters and value. The
 * first ':' outside double quotes is the boundary both stages share: the first looks before it for
 * quoted-printable, the second cuts there. No state is kept between calls; the line number travels
 * with each logical line so that messages can point into the file.
 */
#include "host/vcal/lines.h"

namespace vcal {
namespace {

// The header of a logical line: everything before the first ':' that is not
// inside double quotes; npos when there is none.
size_t HeaderEnd(std::string_view text) {
    // A quote that is never closed hides every later ':', which gives npos. In A;X="b:c":d the
    // result is 9, the second colon.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Only the header is searched, so a value that mentions the word does not count. Both the bare
// parameter and the ENCODING= form match, in either case.
bool IsQuotedPrintable(std::string_view text) {
    size_t end = HeaderEnd(text);
    if (end == std::string_view::npos) return false;
    return UpperAscii(text.substr(0, end)).find("QUOTED-PRINTABLE") != std::string::npos;
}

}  // namespace

// Needs no ':' and checks no characters, so it also works on text that ParseContentLine refuses.
// "a.dtstart ;X" gives "DTSTART".
std::string LeadingName(std::string_view text) {
    std::string_view name = text.substr(0, text.find_first_of(";:"));
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    return UpperAscii(WithoutTrailingBlanks(name));
}

// The comparison is exact, so a lower-case name is not found; LeadingName already returns upper
// case.
bool IsVCalendarPropertyName(std::string_view upper_name) {
    // clang-format off
    static constexpr std::string_view kNames[] = {
        "AALARM",   "ATTACH",  "ATTENDEE", "BEGIN",       "CATEGORIES",    "CLASS",    "COMPLETED",
        "DALARM",   "DAYLIGHT", "DCREATED", "DESCRIPTION", "DTEND",         "DTSTART",  "DUE",
        "END",      "EXDATE",  "EXRULE",   "GEO",         "LAST-MODIFIED", "LOCATION", "MALARM",
        "PALARM",   "PRIORITY", "PRODID",  "RDATE",       "RELATED-TO",    "RESOURCES", "RNUM",
        "RRULE",    "SEQUENCE", "STATUS",  "SUMMARY",     "TRANSP",        "TZ",       "UID",
        "URL",      "VERSION"};
    // clang-format on
    if (upper_name.substr(0, 2) == "X-") return true;
    for (std::string_view name : kNames)
        if (name == upper_name) return true;
    return false;
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view WithoutBlanks(std::string_view text) {
    text = WithoutTrailingBlanks(text);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// Bytes outside a-z, UTF-8 sequences among them, stay as they are, whatever the locale.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::vector<LogicalLine> SplitLogicalLines(std::string_view text) {
    // Left in place, the mark would become part of the first property name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    // Empty lines are kept here so that index + 1 stays the line number in the file.
    std::vector<std::string_view> physical;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        physical.push_back(line);
        // Reached when the last line has no LF; a final LF adds no empty line after it.
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }

    std::vector<LogicalLine> out;
    for (size_t i = 0; i < physical.size(); ++i) {
        std::string_view first = physical[i];
        if (first.empty()) continue;
        LogicalLine logical{static_cast<int>(i + 1), std::string(first)};
        bool qp = IsQuotedPrintable(logical.text);
        while (i + 1 < physical.size()) {
            std::string_view next = physical[i + 1];
            // A soft line break wins over a fold: the '=' ends the line.
            if (qp && !logical.text.empty() && logical.text.back() == '=') {
                // The next line is taken whole, even when it is empty or starts with a blank:
                // "ab=" and " c" give "ab c".
                logical.text.pop_back();
                logical.text.append(next);
            } else if (!next.empty() && next[0] == ' ') {
                logical.text.append(next);  // folded at a blank, which stays
            } else if (!next.empty() && next[0] == '\t') {
                logical.text.append(next.substr(1));  // folded inside a word
            } else {
                break;
            }
            // Moves the outer loop's index too, so a continuation is not read again as a line of
            // its own.
            ++i;
        }
        out.push_back(std::move(logical));
    }
    return out;
}

// out is reset first and filled step by step, so after a failure it can hold a line number and
// value without a name.
bool ParseContentLine(const LogicalLine &in, ContentLine &out, std::string &error) {
    out = ContentLine{};
    out.line = in.line;
    std::string_view text = in.text;
    size_t colon = HeaderEnd(text);
    if (colon == std::string_view::npos) {
        error = "property line without ':'";
        return false;
    }
    std::string_view header = text.substr(0, colon);
    out.value = std::string(text.substr(colon + 1));

    // Parameters are separated by ';' outside double quotes.
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the end to store the last part, so parts has at least one entry even for
    // an empty header. X;P="a;b" gives two parts.
    for (size_t i = 0; i <= header.size(); ++i) {
        if (i < header.size() && header[i] == '"') quoted = !quoted;
        if (i == header.size() || (header[i] == ';' && !quoted)) {
            parts.push_back(header.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string_view name = parts.front();
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    name = WithoutTrailingBlanks(name);
    if (name.empty()) {
        error = "property line without a name";
        return false;
    }
    // Blanks at the end are gone by now; one in front of or inside the name is refused here.
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '/';
        if (!ok) {
            error = "property name with a character that names cannot hold";
            return false;
        }
    }
    out.name = UpperAscii(name);
    // Part 0 is the name; empty parts, as from ";;", are dropped.
    for (size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty()) out.params.emplace_back(parts[i]);
    return true;
}

}  // namespace vcal
