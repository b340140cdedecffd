// Link-time wrapper of TRACE_Printf (-Wl,--wrap on its mangled name): formats the
// line with the real formatter and keeps it for the test.
#include "tests/support/trace_capture.h"

#include <cstdarg>

#include "common/trace.h"
#include "common/trace_format.h"

namespace {
std::vector<std::string> g_lines;
}

namespace kavo::test {
const std::vector<std::string> &TraceLines() { return g_lines; }
void TraceClear() { g_lines.clear(); }
}  // namespace kavo::test

// The wrapped symbol is the mangled name of TRACE_Printf(uint16_t, const char *, ...).
extern "C" void __wrap__Z12TRACE_PrintftPKcz(uint16_t, const char *format, ...) {
    char text[992];
    va_list args;
    va_start(args, format);
    TRACE_FormatLine(text, sizeof text, format, args);
    va_end(args);
    g_lines.emplace_back(text);
}
