// The bytes a vCalendar 1.0 value stands for, its transfer encoding
// (quoted-printable, base64) undone: the host reads the few values it must
// understand itself (VERSION) this way. Values shown in messages are read
// with the plug-in's own value reader, as the plug-in reads them.
#ifndef KAVO_HOST_VCAL_VALUE_TEXT_H
#define KAVO_HOST_VCAL_VALUE_TEXT_H

#include <string>
#include <string_view>

#include "kavo/kavo.h"

namespace vcal {

// The bytes of a value after its transfer encoding: quoted-printable
// ("=XX"; an '=' without two hex digits stays as written) or base64
// (a value that is not base64 stays as written), as the
// flags say; otherwise the value itself.
std::string DecodeTransfer(std::string_view value, uint32_t flags);

// text on one line of a terminal: line breaks, tabs and other control
// characters become blanks.
std::string OnOneLine(std::string_view text);

}  // namespace vcal

#endif
