#include "convert/reminder.h"

#include <cmath>
#include <string>

namespace {
constexpr double kHalfSecondInDays = 5.787037037037037e-6;
constexpr size_t kReminderTextMax = 99;
}  // namespace

std::optional<int> wincal_ReminderMinutes(DATE_Value start, const char *reminder_text) {
    if (reminder_text == nullptr) return std::nullopt;
    std::string text(reminder_text);
    if (text.size() > kReminderTextMax) text.resize(kReminderTextMax);
    DATE_Value reminder = DATE_FromIso8601(text.c_str());
    // Without a readable reminder time or start there is nothing to count
    // from; a count from 1 January 4501 would be a nonsense trigger.
    if (reminder.status != DATE_Status::Valid || reminder.date == DATE_NONE) return std::nullopt;
    if (start.status != DATE_Status::Valid || start.date == DATE_NONE) return std::nullopt;

    // A reminder after the start gives a negative count: the alarm follows
    // the start.
    double span = DATE_Linear(start.date) - DATE_Linear(reminder.date);
    span += span >= 0 ? kHalfSecondInDays : -kHalfSecondInDays;
    // Whole days can be as many as the calendar spans; stay inside int.
    if (std::fabs(span) * 1440.0 > 2147483647.0) return std::nullopt;
    long long days = static_cast<long long>(std::trunc(span));
    long long hours = static_cast<long long>(std::trunc(span * 24.0)) % 24;
    long long minutes = static_cast<long long>(std::trunc(span * 1440.0)) % 60;
    return static_cast<int>(1440 * days + 60 * hours + minutes);
}
