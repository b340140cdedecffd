// PROVISIONAL (replaced by the i29serial branch): whether libical writes
// the property a clean item line reads as back as the line itself.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

bool wincal_IsSerialisedForm(icalcomponent_kind parent, std::string_view line);
void wincal_AppendFoldedAsLibical(std::string &out, std::string_view line);
