// Legacy recurrence rule generator: a rule tree back to its text.
#pragma once

#include "recur/rule.h"

// Writes rule as text into out (always terminated). Returns ERG_OK,
// ERG_ERR_KIND for a top-level kind outside 1 to 7, or ERG_ERR_TOO_LONG
// when the text would exceed ERG_TEXT_MAX characters; on an error out is
// empty.
int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE]);

// How ERG_Generate writes the day number -1 (the last day of the month).
enum class ERG_LastDay {
    kMinusOne,  // "1-", as ERG_Generate does
    kLD,        // "LD", the form phones write; "1-$" when the day is flagged
};

// ERG_Generate with the spelling of the last day chosen.
int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE], ERG_LastDay last_day);
