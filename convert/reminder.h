// Reminder arithmetic of the record -> event conversion.
#pragma once

#include <optional>

#include "common/date.h"

// Minutes from the reminder time text to the start, rounded to the half
// second: 1440 x days + 60 x hours + minutes; negative for a reminder after
// the start. Empty when it or the start is no usable date.
std::optional<int> wincal_ReminderMinutes(DATE_Value start, const char *reminder_text);
