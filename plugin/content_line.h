// One content line of the calendar file text (LF line ends), as the parser
// sees it: unfolded, named, and read on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

// The line with its folds taken out: a line feed followed by a space or a
// tab continues the line, without that character (as the parser unfolds).
std::string wincal_Unfolded(std::string_view text);

// The name of an unfolded line: what stands before the first ';' or ':'.
std::string_view wincal_LineName(std::string_view line);

// True for a line the parser takes as a component boundary named `word`
// (BEGIN or END) followed by ':' or ';'. The word alone is a line the
// parser cannot read, not a boundary.
bool wincal_IsBoundary(std::string_view line, std::string_view word);

// True for a line named X-LIC-ERROR (any letter case).
bool wincal_IsXLicErrorLine(std::string_view line);

// The name of a property as a line would spell it (letter case aside): its
// X name, or its kind's; null when it has none. Unlike
// icalproperty_get_property_name, no copy is made (the text belongs to the
// property or to libical).
const char *wincal_PropertyName(icalproperty *property);

// How the parser reads one unfolded line alone, inside a component of the
// name: every property it makes (X-LIC-ERROR properties included), owned.
struct LineReading {
    std::vector<icalproperty *> properties;
    LineReading() = default;
    LineReading(const LineReading &) = delete;
    LineReading &operator=(const LineReading &) = delete;
    ~LineReading();
};
void wincal_ReadLineAlone(std::string_view component_name, std::string_view line, LineReading *reading);
