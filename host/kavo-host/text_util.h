// Small text helpers of kavo-host.
#ifndef KAVO_HOST_KAVO_HOST_TEXT_UTIL_H
#define KAVO_HOST_KAVO_HOST_TEXT_UTIL_H

#include <cstdint>
#include <optional>
#include <string>

namespace kavohost {

// UTF-8 to UTF-16; nullopt for text that is not well-formed UTF-8.
std::optional<std::u16string> Utf16FromUtf8(const std::string &text);

// Whole file as bytes; nullopt with a message when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string &path, std::string &error);

// A time stamp as the change log compares them: a date "YYYYMMDD" or a
// date and time "YYYYMMDDTHHMMSS", optionally ending in 'Z' (UTC), with
// each field in its range.
bool IsTimeStamp(const std::string &text);

// A decimal number from 0 to 4294967295, digits only.
bool ParseUint32(const std::string &text, uint32_t &out);

// CR LF to LF, for showing a file written in text mode.
std::string WithoutCarriageReturns(const std::string &text);

}  // namespace kavohost

#endif
