// libical prints its own warnings on the standard error stream, as
// "<source file>.c:<line>: <text>" (with "<function>(), " in front in some
// builds). While an operation of the table runs, such lines go to the trace
// at the error level instead of the host's terminal; every other line goes
// on to the stream.
#pragma once

#include <string_view>

// True when the line has libical's form; it is then on the trace (when
// errors are traced) and goes no further.
bool wincal_LibraryMessageToTrace(std::string_view line);
