// Line-oriented tracking-file helpers with 16-bit names, text mode (LF on
// disk as CR LF) and trace lines on failure. 0 = success, 1 = failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FILE_Stream;  // opaque text-mode stream

int FILE_Open(FILE_Stream **stream, const char16_t *name, const char16_t *mode);
int FILE_Close(FILE_Stream *stream, const char16_t *name);
int FILE_ReadLine(char *buffer, int size, FILE_Stream *stream);
// Reads one whole line, however long, cut at its first line feed and first
// carriage return as FILE_ReadLine cuts; *line keeps at most keep
// characters of it; *ended (when given) says whether it had a line end.
// 1 when nothing could be read (end of file or error).
int FILE_ReadWholeLine(std::string *line, FILE_Stream *stream, size_t keep = SIZE_MAX, bool *ended = nullptr);
// Writes the text and a line feed with one write: the line is in the file
// when this returns, or (1) nothing of it is.
int FILE_WriteLine(FILE_Stream *stream, const char *text);
// Cuts a last line without line end off the file (it was never written
// whole); the position is then at the end. 1 when the file cannot be cut.
int FILE_DropPartialLine(FILE_Stream *stream);
int FILE_Tell(uint32_t *position, FILE_Stream *stream);
int FILE_SeekStart(FILE_Stream *stream);
int FILE_SeekEnd(FILE_Stream *stream);
int FILE_Seek(FILE_Stream *stream, uint32_t position);
int FILE_Eof(FILE_Stream *stream);
int FILE_Rename(const char16_t *old_name, const char16_t *new_name);
int FILE_Remove(const char16_t *name);

// The file system's (UTF-8) name for a 16-bit name: every Unicode
// character, surrogate pairs included. False for a missing or empty name,
// one longer than 260 units, or one that is not text (a lone surrogate).
// Every 16-bit path goes to the file system through this one conversion.
bool FILE_SystemPath(const char16_t *name, std::string *path);
