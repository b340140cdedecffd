#include "convert/record_times.h"

#include <cctype>
#include <cstring>

std::string wincal_RecordTimeText(const icaltimetype &time)
{
    const char *text = icaltime_as_ical_string(time);
    return text != nullptr ? std::string(text) : std::string();
}

namespace {
bool AllDigits(const char *text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}
}  // namespace

bool wincal_IsRecordTimeForm(const char *text)
{
    if (text == nullptr) return false;
    size_t length = std::strlen(text);
    if (length == 8) return AllDigits(text, 8);
    if (length != 15 && length != 16) return false;
    if (!AllDigits(text, 8) || text[8] != 'T' || !AllDigits(text + 9, 6)) return false;
    return length == 15 || text[15] == 'Z';
}

std::optional<icaltimetype> wincal_TimeFromRecordText(const char *text)
{
    if (!wincal_IsRecordTimeForm(text)) return std::nullopt;
    icaltimetype time = icaltime_from_string(text);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    return time;
}
