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
// Writes the text and a line end (each line feed as CR LF) with one write
// of the system through the file-operation seam (Fs_Ops), so the line is
// in the file when this returns and a process killed at any moment leaves
// it whole or absent. A write that fails or falls short is undone: the
// file is cut back to where the line began, and false is returned. When
// even that cut fails, every later write on the stream tries it again
// first and fails while it cannot be made.
bool TextFile_WriteLine(TextFile *file, const char *text);
// Reads one whole line, of any length, after the position: *line gets at
// most keep characters of it (the rest is passed over), with its line end
// (LF for CR LF) when it has one. False when nothing could be read.
bool TextFile_ReadWholeLine(TextFile *file, std::string *line, size_t keep);
// Cuts a last line that has no line end off the file, so that the next
// line written starts a line of its own. True when the file now ends in a
// line end or is empty; the position is then at the end.
bool TextFile_DropPartialLastLine(TextFile *file);
bool TextFile_Flush(TextFile *file);
// Byte position; false on failure.
bool TextFile_Tell(TextFile *file, uint64_t *position);
bool TextFile_Seek(TextFile *file, uint64_t position);
bool TextFile_SeekEnd(TextFile *file);
bool TextFile_Eof(TextFile *file);

// Renames without ever replacing: fails (errno EEXIST) when new_path exists.
bool Fs_RenameNoReplace(const std::string &old_path, const std::string &new_path);
bool Fs_Remove(const std::string &path);

}  // namespace kavo::platform
