// Reading the calendar file's lines against the tree libical made of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <libical/ical.h>

#include "plugin/text/calendar_scan.h"
#include "plugin/text/line_memory.h"

// Walks the text (LF line ends) that the tree was just parsed from (with
// the time zones of every component put back in file order), pairing
// each component of the text with the component the parser made of it, and
// fills *lines with the line memory of the tree (plugin/text/line_memory.h).
// Along the way it repairs the components holding lines the parser could
// not read (plugin/text/line_repair.h), and takes out of the tree every
// component that libical did not read as what the file named it (a name it
// does not know, or one it mistook for a longer or shorter name of its
// own): those are kept whole as text in their place. The walk keeps its own
// stack, so any depth of nesting is read.
//
// `withheld` are the offsets of the stamp lines the parser was not given
// (plugin/text/parser_feed.h), in text order. Each gets its property back as
// the last of its component's, where the parser would have put it. False
// when one cannot be given back so (it is not its component's last
// property line, or the component's lines and properties do not pair up):
// the tree and *lines are then no reading of the text, and the text must
// be parsed again with every line given to the parser.
//
// `unread` are the items of the calendar that the parser was not given
// (plugin/text/calendar_scan.h), in file order, and `stand_ins` the empty
// component of each that the calendar holds in its place: each is
// remembered as an unread item (its facts are moved from) and its lines are
// passed over. False, as above, when a stand-in is not where its item
// stands among the calendar's children.
bool wincal_ReadFileLines(icalcomponent *root, std::string_view text, FileLines *lines,
                          std::span<const uint32_t> withheld = {}, std::span<wincal_ScannedItem> unread = {},
                          std::span<icalcomponent *const> stand_ins = {});
