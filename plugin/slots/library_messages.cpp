/*
 * Tests a line for a C source position at its front and, when it has one, takes the line over for
 * the trace.
 */
#include "plugin/slots/library_messages.h"

#include <cctype>
#include <string>

#include "common/trace.h"

namespace {

// The line starts with "<file>.c:<digits>: ", or with "<function>(), " and
// that.
bool HasSourcePlace(std::string_view line) {
    // The first space must be the one after the comma, so the function name itself has none.
    // "parse(), a.c:12: text" becomes "a.c:12: text"; the digits then end at offset 6, where ": "
    // must follow.
    if (const size_t call = line.find("(), "); call != std::string_view::npos && line.find(' ') == call + 3)
        line.remove_prefix(call + 4);
    const size_t at = line.find(".c:");
    if (at == std::string_view::npos || line.substr(0, at).find(' ') != std::string_view::npos) return false;
    size_t end = at + 3;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    return end > at + 3 && line.substr(end, 2) == ": ";
}

}  // namespace

bool wincal_LibraryMessageToTrace(std::string_view line) {
    if (!HasSourcePlace(line)) return false;
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  libical: %s", std::string(line).c_str());
    return true;
}
