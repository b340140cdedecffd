// Names and places of the tracking files: "<dir>wincal_<store>_<kind>.log"
// in the host's tracking directory, and the purge's temporary file.
#pragma once

#include <cstddef>
#include <cstdint>

// Paths and the saved directory hold 259 characters and a terminator.
constexpr size_t CL_PATH_UNITS = 260;

// File kinds.
inline constexpr const char *CL_KIND_DATABASE_ID = "databaseid";
inline constexpr const char *CL_KIND_OBJECT = "object";
inline constexpr const char *CL_KIND_CHANGE = "change";

// Short name of a store identifier ("cal" for 1, "unknown" outside the table).
const char *CL_StoreShortName(uint32_t store);

// Writes "<dir><sep>wincal_<short name>_<kind>.log" into out (CL_PATH_UNITS
// units). A '/' separator is added unless dir is empty or already ends in
// '/' or '\'. Returns 0; returns 1 and leaves out empty when the path would
// be longer than 259 characters or an argument is missing.
int winCal_GetFilename(uint32_t store, const char16_t *dir, const char *kind, char16_t *out);

// The same rule for any file name in dir.
int CL_PathInDirectory(const char16_t *dir, const char *file_name, char16_t *out);

// Length of a zero-terminated 16-bit text.
size_t CL_WideLength(const char16_t *text);
