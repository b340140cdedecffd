// Token recognisers of the legacy recurrence rule grammar.
#include "recur/rule_tokens.h"

#include <climits>

#include "recur/rule.h"

namespace recur {

namespace {

// The position gives the kind: index 0 is kind 1 and "YD" at index 6 is kind 7. Reordering the
// table would change what ReadFrequency returns.
constexpr std::string_view kFrequencyCodes[] = {"M", "D", "W", "MP", "MD", "YM", "YD"};
constexpr const char *kWeekdayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Space and the codes 9 to 13. Tokens are split at spaces only, so a tab can still be inside one.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Value of the leading digits (at most max_digits); count receives how many.
int64_t LeadingDigits(std::string_view text, size_t max_digits, size_t *count) {
    int64_t value = 0;
    size_t n = 0;
    while (n < text.size() && n < max_digits && IsDigit(text[n])) {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    *count = n;
    return value;
}

// low and high are inclusive. The flag counts only directly after the digits read, and the outputs
// stay untouched on failure.
bool ReadBoundedNumber(std::string_view token, size_t max_digits, int64_t low, int64_t high, int32_t *value,
                       uint8_t *flag) {
    if (token.empty() || !IsDigit(token[0])) {
        return false;
    }
    size_t digits = 0;
    const int64_t number = LeadingDigits(token, max_digits, &digits);
    if (number < low || number > high) {
        return false;
    }
    *value = static_cast<int32_t>(number);
    *flag = digits < token.size() && token[digits] == '$';
    return true;
}

}  // namespace

// Never fails: without digits the result is 0, so a bare "#" is duration 0. Reading stops at the
// first character that is not a digit.
int32_t ReadNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that, once negated, it is exactly INT32_MIN. A
        // positive value is lowered to INT32_MAX further down.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            value = static_cast<int64_t>(INT32_MAX) + 1;  // held; more digits change nothing
        }
        ++i;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

bool ReadFrequency(std::string_view token, int32_t *kind, int32_t *interval) {
    size_t prefix = 0;
    while (prefix < token.size() && !IsDigit(token[prefix])) {
        ++prefix;
    }
    // An empty code is a prefix of every table entry, so without this check a time or date such as
    // "0900" would match "M".
    if (prefix == 0) {
        return false;
    }
    const std::string_view code = token.substr(0, prefix);
    for (size_t i = 0; i < std::size(kFrequencyCodes); ++i) {
        // The first entry that begins with the code wins, so "M5" is kind 1 although "MP" and "MD"
        // also begin with M. "MP2" matches only the fourth entry and gives kind 4, interval 2.
        if (kFrequencyCodes[i].starts_with(code)) {
            *kind = static_cast<int32_t>(i + 1);
            *interval = ReadNumber(token.substr(prefix));
            return true;
        }
    }
    return false;
}

bool ReadDuration(std::string_view token, int32_t *duration) {
    if (token.empty() || token[0] != '#') {
        return false;
    }
    *duration = ReadNumber(token.substr(1));
    return true;
}

bool ReadEndDate(std::string_view token) {
    if (token.size() == 8) {
        // A date without a time (Palm devices write them): the rule ends
        // after that whole day.
        for (char c : token) {
            if (!IsDigit(c)) return false;
        }
        return true;
    }
    // The long form has its T after the eight date digits, as in "20250101T090000" with 15
    // characters. The upper limit is what lets StoreEndDate copy the token without a length check.
    return token.size() >= 15 && token.size() <= ERG_END_DATE_MAX && token[8] == 'T';
}

bool ReadTime(std::string_view token, int32_t *hour, int32_t *minute, uint8_t *flag) {
    if (token.size() != 4 && token.size() != 5) {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!IsDigit(token[i])) {
            return false;
        }
    }
    const int32_t h = (token[0] - '0') * 10 + (token[1] - '0');
    const int32_t m = (token[2] - '0') * 10 + (token[3] - '0');
    // The last time accepted is "2359"; "2400" is rejected.
    if (h >= 24 || m >= 60) {
        return false;
    }
    *hour = h;
    *minute = m;
    *flag = token.size() == 5 && token[4] == '$';
    return true;
}

// Compares the first two characters only and numbers the days from 1 for SU to 7 for SA.
// WeekdayCode is the reverse.
bool ReadWeekday(std::string_view token, int32_t *day, uint8_t *flag) {
    if (token.size() < 2) {
        return false;
    }
    const std::string_view code = token.substr(0, 2);
    for (int32_t i = 0; i < 7; ++i) {
        if (code == kWeekdayCodes[i]) {
            *day = i + 1;
            *flag = token.size() > 2 && token[2] == '$';
            return true;
        }
    }
    return false;
}

bool ReadOccurrence(std::string_view token, int32_t *ordinal, uint8_t *flag) {
    // "#-3" is a duration, not an occurrence.
    if ((token.size() != 2 && token.size() != 3) || (token[1] != '+' && token[1] != '-') || token[0] == '#') {
        return false;
    }
    const int32_t value = IsDigit(token[0]) ? token[0] - '0' : 0;
    *ordinal = token[1] == '-' ? -value : value;
    *flag = token.size() == 3 && token[2] == '$';
    return true;
}

bool ReadDayNumber(std::string_view token, int32_t *value, uint8_t *flag) {
    if (token == "LD") {
        *value = -1;
        *flag = 0;
        return true;
    }
    // At most four characters, so the number fits an int32_t and an eight-digit end date is left
    // for ReadEndDate.
    if (token.empty() || token.size() >= 5 || !IsDigit(token[0])) {
        return false;
    }
    size_t pos = 0;
    int64_t number = LeadingDigits(token, token.size(), &pos);
    // The sign comes after the digits and the flag after the sign: "3-$" is -3, flagged. "1-"
    // gives -1, the same as "LD".
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
        if (token[pos] == '-') {
            number = -number;
        }
        ++pos;
    }
    *value = static_cast<int32_t>(number);
    *flag = pos < token.size() && token[pos] == '$';
    return true;
}

// The digit limit still keeps end dates out: "20251231" is read as 2025, which is above 12.
bool ReadMonth(std::string_view token, int32_t *value, uint8_t *flag) {
    return ReadBoundedNumber(token, 4, 1, 12, value, flag);
}

// Six digits of "20251231" give 202512, above 366, so the token stays available as an end date.
bool ReadYearDay(std::string_view token, int32_t *value, uint8_t *flag) {
    return ReadBoundedNumber(token, 6, 1, 366, value, flag);
}

// Returns nullptr outside 1 to 7, which makes the generator leave that weekday out.
const char *WeekdayCode(int32_t day) { return day >= 1 && day <= 7 ? kWeekdayCodes[day - 1] : nullptr; }

}  // namespace recur
