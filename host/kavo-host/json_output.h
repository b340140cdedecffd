// The --json form of kavo-host's reports: one JSON document on standard
// output. docs/kavo-host.md describes every field.
#ifndef KAVO_HOST_KAVO_HOST_JSON_OUTPUT_H
#define KAVO_HOST_KAVO_HOST_JSON_OUTPUT_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "kavo/kavo.h"

namespace kavohost {

// Fields keep the order in which they are written.
using Json = nlohmann::ordered_json;

// One item: its identifier, kind, all-day flag, summary and start, and every
// property node in slot order with its parameters as they stand and its
// values as UTF-8 text (quoted-printable and character set undone, escapes
// removed, line breaks as LF), read the way the plug-in reads them.
Json ItemJson(tKAVO_Object &rec);

// An anchor: {"number": N, "timestamp": "..."}, the time stamp null when
// empty.
Json AnchorJson(const tKAVO_Anchor &anchor);

// Text of a fixed-size field up to its terminator.
std::string FieldText(const char *field, size_t size);

// The document, indented, and a line feed. Bytes that are not UTF-8 become
// U+FFFD, so the output is always valid JSON.
void WriteJson(std::ostream &out, const Json &document);

}  // namespace kavohost

#endif
