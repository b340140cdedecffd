// Captures the trace lines that the code under test sends.
#pragma once

#include <string>
#include <vector>

namespace kavo::test {

// Lines sent since the last TraceClear, formatted as the monitor shows them.
const std::vector<std::string> &TraceLines();
void TraceClear();

}  // namespace kavo::test
