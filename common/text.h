// UTF-16 <-> UTF-8 fallback coders and the character-set name table.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes written plus one, or 0 on failure. length -1 = up to the terminator.
int UTF8_FromWide(const char16_t *text, int length, char *out, size_t out_size);
// Units written (no terminator counted), or 0. length -1 = up to the terminator.
int UTF8_ToWide(const char *text, int length, char16_t *out, size_t out_units);

// 0 when the name is empty or not in the table; case-blind.
uint32_t CHARSET_CodePageFromName(const char *name);
// Name of the first row with that code page, or nullptr.
const char *CHARSET_NameFromCodePage(uint32_t code_page);

// Rows of the character-set table, from the top (for tests and listings).
size_t CHARSET_TableSize();
uint32_t CHARSET_TableCodePage(size_t row);
const char *CHARSET_TableName(size_t row);
