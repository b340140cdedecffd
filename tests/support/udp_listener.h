// A UDP listener for trace tests. It binds port 37926 (or a given port) on
// a random 127.x.y.z address, so tests running side by side never share one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo::test {

struct TraceDatagram {
    uint16_t line_type = 0, length = 0, zero = 0, reserved = 0;
    std::string text;  // the bytes after the 8-byte header
    size_t size = 0;   // the whole datagram
};

class UdpListener {
public:
    explicit UdpListener(uint16_t port = 37926);
    ~UdpListener();
    UdpListener(const UdpListener &) = delete;
    UdpListener &operator=(const UdpListener &) = delete;

    bool ok() const { return fd_ >= 0; }
    // The address as the registry's "LogIPAddr" DWORD (first octet most significant).
    uint32_t station() const { return station_; }
    std::string address() const;  // dotted form
    uint16_t port() const { return port_; }

    // One datagram's bytes, or nullopt after timeout_ms without one.
    std::optional<std::string> Receive(int timeout_ms);
    // Every datagram until none arrives for quiet_ms.
    std::vector<std::string> ReceiveAll(int quiet_ms = 300);

private:
    int fd_ = -1;
    uint32_t station_ = 0;
    uint16_t port_ = 0;
};

// Splits a datagram into header fields and text (fields zero when short).
TraceDatagram ParseTraceDatagram(const std::string &bytes);

// Sends bytes from a fresh socket to address:port (host byte order address).
bool SendDatagram(uint32_t address, uint16_t port, const std::string &bytes);

}  // namespace kavo::test
