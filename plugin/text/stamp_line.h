// The stored-hash line in the form the plug-in stamps it: the exact name,
// no parameter, and a value of Base64 letters short enough to need no
// fold. Every item of a synchronised calendar carries one, so reading and
// writing it cheaply matters to every open and commit.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

// The name of the property that holds an item's stored content hash, which
// the plug-in keeps and which is no part of what the user wrote; and a test
// for it (any letter case).
constexpr const char kStoredHashName[] = "X-BT-COMP-HASH";
bool wincal_IsStoredHashProperty(icalproperty *property);

// Whether value is 1 to 27 Base64 letters (no padding).
bool wincal_IsStampValue(std::string_view value);

// The value of a content line in the stamp's form (name, ':', value,
// nothing else); empty for any other line.
std::string_view wincal_StampLineValue(std::string_view line);

// Appends the line a stamp value is written as, with its line feed; and
// that line's length.
void wincal_AppendStampLine(std::string &out, std::string_view value);
size_t wincal_StampLineLength(std::string_view value);

// A new property for a stamp value, the same as libical's parser makes of
// the stamp's line; null when it cannot be made.
icalproperty *wincal_NewStampProperty(std::string_view value);
