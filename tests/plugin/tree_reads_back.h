// Whether the calendar file on disk reads back as the tree the store holds.
#pragma once

#include <string>

namespace kavo::test {

// A tree as text for comparing: every property as libical serialises it,
// and every line and component the line memory keeps as text, in place.
// The open store's tree, every item read (reading one changes nothing):
std::string StoreTreeText();
// The tree that opening the file makes (empty when the open would fail):
std::string FileTreeText(const std::string &path);

}  // namespace kavo::test
