// The judge of the hash text built from an unread item's lines
// (plugin/text/unread_hash_text.h): the hash text of the item once read.
// Shared by its unit test and the calendar fuzz target.
#pragma once

#include <string>

namespace kavo::test {

// For every item of the open store that the open left unread: when its
// lines give a hash text, it must be the hash text of the item read. Reads
// every such item. Counts the items whose lines gave one in *from_lines
// and those whose lines did not in *read (either may be null); returns a
// description of the first item where the two texts differ, or empty.
std::string UnreadHashTextMismatch(size_t *from_lines = nullptr, size_t *read = nullptr);

}  // namespace kavo::test
