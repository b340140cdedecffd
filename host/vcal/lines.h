// vCalendar 1.0 content lines: physical lines joined into logical ones
// (folds and quoted-printable soft line breaks), then split into name,
// parameters and value.
#ifndef KAVO_HOST_VCAL_LINES_H
#define KAVO_HOST_VCAL_LINES_H

#include <string>
#include <string_view>
#include <vector>

namespace vcal {

struct LogicalLine {
    int line = 0;      // 1-based number of its first physical line
    std::string text;  // folds removed, soft line breaks joined
};

// Splits text (LF or CR LF line ends, optional UTF-8 byte order mark) into
// logical lines. A line that starts with a blank or a tab continues the one
// before it: vCalendar 1.0 folds at a blank, which stays part of the text,
// while a tab (as Outlook folds inside words) is dropped. A line of a quoted-printable property
// that ends in '=' continues with the whole next line (the '=' is dropped).
// Blank lines are dropped.
std::vector<LogicalLine> SplitLogicalLines(std::string_view text);

struct ContentLine {
    int line = 0;
    std::string name;                 // upper case, group prefix removed
    std::vector<std::string> params;  // as written, without the ';'
    std::string value;                // as on the wire
};

// Splits "NAME;PARAM;PARAM=X:value". false with a message when the line has
// no ':' or no name.
bool ParseContentLine(const LogicalLine &in, ContentLine &out, std::string &error);

// The property name that a line starts with, as far as it can be told:
// the text before the first ';' or ':', group prefix removed, upper case.
std::string LeadingName(std::string_view text);

// Whether an upper-case name is a property of vCalendar 1.0 (calendar,
// event and task properties, BEGIN and END) or an extension ("X-...").
bool IsVCalendarPropertyName(std::string_view upper_name);

// Upper-case copy (ASCII letters only).
std::string UpperAscii(std::string_view text);

// text without the blanks and tabs at its end, or at both ends.
std::string_view WithoutTrailingBlanks(std::string_view text);
std::string_view WithoutBlanks(std::string_view text);

}  // namespace vcal

#endif
