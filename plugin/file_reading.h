// Reading the calendar file's lines against the tree libical made of them.
#pragma once

#include <string_view>

#include <libical/ical.h>

#include "plugin/file_lines.h"

// Walks the text (LF line ends) that the tree was just parsed from (with
// the time zones of every component put back in file order), pairing
// each component of the text with the component the parser made of it, and
// fills *lines with the line memory of the tree (plugin/file_lines.h).
// Along the way it repairs the components holding lines the parser could
// not read (plugin/line_repair.h), and takes out of the tree every
// component that libical did not read as what the file named it (a name it
// does not know, or one it mistook for a longer or shorter name of its
// own): those are kept whole as text in their place. The walk keeps its own
// stack, so any depth of nesting is read.
void wincal_ReadFileLines(icalcomponent *root, std::string_view text, FileLines *lines);
