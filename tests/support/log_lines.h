#pragma once
// What a tracking file must always look like: whole entry lines.

#include <string>

namespace kavo::test {

// Empty when bytes hold only whole change-log entry lines, each of the form
// K[x]:NUMBER:YYYYMMDDTHHMMSSZ:TEXT and ended by CR LF; else the first line
// that is not (or "no line end" when the last one is cut).
std::string BadLogLine(const std::string &bytes);

}  // namespace kavo::test
