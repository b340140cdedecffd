#include "convert/item_words.h"

#include <cctype>
#include <climits>
#include <cstring>

int wincal_PriorityToVCal(int ical_priority) {
    switch (ical_priority) {
    case 0: return 0;
    case 1: return 1;
    case 6: return 3;
    default: return 2;  // 5 and every number without a record value of its own
    }
}

int wincal_PriorityToICal(int record_priority) {
    switch (record_priority) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 6;
    default: return 5;  // 2 and anything out of range
    }
}

const char *wincal_EventStatusWord(icalproperty_status status) {
    switch (status) {
    case ICAL_STATUS_TENTATIVE: return "TENTATIVE";
    case ICAL_STATUS_CANCELLED: return "DECLINED";
    case ICAL_STATUS_CONFIRMED: return "DELEGATED";
    default: return "NEEDS ACTION";
    }
}

const char *wincal_TaskStatusWord(icalproperty_status status) {
    if (status == ICAL_STATUS_COMPLETED) return "COMPLETED";
    return wincal_EventStatusWord(status);
}

icalproperty_status wincal_EventStatusFromWord(const char *word) {
    if (word == nullptr) return ICAL_STATUS_NONE;
    if (std::strcmp(word, "TENTATIVE") == 0) return ICAL_STATUS_TENTATIVE;
    if (std::strcmp(word, "DECLINED") == 0) return ICAL_STATUS_CANCELLED;
    if (std::strcmp(word, "DELEGATED") == 0) return ICAL_STATUS_CONFIRMED;
    if (std::strcmp(word, "NEEDS ACTION") == 0) return ICAL_STATUS_NEEDSACTION;
    return ICAL_STATUS_NONE;
}

int wincal_ReadDecimal(const char *text) {
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    // Saturate instead of overflowing: the number only picks a priority.
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        if (value < INT_MAX) value = value * 10 + (*text - '0');
        ++text;
    }
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}
