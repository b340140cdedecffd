// Text-mode file streams as Windows keeps them: every line feed written
// goes to disk as CR LF, and every CR LF read comes back as a line feed.
// Positions are byte positions in the file. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavo::platform {

struct TextFile;  // opaque

// Modes "r", "w", "a", "r+", "w+", "a+" as fopen knows them. nullptr on
// failure with errno set.
TextFile *TextFile_Open(const std::string &path, const char *mode);
// 0 on success; closes and releases the stream in every case.
int TextFile_Close(TextFile *file);
// Reads up to size - 1 characters, stopping after a line feed; terminates
// the buffer. False when nothing could be read (end of file or error).
bool TextFile_ReadLine(TextFile *file, char *buffer, size_t size);
// Writes the text with each line feed as CR LF; false when a write fails.
bool TextFile_Write(TextFile *file, const char *text);
bool TextFile_Flush(TextFile *file);
// Byte position; false on failure.
bool TextFile_Tell(TextFile *file, uint64_t *position);
bool TextFile_Seek(TextFile *file, uint64_t position);
bool TextFile_SeekEnd(TextFile *file);
bool TextFile_Eof(TextFile *file);

// Renames without ever replacing: fails (errno EEXIST) when new_path exists.
bool File_RenameNoReplace(const std::string &old_path, const std::string &new_path);
bool File_Remove(const std::string &path);

}  // namespace kavo::platform
