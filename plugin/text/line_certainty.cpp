#include "plugin/text/line_certainty.h"

#include <array>
#include <cstdint>

// A line is judged by a grammar narrower than what libical's parser takes:
// every line it admits is one the parser reads without an error, and every
// step of the parser's reading (where it cuts the name, the parameters and
// the values, which kind of value it makes) is the one the grammar assumes.
// What the grammar does not know is unsure.
//
// The parser's cuts, and what the grammar keeps out of their way:
// - the name ends at the first ';' or ':' that is neither quoted nor after
//   a backslash: a name is letters, digits and '-' only;
// - a parameter ends the same way: a name of the same letters, '=', and a
//   value that is either quoted (no '"' or '\' inside, the closing quote
//   last) or bare (no '"' or '\', no white space at its ends);
// - a TZID parameter before the ':' makes the parser look for a later ':'
//   in the value: such a value holds no ':';
// - the values of a list property are cut at commas: list values hold no
//   '"' or '\' and no empty value;
// - the value loses white space at its ends (no value ends with any).
namespace {

enum class ValueKind : uint8_t {
    kText,      // any text (escapes undone)
    kTextList,  // texts cut at commas
    kDateTime,  // DATE or DATE-TIME (the parser keeps whichever it reads)
    kStamp,     // the same, but VALUE=DATE is no type of the property
    kDateTimeList,
    kDuration,
    kTrigger,  // a duration unless VALUE=DATE-TIME
    kRecur,
    kInteger,
    kEnum,        // any text: a word libical does not know becomes an X value
    kCalAddress,  // any text, kept as it is
    kUri,         // the same
    kAttach,      // a URI, the same
    kX,           // an X property's value: any text
};

struct NamedKind {
    std::string_view name;
    ValueKind kind;
};

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether s, in any letter case, is the upper-case word.
bool SameWord(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (Upper(s[i]) != upper[i]) return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The classes of the bytes that names are made of, one look-up each.
enum : uint8_t { kNameChar = 1, kXNameChar = 2 };
constexpr auto kByteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            classes[c] |= kNameChar;
        // Printable ASCII but the name's ends (';' ':'), and the quote and
        // backslash that change where the parser finds them.
        if (c > ' ' && c < 0x7F && c != ';' && c != ':' && c != '"' && c != '\\') classes[c] |= kXNameChar;
    }
    return classes;
}();

bool IsNameChar(char c) { return kByteClasses[static_cast<unsigned char>(c)] & kNameChar; }

// isspace in the C locale, which the parser's value trimming uses.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The properties of items the grammar knows, by first letter; libical
// finds a name in any letter case.
bool KindOfName(std::string_view name, ValueKind *kind) {
    // clang-format off
    static constexpr NamedKind kA[] = {{"ATTENDEE", ValueKind::kCalAddress}, {"ACTION", ValueKind::kEnum},
                                       {"ATTACH", ValueKind::kAttach}};
    static constexpr NamedKind kC[] = {{"CATEGORIES", ValueKind::kTextList}, {"CLASS", ValueKind::kEnum},
                                       {"CREATED", ValueKind::kStamp},     {"COMMENT", ValueKind::kText},
                                       {"COMPLETED", ValueKind::kDateTime},   {"CONTACT", ValueKind::kText}};
    static constexpr NamedKind kD[] = {{"DTSTART", ValueKind::kDateTime}, {"DTEND", ValueKind::kDateTime},
                                       {"DTSTAMP", ValueKind::kStamp}, {"DESCRIPTION", ValueKind::kText},
                                       {"DUE", ValueKind::kDateTime},     {"DURATION", ValueKind::kDuration}};
    static constexpr NamedKind kE[] = {{"EXDATE", ValueKind::kDateTimeList}, {"EXRULE", ValueKind::kRecur}};
    static constexpr NamedKind kL[] = {{"LOCATION", ValueKind::kText}, {"LAST-MODIFIED", ValueKind::kStamp}};
    static constexpr NamedKind kO[] = {{"ORGANIZER", ValueKind::kCalAddress}};
    static constexpr NamedKind kP[] = {{"PRIORITY", ValueKind::kInteger},
                                       {"PERCENT-COMPLETE", ValueKind::kInteger}};
    static constexpr NamedKind kR[] = {{"RRULE", ValueKind::kRecur},         {"RECURRENCE-ID", ValueKind::kDateTime},
                                       {"RDATE", ValueKind::kDateTimeList},  {"RELATED-TO", ValueKind::kText},
                                       {"REPEAT", ValueKind::kInteger},      {"RESOURCES", ValueKind::kTextList}};
    static constexpr NamedKind kS[] = {{"SUMMARY", ValueKind::kText},
                                       {"SEQUENCE", ValueKind::kInteger},
                                       {"STATUS", ValueKind::kEnum}};
    static constexpr NamedKind kT[] = {{"TRANSP", ValueKind::kEnum}, {"TRIGGER", ValueKind::kTrigger}};
    static constexpr NamedKind kU[] = {{"UID", ValueKind::kText}, {"URL", ValueKind::kUri}};
    // clang-format on

    auto find = [&](const auto &table) {
        for (const NamedKind &entry : table)
            if (SameWord(name, entry.name)) {
                *kind = entry.kind;
                return true;
            }
        return false;
    };
    switch (Upper(name[0])) {
    case 'A': return find(kA);
    case 'C': return find(kC);
    case 'D': return find(kD);
    case 'E': return find(kE);
    case 'L': return find(kL);
    case 'O': return find(kO);
    case 'P': return find(kP);
    case 'R': return find(kR);
    case 'S': return find(kS);
    case 'T': return find(kT);
    case 'U': return find(kU);
    default: return false;
    }
}

// An X name as libical takes one: "X-" in capitals (it compares that
// prefix exactly), something after it, and not one of the X-LIC- names
// libical keeps for properties and parameters of its own.
bool IsXName(std::string_view name) {
    return name.size() > 2 && name[0] == 'X' && name[1] == '-' &&
           !(name.size() >= 6 && SameWord(name.substr(0, 6), "X-LIC-"));
}

// The parameters the grammar knows: libical makes each of any value
// (a value of an enumerated parameter it does not know becomes an X value).
bool IsPlainParameter(std::string_view name) {
    // clang-format off
    static constexpr std::string_view kNames[] = {
        "ALTREP", "CN", "CUTYPE", "DELEGATED-FROM", "DELEGATED-TO", "DIR", "ENCODING", "FMTTYPE", "LANGUAGE",
        "MEMBER", "PARTSTAT", "RANGE", "RELATED", "RELTYPE", "ROLE", "RSVP", "SENT-BY", "SCHEDULE-AGENT",
        "SCHEDULE-FORCE-SEND", "SCHEDULE-STATUS", "EMAIL", "FILENAME", "CHARSET"};
    // clang-format on
    for (std::string_view known : kNames)
        if (SameWord(name, known)) return true;
    return false;
}

// n digits at s[at], each one; their number in *value.
bool Digits(std::string_view s, size_t at, size_t n, int *value) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

// YYYYMMDD, or YYYYMMDDTHHMMSS with an optional Z: the forms
// icaltime_from_string reads by size, with fields in their ranges (so
// never the null time).
bool IsDateTime(std::string_view s) {
    if (s.size() != 8 && s.size() != 15 && s.size() != 16) return false;
    int year, month, day;
    if (!Digits(s, 0, 4, &year) || !Digits(s, 4, 2, &month) || !Digits(s, 6, 2, &day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (s.size() == 8) return true;
    int hour, minute, second;
    if (s[8] != 'T' || !Digits(s, 9, 2, &hour) || !Digits(s, 11, 2, &minute) || !Digits(s, 13, 2, &second))
        return false;
    if (hour > 23 || minute > 59 || second > 60) return false;
    return s.size() == 15 || s[15] == 'Z';
}

// 1 to 9 digits at s[*at], moved past; their number in *value.
bool Number(std::string_view s, size_t *at, int *value) {
    size_t i = *at;
    int v = 0;
    while (i < s.size() && IsDigit(s[i]) && i - *at < 9) v = v * 10 + (s[i++] - '0');
    if (i == *at || (i < s.size() && IsDigit(s[i]))) return false;
    *at = i;
    *value = v;
    return true;
}

// [+-]P followed by nW, or by nD and/or T with nH, nM, nS in this order:
// durations icaldurationtype_from_string reads without an error.
bool IsDuration(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size() || s[i] != 'P') return false;
    ++i;
    int n;
    if (i < s.size() && IsDigit(s[i])) {
        if (!Number(s, &i, &n) || i >= s.size()) return false;
        if (s[i] == 'W') return i + 1 == s.size();
        if (s[i] != 'D') return false;
        if (++i == s.size()) return true;
    }
    if (i >= s.size() || s[i] != 'T') return false;
    ++i;
    static constexpr char kUnits[] = {'H', 'M', 'S'};
    size_t unit = 0;
    bool any = false;
    while (i < s.size()) {
        if (!Number(s, &i, &n) || i >= s.size()) return false;
        while (unit < 3 && kUnits[unit] != s[i]) ++unit;
        if (unit == 3) return false;
        ++unit;
        ++i;
        any = true;
    }
    return any;
}

// A signed number of at most 9 digits (atoi reads anything; the grammar
// keeps to numbers).
bool IsInteger(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int n;
    return Number(s, &i, &n) && i == s.size();
}

// The next piece of s from *at up to the separator (or the end), moved
// past the separator.
std::string_view NextPiece(std::string_view s, size_t *at, char separator) {
    const size_t from = *at, end = s.find(separator, from);
    if (end == std::string_view::npos) {
        *at = s.size() + 1;
        return s.substr(from);
    }
    *at = end + 1;
    return s.substr(from, end - from);
}

bool IsWeekday(std::string_view s) {
    static constexpr std::string_view kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (std::string_view day : kDays)
        if (SameWord(s, day)) return true;
    return false;
}

// A list of numbers for a BY part: each in [low, high], or in
// [-high, -low] when negatives are allowed; at most 12 of them (less than
// the smallest of libical's arrays holds).
bool IsNumberList(std::string_view s, int low, int high, bool negatives) {
    size_t at = 0, count = 0;
    while (at <= s.size()) {
        std::string_view item = NextPiece(s, &at, ',');
        if (++count > 12) return false;
        size_t i = 0;
        if (negatives && !item.empty() && (item[0] == '+' || item[0] == '-')) ++i;
        int n;
        if (!Number(item, &i, &n) || i != item.size() || n < low || n > high) return false;
    }
    return true;
}

// BYDAY: days, each with an optional week number from 1 to 53.
bool IsDayList(std::string_view s) {
    size_t at = 0, count = 0;
    while (at <= s.size()) {
        std::string_view item = NextPiece(s, &at, ',');
        if (++count > 12 || item.size() < 2) return false;
        size_t i = 0;
        if (item[0] == '+' || item[0] == '-') ++i;
        if (i < item.size() && IsDigit(item[i])) {
            int n;
            if (!Number(item, &i, &n) || n < 1 || n > 53) return false;
        } else if (i != 0) {
            return false;
        }
        if (!IsWeekday(item.substr(i))) return false;
    }
    return true;
}

// A rule icalrecurrencetype_from_string reads without an error: parts
// NAME=VALUE, each name once, FREQ among them, not both COUNT and UNTIL.
bool IsRecur(std::string_view s) {
    // clang-format off
    static constexpr std::string_view kParts[] = {"FREQ",     "COUNT",      "UNTIL",     "INTERVAL", "WKST",
                                                  "BYDAY",    "BYMONTHDAY", "BYMONTH",   "BYSETPOS", "BYYEARDAY",
                                                  "BYWEEKNO", "BYHOUR",     "BYMINUTE",  "BYSECOND"};
    // clang-format on
    static constexpr std::string_view kFrequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                        "WEEKLY",   "MONTHLY",  "YEARLY"};
    unsigned seen = 0;
    size_t at = 0;
    while (at <= s.size()) {
        const std::string_view clause = NextPiece(s, &at, ';');
        const size_t equals = clause.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view name = clause.substr(0, equals), value = clause.substr(equals + 1);
        size_t part = 0;
        while (part < std::size(kParts) && !SameWord(name, kParts[part])) ++part;
        if (part == std::size(kParts) || (seen & (1u << part))) return false;
        seen |= 1u << part;
        int n;
        size_t i = 0;
        bool good = false;
        switch (part) {
        case 0:
            for (std::string_view f : kFrequencies) good = good || SameWord(value, f);
            break;
        case 1:
        case 3:
            good = Number(value, &i, &n) && i == value.size() && n >= 1 && n <= (part == 3 ? 9999 : 99999999);
            break;
        case 2: good = IsDateTime(value); break;
        case 4: good = IsWeekday(value); break;
        case 5: good = IsDayList(value); break;
        case 6: good = IsNumberList(value, 1, 31, true); break;
        case 7: good = IsNumberList(value, 1, 12, false); break;
        case 8:
        case 9: good = IsNumberList(value, 1, 366, true); break;
        case 10: good = IsNumberList(value, 1, 53, true); break;
        case 11: good = IsNumberList(value, 0, 23, false); break;
        case 12:
        case 13: good = IsNumberList(value, 0, 59, false); break;
        }
        if (!good) return false;
    }
    return (seen & 1u) && !((seen & 2u) && (seen & 4u));
}

// Values cut at commas, each one good by the test; no empty value, and
// none of the characters that change where the parser cuts.
template <typename Good>
bool IsList(std::string_view s, Good good) {
    if (s.find_first_of("\"\\") != std::string_view::npos) return false;
    size_t at = 0, count = 0;
    while (at <= s.size()) {
        const std::string_view item = NextPiece(s, &at, ',');
        if (++count > 100 || !good(item)) return false;
    }
    return true;
}

bool HasNonSpace(std::string_view s) {
    for (char c : s)
        if (!IsCSpace(c)) return true;
    return false;
}

bool IsCleanValue(ValueKind kind, std::string_view value) {
    switch (kind) {
    case ValueKind::kText:
    case ValueKind::kEnum:
    case ValueKind::kCalAddress:
    case ValueKind::kUri:
    case ValueKind::kAttach:
    case ValueKind::kX: return true;
    case ValueKind::kTextList: return IsList(value, HasNonSpace);
    case ValueKind::kDateTime:
    case ValueKind::kStamp: return IsDateTime(value);
    case ValueKind::kDateTimeList: return IsList(value, IsDateTime);
    case ValueKind::kDuration:
    case ValueKind::kTrigger: return IsDuration(value);
    case ValueKind::kRecur: return IsRecur(value);
    case ValueKind::kInteger: return IsInteger(value);
    }
    return false;
}

// A VALUE parameter the grammar follows: the kind a property has anyway
// (DATE too on a date property that may hold one: the parser keeps
// whichever of DATE and DATE-TIME it reads), and DATE-TIME on a trigger. libical reads the
// type in any letter case; the grammar knows capitals.
bool TakeValueParameter(std::string_view type, ValueKind *kind) {
    switch (*kind) {
    case ValueKind::kText:
    case ValueKind::kTextList: return type == "TEXT";
    case ValueKind::kDateTime:
    case ValueKind::kDateTimeList: return type == "DATE" || type == "DATE-TIME";
    case ValueKind::kStamp: return type == "DATE-TIME";
    case ValueKind::kDuration: return type == "DURATION";
    case ValueKind::kTrigger:
        if (type == "DURATION") return true;
        if (type != "DATE-TIME") return false;
        *kind = ValueKind::kDateTime;
        return true;
    case ValueKind::kRecur: return type == "RECUR";
    case ValueKind::kInteger: return type == "INTEGER";
    case ValueKind::kCalAddress: return type == "CAL-ADDRESS";
    case ValueKind::kUri: return type == "URI";
    case ValueKind::kAttach: return type == "URI" || type == "BINARY";  // BINARY: any text too
    default: return false;
    }
}

// The parts of a line the grammar admits, told apart; false when the
// grammar does not admit it.
struct CleanLine {
    ValueKind kind;
    std::string_view value;  // from the ':' on, white space at its front kept
};

bool ReadCleanLine(std::string_view line, CleanLine *out) {
    size_t i = 0;
    const bool x_name = line.starts_with("X-");
    const uint8_t name_class = x_name ? kXNameChar : kNameChar;
    while (i < line.size() && (kByteClasses[static_cast<unsigned char>(line[i])] & name_class)) ++i;
    if (i == 0 || i == line.size() || (line[i] != ';' && line[i] != ':')) return false;
    const std::string_view name = line.substr(0, i);
    ValueKind kind;
    if (x_name) {
        if (!IsXName(name)) return false;
        kind = ValueKind::kX;
    } else if (!KindOfName(name, &kind)) {
        return false;
    }

    bool tzid_last = false;
    int parameters = 0;
    while (line[i] == ';') {
        if (++parameters > 20) return false;
        const size_t name_start = ++i;
        while (i < line.size() && IsNameChar(line[i])) ++i;
        if (i == name_start || i == line.size() || line[i] != '=') return false;
        const std::string_view parameter = line.substr(name_start, i - name_start);
        const size_t value_start = ++i;
        if (i < line.size() && line[i] == '"') {
            const size_t close = line.find_first_of("\"\\", i + 1);
            if (close == std::string_view::npos || line[close] != '"' || close == i + 1) return false;
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ';' && line[i] != ':') {
                if (line[i] == '"' || line[i] == '\\') return false;
                ++i;
            }
            if (i == value_start || IsCSpace(line[i - 1])) return false;
        }
        if (i == line.size() || (line[i] != ';' && line[i] != ':')) return false;
        const std::string_view parameter_value = line.substr(value_start, i - value_start);
        tzid_last = false;
        if (SameWord(parameter, "VALUE")) {
            if (kind == ValueKind::kX || !TakeValueParameter(parameter_value, &kind)) return false;
        } else if (SameWord(parameter, "TZID")) {
            tzid_last = line[i] == ':';
        } else if (!IsXName(parameter) && !IsPlainParameter(parameter)) {
            return false;
        }
    }

    const std::string_view value = line.substr(i + 1);
    if (value.empty() || IsCSpace(value.back())) return false;
    if (tzid_last && value.find(':') != std::string_view::npos) return false;
    switch (kind) {
    case ValueKind::kText:
    case ValueKind::kCalAddress:
    case ValueKind::kUri:
    case ValueKind::kAttach:
    case ValueKind::kX:
        // The parser takes the value after its leading white space: some must stay.
        if (!HasNonSpace(value)) return false;
        break;
    default:
        if (IsCSpace(value.front())) return false;
    }
    if (!IsCleanValue(kind, value)) return false;
    out->kind = kind;
    out->value = value;
    return true;
}

}  // namespace

bool wincal_IsCleanItemLine(icalcomponent_kind parent, std::string_view line) {
    if (parent != ICAL_VEVENT_COMPONENT && parent != ICAL_VTODO_COMPONENT && parent != ICAL_VALARM_COMPONENT)
        return false;
    CleanLine clean;
    return ReadCleanLine(line, &clean);
}

bool wincal_CleanTextValue(std::string_view line, std::string *value) {
    CleanLine clean;
    if (!ReadCleanLine(line, &clean) || clean.kind != ValueKind::kText) return false;
    std::string_view text = clean.value;
    while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
    // TEXT escapes as libical undoes them: \n or \N a line feed, \t, \r, \b,
    // \f their controls, \; \, \" \\ the character, any other a space, and
    // a backslash at the end nothing.
    value->clear();
    // Most texts (every usual UID) hold no escape: taken as they are.
    const size_t first_escape = text.find('\\');
    value->append(text.substr(0, first_escape));
    if (first_escape == std::string_view::npos) return true;
    value->reserve(text.size());
    for (size_t i = first_escape; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value->push_back(text[i]);
            continue;
        }
        if (++i == text.size()) break;
        switch (text[i]) {
        case 'n':
        case 'N': value->push_back('\n'); break;
        case 't':
        case 'T': value->push_back('\t'); break;
        case 'r':
        case 'R': value->push_back('\r'); break;
        case 'b':
        case 'B': value->push_back('\b'); break;
        case 'f':
        case 'F': value->push_back('\f'); break;
        case ';':
        case ',':
        case '"':
        case '\\': value->push_back(text[i]); break;
        default: value->push_back(' ');
        }
    }
    return true;
}
