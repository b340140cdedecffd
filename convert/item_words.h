// Priority numbers and status words between iCalendar and the host record.
#pragma once

#include <libical/ical.h>

// iCalendar 0..9 -> record 0..3: 0->0, 1->1, 5->2, 6->3, anything else 2.
int wincal_PriorityToVCal(int ical_priority);
// Record 0..3 -> iCalendar: 0->0, 1->1, 2->5, 3->6, anything else 5.
int wincal_PriorityToICal(int record_priority);

// Event status -> record word: TENTATIVE, DECLINED (cancelled),
// DELEGATED (confirmed), else "NEEDS ACTION".
const char *wincal_EventStatusWord(icalproperty_status status);
// Task status -> record word: as events, plus COMPLETED.
const char *wincal_TaskStatusWord(icalproperty_status status);
// Record word -> event status (exact, case matters); ICAL_STATUS_NONE for
// any other word.
icalproperty_status wincal_EventStatusFromWord(const char *word);

// Reads a decimal number the way atoi does (leading blanks and a sign, stop
// at the first other character, 0 without digits), without its overflow.
int wincal_ReadDecimal(const char *text);
