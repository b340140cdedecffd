// Content lines of an item that are already in the form libical writes
// back: for such a line, the text libical's serialiser gives for the
// property the parser makes of it is the line itself, folded. The item's
// hash text can then be built from the file's own lines, without a parse
// and a serialisation of every item.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

// True only when sure that the line (unfolded, without its line end, as
// plugin/text/content_line.h gives it) is clean (wincal_IsCleanItemLine),
// that libical's parser makes exactly one property of it inside a
// component of the kind `parent` (VEVENT, VTODO or VALARM), and that
// wincal_AppendPropertyText of that property gives exactly
// wincal_AppendFoldedAsLibical of the line. The shapes it knows are those
// whose every part libical writes back as it reads it: canonical names,
// a VALUE parameter only where it is needed and first, parameter values
// quoted exactly when libical quotes them, and values in the one form
// libical prints (escapes of texts, dates, durations, rules, numbers).
// False for anything unsure: a false only costs a parse. No allocation.
bool wincal_IsSerialisedForm(icalcomponent_kind parent, std::string_view line);

// Appends the line folded as libical folds a property's "<line>\r\n" (its
// lines at most 75 bytes, cut after the last ';', ':' or space that
// leaves room, else at the start of a UTF-8 character, else anywhere; the
// CR LF counts in the length and may itself be cut), then each CR LF of
// the result turned into LF, as wincal_AppendLineFeeds does.
void wincal_AppendFoldedAsLibical(std::string &out, std::string_view line);
