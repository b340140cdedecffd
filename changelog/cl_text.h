// Identifiers in tracking-file lines. A line of a tracking file ends at a
// line feed or a carriage return, so no text written into one may hold
// either. Identifiers are written with '\' doubled, which the change log's
// reader has always read back as one '\'. An identifier that holds a line
// break also has it written as "\r" or "\n", and its line (or, in the
// object log, its file) carries a mark saying so: lines without the mark
// read exactly as they always have.
#pragma once

#include <string>
#include <string_view>

// The mark: the second character of a change-log entry's kind field, and
// the second field of an object log's time-stamp line.
constexpr char CL_ESCAPED_MARK = 'x';

// True when text holds a character that ends or splits a line.
bool CL_HoldsLineBreak(std::string_view text);

// The written form of an identifier: '\' as "\\", and with line_breaks CR
// as "\r" and LF as "\n". Callers pass line_breaks when
// CL_HoldsLineBreak(id) and mark the line or file.
std::string CL_EscapeText(std::string_view id, bool line_breaks);
// The same, appended to out.
void CL_AppendEscapedText(std::string &out, std::string_view id, bool line_breaks);

// Reads the written form back: "\\" and "\;" stand for the second
// character (as the change log's reader always read them), and in a
// marked line "\r" and "\n" for CR and LF. Any other character, also a
// lone '\', stands for itself. At most keep characters are kept.
std::string CL_UnescapeText(std::string_view text, bool line_breaks, size_t keep);
