// Change-log entries: one line "kind:number:time stamp:object identifier"
// per entry, appended to and read from a change-log stream. This is the
// line format alone; the open change log and its index build on it
// (changelog/cl_log.h).
#pragma once

#include <cstddef>
#include <string>

#include "common/file.h"
#include "kavo/kavo.h"

// Longest line of an identifier without '\', ':' or line break: 1 + 1 + 10
// + 1 + 18 + 1 + 512 characters. Lines of any length are read whole.
constexpr int CL_LINE_CHARS = 544;
// Characters kept of one field when a line is read.
constexpr size_t CL_FIELD_KEEP = 511;
// Object identifiers are cut to this many characters when written.
constexpr size_t CL_OBJECT_ID_CHARS = 512;
// Characters of one line that a reader keeps; a longer line is still read
// as one line, its tail passed over. Far above the longest line written.
constexpr size_t CL_LINE_KEEP = 65536;

// True when the entry can be written as one line: its kind is M, H or D
// and its time stamp has at most 18 characters, none of which is ':', '\'
// or a line break. The identifier can always be written.
bool CL_EntryWritable(const tKAVO_ClEntry &entry);

// The line of an entry, without line end. The identifier is cut to 512
// characters, with '\' doubled; one that holds a line break or a ':' is
// written in the marked form ("\r", "\n", "\c") and its kind marked
// (changelog/cl_text.h), so that it reads back whole.
std::string CL_FormatEntry(const tKAVO_ClEntry &entry);
// The same line, appended to out.
void CL_AppendEntry(std::string &out, const tKAVO_ClEntry &entry);

// Splits a line (without line end) into entry (zeroed first). Returns
// KAVO_OK, or KAVO_ERR_BAD_CL_ENTRY for a kind other than M, H or D, a
// number of more than 10 characters or a time stamp of more than 18.
uint32_t CL_ParseEntry(const char *line, tKAVO_ClEntry *entry);

// Appends the entry's line at the end of the stream with one write, so the
// line reaches the file whole or not at all. 0, or 1 when the entry cannot
// be written as a line or the write fails (nothing of it is left then).
int CL_WriteEntryLine(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// Appends lines (formatted entries separated by line feeds, without the
// last line end) and a line end at the end of the stream with one write:
// all of them reach the file or none does. 0, or 1 when the write fails.
int CL_AppendLines(FILE_Stream *stream, const std::string &lines);

// Reads the line at the current position into entry (zeroed first), as
// KAVO_ReadClEntry does but without its trace line.
uint32_t CL_ReadEntryLine(FILE_Stream *stream, tKAVO_ClEntry *entry);

// Reads the line at the current position into entry (zeroed first).
// KAVO_OK, KAVO_ERR_NO_MORE_ENTRIES at end of file, KAVO_ERR_BAD_CL_ENTRY
// for a malformed line, KAVO_ERR_FAILED for a read error (with a trace line).
uint32_t KAVO_ReadClEntry(FILE_Stream *stream, tKAVO_ClEntry *entry);

// Whether a later readable entry, from the current position on, carries
// the same object identifier (exact bytes), found by reading the entries
// until one matches or a read gives a non-zero result; the position is kept.
bool CL_ScanSuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// Copies text into a fixed field of size bytes, cut to size - 1 characters;
// reads at most size - 1 bytes of text, so it may be an unterminated field.
void CL_CopyField(char *field, size_t size, const char *text);
