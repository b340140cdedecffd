// The text of a component in either of its two forms, with "\n" line ends:
// a VCALENDAR or XROOT gives only its children's texts; any other component
// its BEGIN line, its properties, its children and its END line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

enum class TextForm {
    // Every property as libical serialises it, and each line kept as text
    // unfolded in its place (what the content hash covers).
    kSerialised,
    // What the commit writes: a property that stands as it was read is its
    // line of the file, folds and all; kept lines and kept components are
    // written as they stood.
    kFile,
};

// Appends the component's text to out. lines is the line memory of the
// tree (kept lines, names of extension components, the lines of the
// properties); source is the file text its places point into, or empty
// when that text is not at hand, and then every property is serialised.
// In the file form, a component inside it that the line memory knows as
// verbatim is copied from source whole. With moved, each property line
// written as it stood is listed there with its offset in out; with copied,
// each component copied whole, by its entry's index, with the offset of its
// BEGIN line in out. The walk keeps its own stack, so any depth of nesting
// is written.
//
// With flush, out is handed to it whenever it holds kTextFlushBytes or more
// between two components, and emptied; offsets then count from the start
// of everything written (out's size when the call began included). False
// when flush returned false, which stops the writing.
constexpr size_t kTextFlushBytes = 64 * 1024;
using wincal_TextFlush = std::function<bool(std::string_view text)>;
bool wincal_AppendComponentText(std::string &out, icalcomponent *component, const FileLines &lines,
                                std::string_view source, TextForm form, std::vector<FileLines::Moved> *moved = nullptr,
                                std::vector<FileLines::Moved> *copied = nullptr,
                                const wincal_TextFlush *flush = nullptr);
