#include "plugin/text/line_certainty.h"

// Sure of nothing yet: every calendar is read whole at its open.
bool wincal_IsCleanItemLine(icalcomponent_kind, std::string_view) { return false; }

bool wincal_CleanTextValue(std::string_view, std::string *) { return false; }
