// Owned serialisations of libical objects, with LF line ends.
#pragma once

#include <string>

#include <libical/ical.h>

// The property as libical writes it (folded, escaped), each line ended by
// "\n" instead of libical's CR LF. Empty when libical gives nothing.
std::string wincal_PropertyText(icalproperty *property);
// The same, appended to out (the form the file and hash writers use).
void wincal_AppendPropertyText(std::string &out, icalproperty *property);

// Each CR LF of text becomes LF.
std::string wincal_ToLineFeeds(const char *text);
void wincal_AppendLineFeeds(std::string &out, const char *text);
