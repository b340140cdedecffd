// Which content lines of an item libical is sure to read cleanly, told
// from the line alone, without the parser. The open reads the items of a
// calendar whose every item line is such a line later, one item at a time,
// and must decide then exactly as a parse of the whole file would have: a
// clean line is one whose reading cannot make that parse fail or differ.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

// True only when libical's parser, given this line (as the parser is given
// it: unfolded, without its line end; plugin/text/content_line.h) inside a
// component of the kind `parent` (VEVENT, VTODO or VALARM), is sure to
//  - add one or more properties to that component, each named as the line
//    is (letter case aside), and no X-LIC-ERROR property;
//  - set no error in icalerrno: it stays as it was, except that a line
//    with a VALUE parameter clears it (libical's getter of the parameter
//    does). So an open that finds icalerrno set after the calendar's other
//    lines must read the file whole to decide, as a clean line after them
//    may have cleared it in a whole reading;
//  - write nothing to the standard error stream.
// The test is a grammar narrower than libical's: the item properties of
// everyday calendars, known and X- parameters, and values of the forms
// libical's readers take without an error. False for any line it cannot be
// sure of (a false costs only a whole reading), and for every other parent
// kind. No allocation: a few tens of nanoseconds for a usual line.
bool wincal_IsCleanItemLine(icalcomponent_kind parent, std::string_view line);

// For a clean line whose value libical reads as TEXT (UID and SUMMARY
// among them): the text icalvalue_get_text gives for the value libical
// makes of it, escapes undone (what icalproperty_get_uid returns for a UID
// line). False for any other line.
bool wincal_CleanTextValue(std::string_view line, std::string *value);
