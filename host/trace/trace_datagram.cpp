/*
 * Checks a datagram's size against its header, then copies the line type and a printable form of
 * the text into a view that does not refer to the buffer afterwards.
 */
#include "host/trace/trace_datagram.h"

#include <cstdio>

namespace kavo::trace {

namespace {
constexpr size_t kHeaderSize = 8;

// Text from the network goes to a terminal: control bytes are shown, never
// sent through.
std::string Printable(const uint8_t *bytes, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = bytes[i];
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else if (c == '\\') {
            // Doubled so that a backslash sent as text cannot be confused with an escape made
            // here.
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

DatagramView ReadDatagram(const uint8_t *bytes, size_t size) {
    DatagramView view;
    if (size < kHeaderSize) {
        view.problem = "shorter than the 8-byte header (" + std::to_string(size) + " bytes)";
        return view;
    }
    // Built byte by byte, so the host's byte order does not matter: 05 00 gives 5.
    uint16_t length = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    // The sizes must match exactly: length 5 needs a datagram of 13 bytes, and both missing and
    // surplus bytes make it malformed.
    if (kHeaderSize + length != size) {
        view.problem = "length field " + std::to_string(length) + " but " + std::to_string(size - kHeaderSize) +
                       " text bytes";
        return view;
    }
    view.valid = true;
    view.line_type = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    view.text = Printable(bytes + kHeaderSize, length);
    return view;
}

}  // namespace kavo::trace
