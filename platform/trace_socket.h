// The UDP socket behind the diagnostic trace. Never fails its caller:
// a socket that could not be made simply drops every datagram.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavo::platform {

constexpr uint16_t kTracePort = 37926;

// An IPv4 UDP socket bound to any local address and port 0, or -1 when
// it cannot be created or bound.
int TraceSocket_Open();

// One datagram to port 37926 of the station (host byte order: the most
// significant byte is the first octet). Never blocks; the outcome is ignored.
void TraceSocket_Send(int socket, uint32_t station, const void *data, size_t size);

}  // namespace kavo::platform
