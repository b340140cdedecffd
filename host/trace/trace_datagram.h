// Reading one trace datagram: an 8-byte little-endian header (line type,
// text length, two zero fields) followed by the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavo::trace {

struct DatagramView {
    bool valid = false;
    std::string problem;  // why it is malformed
    uint16_t line_type = 0;
    std::string text;  // printable form: control bytes shown as \xNN
};

DatagramView ReadDatagram(const uint8_t *bytes, size_t size);

}  // namespace kavo::trace
