// Legacy recurrence rule generator: a rule tree back to its text.
#pragma once

#include "recur/rule.h"

// Writes rule as text into out (always terminated). Returns ERG_OK,
// ERG_ERR_KIND for a top-level kind outside 1 to 7, or ERG_ERR_TOO_LONG
// when the text would exceed ERG_TEXT_MAX characters; on an error out is
// empty.
int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE]);
