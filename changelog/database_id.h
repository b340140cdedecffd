// The database identifier: 8 characters of [0-9a-z], made once per
// tracking directory and store and kept as the only line of its file.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t CL_DATABASE_ID_CHARS = 8;

// A new identifier from the system's random source; empty on failure.
std::string CL_MakeDatabaseId();

// Reads the identifier of store from the saved tracking directory into out
// (26 bytes, at most 25 characters kept), creating the file with a new
// identifier when it does not exist. KAVO_OK, or KAVO_ERR_FAILED when the
// change log is not open or the file cannot be read or created.
uint32_t CL_GetDatabaseId(uint32_t store, char *out);
