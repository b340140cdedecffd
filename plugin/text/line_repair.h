// Components holding lines that libical's parser could not read. The parser
// drops such a line and puts an X-LIC-ERROR property in its place; written
// back, the user's line would be lost and an error line added. The repair
// takes the parser's error properties out and tells, for each line of the
// component, what it became: its properties, or none for a line that is
// kept as the file had it (plugin/text/line_memory.h).
#pragma once

#include <string>
#include <vector>

#include <libical/ical.h>

// For each line of a component, in file order, the properties it became in
// the tree; empty for a line that became none.
using LineOutcomes = std::vector<std::vector<icalproperty *>>;

// True when the component holds error properties the parser made (the
// only components that need the repair).
bool wincal_HasParserErrors(icalcomponent *component);

// Repairs the component against its content lines (unfolded, in file
// order) and fills *outcomes. X-LIC-ERROR lines that the file itself held
// stay as they are. False, with the component untouched, when its lines do
// not account for what the parser made of them.
bool wincal_RepairComponent(icalcomponent *component, const std::string &component_name,
                            const std::vector<std::string> &lines, LineOutcomes *outcomes);
