// The text that a vCalendar 1.0 value stands for: its transfer encoding
// (quoted-printable, base64) undone, its character set converted to UTF-8
// and its escapes taken away. The host uses it to show values in messages
// and to read the few values it must understand itself (VERSION).
#ifndef KAVO_HOST_VCAL_VALUE_TEXT_H
#define KAVO_HOST_VCAL_VALUE_TEXT_H

#include <string>
#include <string_view>

#include "kavo/kavo.h"

namespace vcal {

// The bytes of a value after its transfer encoding: quoted-printable
// ("=XX"; an '=' without two hex digits stays as written) or base64
// (OpenSSL's decoder; a value that is not base64 stays as written), as the
// flags say; otherwise the value itself.
std::string DecodeTransfer(std::string_view value, uint32_t flags);

// The first value of a node as UTF-8 text: DecodeTransfer, then the
// node's CHARSET parameter (bytes that are valid UTF-8 without one are
// UTF-8, other bytes Windows-1252), then "\n" and "\N" become a line feed
// and a backslash before ';', ',', ':' or '\' gives that character. Null
// or a node without a value gives "".
std::string DecodedText(const tKAVO_PropNode *node);

// text on one line of a terminal: line breaks, tabs and other control
// characters become blanks.
std::string OnOneLine(std::string_view text);

}  // namespace vcal

#endif
