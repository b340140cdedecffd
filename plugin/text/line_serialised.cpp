#include "plugin/text/line_serialised.h"

#include <cstdint>
#include <cstring>

#include "platform/file_system.h"
#include "plugin/text/line_certainty.h"

// libical writes a property back as: its name (a known one in capitals, an
// X name as read), ";VALUE=<kind>" when the value's kind is not the
// property's default, every other parameter in its order (a known name in
// capitals, an enumerated value as its word, any other value quoted when
// empty or holding ';' ':' or ',', with '"' '^' and line feeds escaped and
// other unsafe bytes made spaces), ':' and the value in the one form its
// printer has for the kind. A line is in that form when each of its parts
// is what the printer would make of what the parser reads from it. The
// line is clean first, so the parser's cuts are the plain ones: the name
// ends at the first ';' or ':', a parameter's value is quoted with no '"'
// inside or bare with none of '"' ';' ':', and the value is the rest.
namespace {

// What the value of a property is, for the printer.
enum class Shape : uint8_t {
    kText,      // escapes undone, then ';' ',' '\' and line feeds escaped
    kTextList,  // the same, but ';' and ',' left as they are
    kX,         // an X property's value: the same as a list's
    kDateTime,  // DATE-TIME by default, DATE with VALUE=DATE
    kStamp,     // DATE-TIME only
    kDate,      // after VALUE=DATE
    kTrigger,   // a duration by default, DATE-TIME with VALUE=DATE-TIME
    kDuration,
    kRecur,
    kInteger,
    kAction,  // the enumerated properties: a word libical knows, or any other as it is
    kClass,
    kStatus,
    kTransp,
    kAsIs,    // CAL-ADDRESS and URI: the text as it is
    kAttach,  // a URI, without parameters
};

struct NamedShape {
    std::string_view name;
    Shape shape;
};

// The properties whose shape is known, as libical spells their names.
bool ShapeOfName(std::string_view name, Shape *shape) {
    // clang-format off
    static constexpr NamedShape kA[] = {{"ACTION", Shape::kAction}, {"ATTACH", Shape::kAttach},
                                        {"ATTENDEE", Shape::kAsIs}};
    static constexpr NamedShape kC[] = {{"CATEGORIES", Shape::kTextList}, {"CLASS", Shape::kClass},
                                        {"COMMENT", Shape::kText},        {"COMPLETED", Shape::kDateTime},
                                        {"CONTACT", Shape::kText},        {"CREATED", Shape::kStamp}};
    static constexpr NamedShape kD[] = {{"DESCRIPTION", Shape::kText}, {"DTEND", Shape::kDateTime},
                                        {"DTSTAMP", Shape::kStamp},    {"DTSTART", Shape::kDateTime},
                                        {"DUE", Shape::kDateTime},     {"DURATION", Shape::kDuration}};
    static constexpr NamedShape kE[] = {{"EXDATE", Shape::kDateTime}, {"EXRULE", Shape::kRecur}};
    static constexpr NamedShape kL[] = {{"LAST-MODIFIED", Shape::kStamp}, {"LOCATION", Shape::kText}};
    static constexpr NamedShape kO[] = {{"ORGANIZER", Shape::kAsIs}};
    static constexpr NamedShape kP[] = {{"PERCENT-COMPLETE", Shape::kInteger}, {"PRIORITY", Shape::kInteger}};
    static constexpr NamedShape kR[] = {{"RECURRENCE-ID", Shape::kDateTime}, {"RELATED-TO", Shape::kText},
                                        {"REPEAT", Shape::kInteger},         {"RESOURCES", Shape::kTextList},
                                        {"RRULE", Shape::kRecur}};
    static constexpr NamedShape kS[] = {{"SEQUENCE", Shape::kInteger}, {"STATUS", Shape::kStatus},
                                        {"SUMMARY", Shape::kText}};
    static constexpr NamedShape kT[] = {{"TRANSP", Shape::kTransp}, {"TRIGGER", Shape::kTrigger}};
    static constexpr NamedShape kU[] = {{"UID", Shape::kText}, {"URL", Shape::kAsIs}};
    // clang-format on

    auto find = [&](const auto &table) {
        for (const NamedShape &entry : table)
            if (entry.name == name) {
                *shape = entry.shape;
                return true;
            }
        return false;
    };
    switch (name[0]) {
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

// The parameters whose value libical keeps as a string, and those whose
// value it reads into an enumeration (a word it does not know stays a
// string), as it spells their names.
enum class ParameterKind : uint8_t { kString, kEnumerated };

bool KindOfParameter(std::string_view name, ParameterKind *kind) {
    struct NamedKind {
        std::string_view name;
        ParameterKind kind;
    };
    // clang-format off
    static constexpr NamedKind kNames[] = {
        {"CN", ParameterKind::kString},          {"TZID", ParameterKind::kString},
        {"ROLE", ParameterKind::kEnumerated},    {"RSVP", ParameterKind::kEnumerated},
        {"PARTSTAT", ParameterKind::kEnumerated}, {"CUTYPE", ParameterKind::kEnumerated},
        {"LANGUAGE", ParameterKind::kString},    {"RELATED", ParameterKind::kEnumerated},
        {"FMTTYPE", ParameterKind::kString},     {"ALTREP", ParameterKind::kString},
        {"DELEGATED-FROM", ParameterKind::kString}, {"DELEGATED-TO", ParameterKind::kString},
        {"DIR", ParameterKind::kString},         {"MEMBER", ParameterKind::kString},
        {"SENT-BY", ParameterKind::kString},     {"SCHEDULE-STATUS", ParameterKind::kString},
        {"EMAIL", ParameterKind::kString},       {"FILENAME", ParameterKind::kString},
        {"CHARSET", ParameterKind::kString},     {"ENCODING", ParameterKind::kEnumerated},
        {"RANGE", ParameterKind::kEnumerated},   {"RELTYPE", ParameterKind::kEnumerated},
        {"SCHEDULE-AGENT", ParameterKind::kEnumerated},
        {"SCHEDULE-FORCE-SEND", ParameterKind::kEnumerated}};
    // clang-format on
    for (const NamedKind &entry : kNames)
        if (entry.name == name) {
            *kind = entry.kind;
            return true;
        }
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Where the next ';' or ':' from `from` is (the end of a name or of a bare
// parameter value in a clean line, which has one after each).
size_t NextDelimiter(std::string_view line, size_t from) {
    while (from < line.size() && line[from] != ';' && line[from] != ':') ++from;
    return from;
}

// What a byte is to the printers, one bit each, looked up by table: the
// values scanned are long (descriptions), and most of their bytes are none.
enum ByteClass : uint8_t {
    kControl = 1,            // a control byte, which the test takes in no value
    kEscape = 2,             // '\'
    kTextSeparator = 4,      // ';' ','
    kParameterUnsafe = 8,    // written otherwise in a parameter: '"' '^' '\', controls, 0xF9 up
    kParameterSpecial = 16,  // a parameter is quoted for it: ';' ':' ','
};

constexpr auto kByteClasses = [] {
    struct Table {
        uint8_t of[256] = {};
    } table;
    for (int c = 0; c < 256; ++c) {
        uint8_t bits = 0;
        if (c < 0x20 || c == 0x7F) bits |= kControl | kParameterUnsafe;
        if (c == '\\') bits |= kEscape | kParameterUnsafe;
        if (c == ';' || c == ',') bits |= kTextSeparator;
        if (c == '"' || c == '^' || c > 0xF8) bits |= kParameterUnsafe;
        if (c == ';' || c == ':' || c == ',') bits |= kParameterSpecial;
        table.of[c] = bits;
    }
    return table;
}();

uint8_t ClassOf(char c) { return kByteClasses.of[static_cast<unsigned char>(c)]; }

// A parameter's value as libical writes a string back: every byte one it
// copies (no '"', no '^' of the escapes, no byte it makes a space), no
// blank at its ends (a long value loses those), and quoted exactly when
// it is empty or holds ';' ':' or ','.
bool IsWrittenParameterValue(std::string_view content, bool quoted) {
    if (content.empty() || content.front() == ' ' || content.back() == ' ') return false;
    uint8_t seen = 0;
    for (char c : content) seen |= ClassOf(c);
    return !(seen & kParameterUnsafe) && ((seen & kParameterSpecial) != 0) == quoted;
}

// Whether any of eight bytes is one IsWrittenText stops at: a control
// byte, '\\', and with separators ';' or ','. (A byte is zero in v when
// v - 1 borrows into its high bit and the byte had none of its own.)
bool AnyTextStop(uint64_t w, bool separators) {
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    auto any_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    uint64_t hit = ((w - kOnes * 0x20) & ~w & kHighs) | any_zero(w ^ (kOnes * 0x7F)) | any_zero(w ^ (kOnes * '\\'));
    if (separators) hit |= any_zero(w ^ (kOnes * ';')) | any_zero(w ^ (kOnes * ','));
    return hit != 0;
}

// A text value that libical's escaping gives back as it is: escapes undone
// (\n \; \, \\ only, no \N or others that change), then escaped again,
// with no byte the printer drops or that is white space at the front.
// Texts escape ';' and ','; lists and X values leave both as they are,
// and a list cuts at a comma. Runs of eight bytes with none of those are
// passed over at once: descriptions are long.
bool IsWrittenText(std::string_view value, Shape shape) {
    if (value.front() == ' ') return false;
    const bool separators = shape != Shape::kX;
    const uint8_t stops = kControl | kEscape | (separators ? kTextSeparator : 0);
    size_t i = 0;
    while (i < value.size()) {
        if (i + 8 <= value.size()) {
            uint64_t word;
            std::memcpy(&word, value.data() + i, 8);
            if (!AnyTextStop(word, separators)) {
                i += 8;
                continue;
            }
        }
        const uint8_t bits = ClassOf(value[i]);
        if (!(bits & stops)) {
            ++i;
            continue;
        }
        if (bits & kControl) return false;
        if (bits & kTextSeparator) {
            // A list leaves ';' as it is and cuts at ','.
            if (shape == Shape::kText || value[i] == ',') return false;
            ++i;
            continue;
        }
        if (shape == Shape::kTextList || i + 1 == value.size()) return false;
        const char escaped = value[i + 1];
        i += 2;
        if (escaped == 'n' || escaped == '\\') continue;
        if (shape == Shape::kText && (escaped == ';' || escaped == ',')) continue;
        return false;
    }
    return true;
}

// A value kept as it is: no byte that is not text, no white space at the
// front (the parser takes it off).
bool IsPlainValue(std::string_view value) {
    if (value.front() == ' ') return false;
    uint8_t seen = 0;
    for (char c : value) seen |= ClassOf(c);
    return !(seen & kControl);
}

// A whole number as %d prints it: no sign but '-', no leading zero, not
// "-0", at most 9 digits; its value in *number.
bool IsPrintedNumber(std::string_view s, int64_t *number = nullptr) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const size_t digits = s.size() - i;
    if (digits == 0 || digits > 9 || (s[i] == '0' && (digits > 1 || i > 0))) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (number) *number = s[0] == '-' ? -v : v;
    return true;
}

// A positive number as %d prints it, moved past; its value in *number.
bool TakePositive(std::string_view s, size_t *at, int64_t *number) {
    size_t i = *at;
    if (i >= s.size() || s[i] < '1' || s[i] > '9') return false;
    int64_t v = 0;
    while (i < s.size() && IsDigit(s[i]) && i - *at < 9) v = v * 10 + (s[i++] - '0');
    if (i < s.size() && IsDigit(s[i])) return false;
    *at = i;
    *number = v;
    return true;
}

// A duration as libical prints one: "PT0S" when it is none, else an
// optional '-', 'P', then weeks alone, or days and a time of hours,
// minutes and seconds, each part there only when not zero.
bool IsPrintedDuration(std::string_view s) {
    if (s == "PT0S") return true;
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (i >= s.size() || s[i] != 'P') return false;
    ++i;
    int64_t n, seconds = 0;
    if (i < s.size() && s[i] != 'T') {
        if (!TakePositive(s, &i, &n) || i >= s.size()) return false;
        if (s[i] == 'W') return i + 1 == s.size() && n * 7 * 86400 <= INT32_MAX;
        if (s[i] != 'D') return false;
        seconds = n * 86400;
        if (++i == s.size()) return seconds <= INT32_MAX;
    }
    if (i >= s.size() || s[i] != 'T') return false;
    ++i;
    static constexpr char kUnits[] = {'H', 'M', 'S'};
    static constexpr int64_t kSeconds[] = {3600, 60, 1};
    size_t unit = 0;
    bool any = false;
    while (i < s.size()) {
        if (!TakePositive(s, &i, &n) || i >= s.size()) return false;
        while (unit < 3 && kUnits[unit] != s[i]) ++unit;
        if (unit == 3) return false;
        seconds += n * kSeconds[unit++];
        ++i;
        any = true;
    }
    return any && seconds <= INT32_MAX;
}

// A week day as libical prints one; its number as libical counts them
// (Sunday 1 to Saturday 7), 0 for none.
int WeekdayNumber(std::string_view s) {
    static constexpr std::string_view kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int day = 0; day < 7; ++day)
        if (s == kDays[day]) return day + 1;
    return 0;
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

// A list of numbers of a BY part as printed: each as %d prints it.
bool IsPrintedNumberList(std::string_view s) {
    size_t at = 0;
    while (at <= s.size())
        if (!IsPrintedNumber(NextPiece(s, &at, ','))) return false;
    return true;
}

// BYDAY as printed: each day with its week number (as %d prints it) when
// it has one, the days in the order libical sorts them into, counted from
// the week's start: from Monday (where the parser sorts them) and from
// wkst (where a WKST part sorts them again). Strictly rising in both, so
// neither sort moves any.
bool IsPrintedDayList(std::string_view s, int wkst) {
    size_t at = 0;
    int last_from_monday = -1, last_from_start = -1;
    while (at <= s.size()) {
        const std::string_view item = NextPiece(s, &at, ',');
        if (item.size() < 2) return false;
        const std::string_view week = item.substr(0, item.size() - 2);
        if (!week.empty() && !IsPrintedNumber(week)) return false;
        const int day = WeekdayNumber(item.substr(item.size() - 2));
        if (day == 0) return false;
        const int from_monday = (day - 2 + 7) % 7, from_start = (day - wkst + 7) % 7;
        if (from_monday <= last_from_monday || from_start <= last_from_start) return false;
        last_from_monday = from_monday;
        last_from_start = from_start;
    }
    return true;
}

// A rule as icalrecurrencetype_as_string_r prints it: FREQ, then UNTIL or
// COUNT, INTERVAL unless 1, the BY parts in libical's order, and WKST
// unless Monday; names and words in capitals, numbers as %d prints them.
bool IsPrintedRule(std::string_view s) {
    static constexpr std::string_view kFrequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                        "WEEKLY",   "MONTHLY",  "YEARLY"};
    // The parts after FREQ, in the printed order.
    // clang-format off
    enum Part { kUntil, kCount, kInterval, kBySecond, kByMinute, kByHour, kByDay, kByMonthDay,
                kByYearDay, kByWeekNo, kByMonth, kBySetPos, kWkst, kParts };
    static constexpr std::string_view kNames[kParts] = {
        "UNTIL", "COUNT", "INTERVAL", "BYSECOND", "BYMINUTE", "BYHOUR", "BYDAY", "BYMONTHDAY",
        "BYYEARDAY", "BYWEEKNO", "BYMONTH", "BYSETPOS", "WKST"};
    // clang-format on
    size_t at = 0;
    const std::string_view freq = NextPiece(s, &at, ';');
    if (!freq.starts_with("FREQ=")) return false;
    bool known = false;
    for (std::string_view f : kFrequencies) known = known || freq.substr(5) == f;
    if (!known) return false;

    int next = 0;  // the first part that may still come
    std::string_view by_day;
    int wkst = 2;  // Monday
    while (at <= s.size()) {
        const std::string_view clause = NextPiece(s, &at, ';');
        const size_t equals = clause.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view name = clause.substr(0, equals), value = clause.substr(equals + 1);
        int part = next;
        while (part < kParts && kNames[part] != name) ++part;
        if (part == kParts) return false;
        next = part + 1;
        if (part == kUntil) next = kInterval;  // UNTIL and COUNT: one of them
        int64_t n;
        switch (part) {
        case kUntil: break;  // a date or date-time the clean test took, printed as read
        case kCount:
            if (!IsPrintedNumber(value, &n) || n < 1) return false;
            break;
        case kInterval:
            if (!IsPrintedNumber(value, &n) || n < 2) return false;
            break;
        case kByDay: by_day = value; break;
        case kWkst:
            wkst = WeekdayNumber(value);
            if (wkst == 0 || wkst == 2) return false;
            break;
        default:
            if (!IsPrintedNumberList(value)) return false;
        }
    }
    return by_day.empty() || IsPrintedDayList(by_day, wkst);
}

// A value of an enumerated property libical prints as read: with no small
// letter it is a word of the property's (all in capitals) or one it keeps
// as it is; with one, it must be none of the property's words.
bool IsPrintedWord(std::string_view value, Shape shape) {
    if (!IsPlainValue(value)) return false;
    bool lower = false;
    for (char c : value) lower = lower || IsLower(c);
    if (!lower) return true;
    // clang-format off
    static constexpr std::string_view kAction[] = {"AUDIO", "DISPLAY", "EMAIL", "PROCEDURE"};
    static constexpr std::string_view kClass[] = {"PUBLIC", "PRIVATE", "CONFIDENTIAL"};
    static constexpr std::string_view kStatus[] = {"TENTATIVE", "CONFIRMED", "COMPLETED", "NEEDS-ACTION",
                                                   "CANCELLED", "IN-PROCESS", "DRAFT", "FINAL",
                                                   "SUBMITTED", "PENDING", "FAILED", "DELETED"};
    static constexpr std::string_view kTransp[] = {"OPAQUE", "OPAQUE-NOCONFLICT", "TRANSPARENT",
                                                   "TRANSPARENT-NOCONFLICT"};
    // clang-format on
    auto none_of = [value](const auto &words) {
        for (std::string_view word : words) {
            if (word.size() != value.size()) continue;
            size_t i = 0;
            while (i < word.size() && (IsLower(value[i]) ? value[i] - 'a' + 'A' : value[i]) == word[i]) ++i;
            if (i == word.size()) return false;
        }
        return true;
    };
    switch (shape) {
    case Shape::kAction: return none_of(kAction);
    case Shape::kClass: return none_of(kClass);
    case Shape::kStatus: return none_of(kStatus);
    case Shape::kTransp: return none_of(kTransp);
    default: return false;
    }
}

bool IsPrintedValue(Shape shape, std::string_view value) {
    switch (shape) {
    case Shape::kText:
    case Shape::kTextList:
    case Shape::kX: return IsWrittenText(value, shape);
    // The clean test took the date or date-time; DATE-TIME and DATE are
    // printed as read, and a property prints ";VALUE=DATE" for a date.
    case Shape::kDateTime:
    case Shape::kStamp: return value.size() == 15 || value.size() == 16;
    case Shape::kDate: return value.size() == 8;
    case Shape::kTrigger:
    case Shape::kDuration: return IsPrintedDuration(value);
    case Shape::kRecur: return IsPrintedRule(value);
    case Shape::kInteger: return IsPrintedNumber(value);
    case Shape::kAction:
    case Shape::kClass:
    case Shape::kStatus:
    case Shape::kTransp: return IsPrintedWord(value, shape);
    case Shape::kAsIs:
    case Shape::kAttach: return IsPlainValue(value);
    }
    return false;
}

}  // namespace

bool wincal_IsSerialisedForm(icalcomponent_kind parent, std::string_view line) {
    if (!wincal_IsCleanItemLine(parent, line)) return false;
    size_t i = NextDelimiter(line, 0);
    const std::string_view name = line.substr(0, i);
    Shape shape;
    if (name.starts_with("X-"))
        shape = Shape::kX;
    else if (!ShapeOfName(name, &shape))
        return false;

    bool first = true;
    while (line[i] == ';') {
        const size_t name_start = i + 1, equals = line.find('=', name_start);
        const std::string_view parameter = line.substr(name_start, equals - name_start);
        const bool quoted = line[equals + 1] == '"';
        std::string_view content;
        if (quoted) {
            const size_t close = line.find('"', equals + 2);
            content = line.substr(equals + 2, close - equals - 2);
            i = close + 1;
        } else {
            i = NextDelimiter(line, equals + 1);
            content = line.substr(equals + 1, i - equals - 1);
        }
        const bool was_first = first;
        first = false;
        if (shape == Shape::kAttach) return false;
        if (parameter == "VALUE") {
            // Written first, and only when the kind is not the default.
            if (!was_first || quoted) return false;
            if (shape == Shape::kDateTime && content == "DATE")
                shape = Shape::kDate;
            else if (shape == Shape::kTrigger && content == "DATE-TIME")
                shape = Shape::kStamp;
            else
                return false;
            continue;
        }
        ParameterKind kind = ParameterKind::kString;
        if (!parameter.starts_with("X-") && !KindOfParameter(parameter, &kind)) return false;
        if (!IsWrittenParameterValue(content, quoted)) return false;
        if (kind == ParameterKind::kEnumerated)
            for (char c : content)
                if (IsLower(c)) return false;
    }
    const std::string_view value = line.substr(i + 1);
    // A list with a comma makes a property of each value.
    if (name == "EXDATE" && value.find(',') != std::string_view::npos) return false;
    return IsPrintedValue(shape, value);
}

void wincal_AppendFoldedAsLibical(std::string &out, std::string_view line) {
    // The text libical folds is the line and its CR LF.
    const size_t size = line.size() + 2;
    auto at = [line](size_t i) { return i < line.size() ? line[i] : i == line.size() ? '\r' : '\n'; };
    auto append = [&](size_t from, size_t to) {
        if (to <= line.size()) {
            out.append(line.substr(from, to - from));
            return;
        }
        if (from < line.size()) out.append(line.substr(from));
        for (size_t k = from > line.size() ? from : line.size(); k < to; ++k) out.push_back(at(k));
    };
    constexpr size_t kMaxLineLength = 75;
    const size_t start = out.size();
    size_t begin = 0;
    while (begin < size) {
        size_t next = size;
        if (size - begin >= kMaxLineLength) {
            // After the last ';' ':' or space that leaves room for the fold's
            // space, else before the last ASCII byte or UTF-8 lead byte, else
            // at 74 bytes.
            next = 0;
            for (size_t pos = begin + kMaxLineLength - 2; pos > begin && !next; --pos) {
                const char c = at(pos);
                if (c == ';' || c == ':' || c == ' ') next = pos + 1;
            }
            for (size_t pos = begin + kMaxLineLength - 1; pos > begin && !next; --pos) {
                const unsigned char c = static_cast<unsigned char>(at(pos));
                if ((c & 0x80) == 0 || (c & 0xC0) == 0xC0) next = pos;
            }
            if (!next) next = begin + kMaxLineLength - 1;
        }
        if (begin != 0) out.append("\r\n ");
        append(begin, next);
        begin = next;
    }
    kavo::platform::Fs_FromTextModeFrom(out, start);
}
