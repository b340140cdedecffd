// Legacy recurrence rule parser: text such as "W1 MO TU #10" to a rule tree.
#pragma once

#include "recur/rule.h"

// Clears rule, then reads text (absent or empty: kind 0, result ERG_OK).
// Returns ERG_OK, ERG_ERR_MEMORY or ERG_ERR_SYNTAX. On a non-zero result
// the tree is already released. An end-date token longer than
// ERG_END_DATE_MAX characters is not taken as an end date.
int ERG_Parse(const char *text, ERG_Rule *rule);

// What the text said that the tree cannot show.
struct ERG_ParseNotes {
    bool duration_written = false;  // the top level had a duration token
};

// ERG_Parse, and fills notes (cleared first) on any result.
int ERG_Parse(const char *text, ERG_Rule *rule, ERG_ParseNotes *notes);
