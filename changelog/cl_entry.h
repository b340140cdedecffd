// Change-log entries: one line "kind:number:time stamp:object identifier"
// per entry, appended to and read from the open change-log stream.
#pragma once

#include <cstddef>
#include <string>

#include "common/file.h"
#include "kavo/kavo.h"

// Longest line: 1 + 1 + 10 + 1 + 18 + 1 + 512 characters.
constexpr int CL_LINE_CHARS = 544;
// Characters kept of one field when a line is read.
constexpr size_t CL_FIELD_KEEP = 511;
// Object identifiers are cut to this many characters when written.
constexpr size_t CL_OBJECT_ID_CHARS = 512;

// The line of an entry, without line end. The identifier is cut to 512
// characters; nothing is escaped.
std::string CL_FormatEntry(const tKAVO_ClEntry &entry);

// Splits a line (without line end) into entry (zeroed first). Returns
// KAVO_OK, or KAVO_ERR_BAD_CL_ENTRY for a kind other than M, H or D, a
// number of more than 10 characters or a time stamp of more than 18.
uint32_t CL_ParseEntry(const char *line, tKAVO_ClEntry *entry);

// Appends the entry's line at the end of the stream. 0, or 1 on failure.
int KAVO_WriteClEntry(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// Reads the line at the current position into entry (zeroed first), as
// KAVO_ReadClEntry does but without its trace line.
uint32_t CL_ReadEntryLine(FILE_Stream *stream, tKAVO_ClEntry *entry);

// Reads the line at the current position into entry (zeroed first).
// KAVO_OK, KAVO_ERR_NO_MORE_ENTRIES at end of file, KAVO_ERR_BAD_CL_ENTRY
// for a malformed line, KAVO_ERR_FAILED for a read error (with a trace line).
uint32_t KAVO_ReadClEntry(FILE_Stream *stream, tKAVO_ClEntry *entry);

// True when a later readable entry, from the current position on, carries
// the same object identifier (exact bytes). The position is kept. On the
// open change log the answer comes from its index (CL_LogIndex).
bool KAVO_ClEntrySuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// The same answer by reading the entries from the current position until
// one matches or a read gives a non-zero result; the position is kept.
bool CL_ScanSuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// Copies text into a fixed field of size bytes, cut to size - 1 characters;
// reads at most size - 1 bytes of text, so it may be an unterminated field.
void CL_CopyField(char *field, size_t size, const char *text);
