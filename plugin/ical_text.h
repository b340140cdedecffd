// Owned serialisations of libical objects, with LF line ends.
#pragma once

#include <string>

#include <libical/ical.h>

// The property as libical writes it (folded, escaped), each line ended by
// "\n" instead of libical's CR LF. Empty when libical gives nothing.
std::string wincal_PropertyText(icalproperty *property);

// Each CR LF of text becomes LF.
std::string wincal_ToLineFeeds(const char *text);
