// The memo of content hashes kept in the tracking folder: for each item
// text a detection pass met, the key of that text
// (plugin/text/item_text_key.h) and the item's content hash, so that a
// detection in a new process takes the hash of an item whose bytes have
// not changed instead of computing it again.
//
// It is a cache: a file that is missing, damaged, cut short, written by
// another version or for another form of the hash is ignored as if absent,
// and a failure to write it fails nothing. Neither writes a trace line.
//
// Form (integers little-endian):
//   the magic text "wincal-content-hashes\n"
//   u32 format version (1)
//   u32 length, then the text naming what the hashes were made with (the
//     iCalendar library and the form of the hash text): a memo made with
//     another library or form holds hashes that may not be the ones this
//     process would compute
//   u64 record count
//   the records, each a 32-byte key and a 20-byte SHA-1 digest, sorted by
//     key, no key twice
//   the SHA-256 of everything before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto.h"

struct CL_ContentHashRecord {
    kavo::platform::Sha256Digest key;
    kavo::platform::Sha1Digest hash;
    bool operator<(const CL_ContentHashRecord &other) const { return key < other.key; }
    bool operator==(const CL_ContentHashRecord &other) const = default;
};
using CL_ContentHashRecords = std::vector<CL_ContentHashRecord>;

// The memo's path in the tracking folder dir: "wincal_<store>_content-hashes"
// (as the other tracking files are named, CL_PathInDirectory). 0, or 1
// with out empty when the path would be too long.
int CL_ContentHashesPath(uint32_t store, const char16_t *dir, char16_t *out);

// The bytes of a memo of the records (sorted, unique) made with `made_with`.
std::string CL_ContentHashBytes(std::string_view made_with, const CL_ContentHashRecords &records);

// The records of a memo's bytes, when they are a whole memo of this form,
// made with `made_with`; false for anything else (*records then empty).
bool CL_ParseContentHashes(std::string_view bytes, std::string_view made_with, CL_ContentHashRecords *records);

// Reads the memo at path: false, with *records empty, when there is none
// or it is not one (as above).
bool CL_ReadContentHashes(const char16_t *path, std::string_view made_with, CL_ContentHashRecords *records);

// Replaces the memo at path through the atomic rewrite. False when it
// could not be written (the old file then stands, or, where the folder
// allows no temporary file, may be damaged, which a reader ignores).
bool CL_WriteContentHashes(const char16_t *path, std::string_view made_with, const CL_ContentHashRecords &records);
