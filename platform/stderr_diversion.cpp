#include "platform/stderr_diversion.h"

#include <cstdio>
#include <string>
#include <sys/types.h>

namespace kavo::platform {

namespace {

// The diversion under way: the real stream, the sink and the start of a
// line not complete yet.
struct Diversion {
    FILE *real = nullptr;
    StderrDiversion::Sink sink = nullptr;
    std::string pending;
    int depth = 0;
};

Diversion g_diversion;

void Pass(std::string_view line, bool complete) {
    if (g_diversion.sink(line)) return;
    std::fwrite(line.data(), 1, line.size(), g_diversion.real);
    if (complete) std::fputc('\n', g_diversion.real);
}

ssize_t WriteDiverted(void *, const char *data, size_t size) {
    try {
        std::string_view bytes(data, size);
        for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
            if (g_diversion.pending.empty()) {
                Pass(bytes.substr(0, end), true);
            } else {
                g_diversion.pending.append(bytes.substr(0, end));
                Pass(g_diversion.pending, true);
                g_diversion.pending.clear();
            }
        }
        g_diversion.pending.append(bytes);
    } catch (...) {
        // Out of memory: the bytes go to the real stream as they are.
        std::fwrite(data, 1, size, g_diversion.real);
    }
    return static_cast<ssize_t>(size);
}

// One stream for every diversion, made at the first and closed when the
// plug-in is unloaded; unbuffered, so each print reaches the sink at once.
struct CookieStream {
    FILE *stream = nullptr;
    CookieStream() {
        cookie_io_functions_t functions{};
        functions.write = WriteDiverted;
        stream = fopencookie(nullptr, "w", functions);
        if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    ~CookieStream() {
        if (stream) std::fclose(stream);
    }
};

FILE *DivertedStream() {
    static CookieStream cookie;
    return cookie.stream;
}

}  // namespace

StderrDiversion::StderrDiversion(Sink sink) {
    if (g_diversion.depth > 0) {
        ++g_diversion.depth;
        moved_ = true;
        return;
    }
    FILE *diverted = DivertedStream();
    if (!diverted || !sink) return;
    // What passes goes to the real stream itself, after anything it still
    // buffers: no flush is needed to keep the order.
    g_diversion.real = stderr;
    g_diversion.sink = sink;
    g_diversion.depth = 1;
    stderr = diverted;
    moved_ = true;
}

StderrDiversion::~StderrDiversion() {
    if (!moved_ || --g_diversion.depth > 0) return;
    if (!g_diversion.pending.empty()) {
        Pass(g_diversion.pending, false);
        g_diversion.pending.clear();
    }
    stderr = g_diversion.real;
}

}  // namespace kavo::platform
