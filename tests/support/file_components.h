// A calendar file's text read the way a person diffing it would: unfolded
// content lines, and the components with their own lines.
#pragma once

#include <string>
#include <vector>

namespace kavo::test {

// The content lines of the file (CR LF or LF line ends), each unfolded
// (a line starting with a blank or a tab continues the one before, without
// that character); empty lines left out.
std::vector<std::string> UnfoldedLines(const std::string &bytes);

// One component of the file: its BEGIN line and its own property lines
// (unfolded, in file order, without those of nested components).
struct FileComponent {
    std::string begin;
    std::vector<std::string> lines;
};

// Every component of the file in the order their BEGIN lines stand,
// calendars (BEGIN:VCALENDAR, any letter case) left out.
std::vector<FileComponent> FileComponents(const std::string &bytes);

// The name of a content line in upper case (what stands before ';' or ':').
std::string LineNameUpper(const std::string &line);

// The text with each LF replaced by the line end (CR LF, CR alone, ...).
std::string WithLineEnds(const std::string &text, const std::string &end);

}  // namespace kavo::test
