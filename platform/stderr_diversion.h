// The process's standard error stream, as the C library's stdio knows it,
// taken aside while a piece of our code runs: libraries we call (libical)
// print their own warnings there, which belong in our diagnostics, not on
// the host's terminal. What a sink does not take goes on to the stream
// unchanged, a line at a time, so nobody else's messages are lost.
//
//   { StderrDiversion diverted(&MySink);  ... calls ... }
//
// The stream is one per process: while a diversion lasts, whatever any
// thread prints through stdio's stderr passes the sink. Diversions nest;
// only the outermost one moves the stream.
#pragma once

#include <string_view>

namespace kavo::platform {

class StderrDiversion {
public:
    // Gets each complete line printed meanwhile (without its line feed);
    // true when it took the line, false to let it through.
    using Sink = bool (*)(std::string_view line);

    explicit StderrDiversion(Sink sink);
    // Hands a last line without line feed to the sink (or the stream) and
    // puts the stream back.
    ~StderrDiversion();
    StderrDiversion(const StderrDiversion &) = delete;
    StderrDiversion &operator=(const StderrDiversion &) = delete;

private:
    bool moved_ = false;
};

}  // namespace kavo::platform
