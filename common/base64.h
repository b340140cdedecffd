// Base64 transfer encoding of host record values (ENCODING=BASE64 or B).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes that Base64 text stands for (RFC 4648 alphabet; blanks and
// line breaks between the characters are skipped). nullopt for text that
// is no Base64. Decoded by the system's crypto library.
std::optional<std::string> BASE64_Decode(std::string_view text);
