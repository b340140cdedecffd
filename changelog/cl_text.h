// Identifiers in tracking-file lines. A line of a tracking file ends at a
// line feed or a carriage return, so no text written into one may hold
// either, and a change-log entry's fields are split at ':'. Identifiers are
// written with '\' doubled, which the change log's reader has always read
// back as one '\'. An identifier that holds a line break (or, in the
// change log, a ':') is written in the marked form, which also writes CR
// as "\r", LF as "\n" and ':' as "\c", and its line (or, in the object
// log, its file) carries a mark saying so: lines without the mark read
// exactly as they always have.
#pragma once

#include <string>
#include <string_view>

// The mark: the second character of a change-log entry's kind field, and
// the second field of an object log's time-stamp line.
constexpr char CL_ESCAPED_MARK = 'x';

// True when text holds a character that ends or splits a line.
bool CL_HoldsLineBreak(std::string_view text);

// True when a change-log entry's identifier must be written in the marked
// form: it holds a line break or a ':', which would end the line or the
// field.
bool CL_EntryIdNeedsMark(std::string_view id);

// Appends the written form of an identifier: '\' as "\\", and with marked
// CR as "\r", LF as "\n" and ':' as "\c". Callers pass marked when the line
// or file carries the mark.
void CL_AppendEscapedText(std::string &out, std::string_view id, bool marked);

// Reads the written form back: "\\" and "\;" stand for the second
// character (as the change log's reader always read them), and in a
// marked line "\r", "\n" and "\c" for CR, LF and ':'. Any other character,
// also a lone '\', stands for itself. At most keep characters are kept.
std::string CL_UnescapeText(std::string_view text, bool marked, size_t keep);
