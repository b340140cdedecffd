/*
 * Recognises messages by a C source position inside them and copies those to the trace; true means
 * recognised, even with error tracing off.
 */
#include "plugin/library_messages.h"

#include <cctype>
#include <string>

#include "common/trace.h"

namespace {

// "<name>.c:<digits>: " somewhere in the line.
bool HasSourcePlace(std::string_view line) {
    for (size_t at = line.find(".c:"); at != std::string_view::npos; at = line.find(".c:", at + 1)) {
        size_t end = at + 3;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        // At least one digit must follow: "a.c:12: x" matches, "a.c:: x" does not.
        if (end > at + 3 && line.substr(end, 2) == ": ") return true;
    }
    return false;
}

}  // namespace

bool wincal_LibraryMessageToTrace(std::string_view line) {
    if (!HasSourcePlace(line)) return false;
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  libical: %s", std::string(line).c_str());
    return true;
}
