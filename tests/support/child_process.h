// Runs a piece of a test in a forked child, for what must start in a fresh
// process (the trace level is read once, when the plug-in is loaded).
#pragma once

#include <functional>

namespace kavo::test {

// The child's exit status (the function's result, 0..255), or -1 when it
// died from a signal or could not be started.
int RunInChild(const std::function<int()> &body);

}  // namespace kavo::test
