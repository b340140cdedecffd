// Line-oriented tracking-file helpers with 16-bit names, text mode (LF on
// disk as CR LF) and trace lines on failure. 0 = success, 1 = failure.
#pragma once

#include <cstdint>

struct FILE_Stream;  // opaque text-mode stream

int FILE_Open(FILE_Stream **stream, const char16_t *name, const char16_t *mode);
int FILE_Close(FILE_Stream *stream, const char16_t *name);
int FILE_ReadLine(char *buffer, int size, FILE_Stream *stream);
int FILE_WriteLine(FILE_Stream *stream, const char *text);
int FILE_Tell(uint32_t *position, FILE_Stream *stream);
int FILE_SeekStart(FILE_Stream *stream);
int FILE_SeekEnd(FILE_Stream *stream);
int FILE_Seek(FILE_Stream *stream, uint32_t position);
int FILE_Eof(FILE_Stream *stream);
int FILE_Rename(const char16_t *old_name, const char16_t *new_name);
int FILE_Remove(const char16_t *name);
