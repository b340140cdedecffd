#include "tests/support/udp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace kavo::test {

UdpListener::UdpListener(uint16_t port) : port_(port) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<uint32_t> octet(1, 254);
    // Each try takes a new address and a new socket, so a port already in use there only costs one
    // attempt. After 50 failures fd_ stays -1 and ok() is false.
    for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
        // Octets 1, 2 and 3 give 0x7f010203. The range 1 to 254 keeps 0 and 255 out of the
        // address.
        uint32_t address = (127u << 24) | (octet(random) << 16) | (octet(random) << 8) | octet(random);
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        local.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0) {
            fd_ = fd;
            station_ = address;
        } else {
            ::close(fd);
        }
    }
}

UdpListener::~UdpListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::string UdpListener::address() const {
    in_addr a{htonl(station_)};
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text) ? text : "";
}

std::optional<std::string> UdpListener::Receive(int timeout_ms) {
    if (fd_ < 0) return std::nullopt;
    pollfd ready{fd_, POLLIN, 0};
    int n;
    // A signal restarts the wait with the full timeout, so the total can exceed timeout_ms.
    do n = ::poll(&ready, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    // Larger than any UDP payload over IPv4, so recv never cuts a datagram short.
    std::string bytes(65536, '\0');
    ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
    if (got < 0) return std::nullopt;
    // An empty datagram gives an empty string, which is distinct from nullopt and doesn't stop
    // ReceiveAll.
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

// The quiet time starts anew after each datagram, so the call lasts as long as datagrams keep
// arriving within it.
std::vector<std::string> UdpListener::ReceiveAll(int quiet_ms) {
    std::vector<std::string> all;
    while (auto one = Receive(quiet_ms)) all.push_back(std::move(*one));
    return all;
}

TraceDatagram ParseTraceDatagram(const std::string &bytes) {
    TraceDatagram d;
    d.size = bytes.size();
    auto field = [&](size_t at) -> uint16_t {
        if (at + 1 >= bytes.size()) return 0;
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    d.line_type = field(0);
    d.length = field(2);
    d.zero = field(4);
    d.reserved = field(6);
    if (bytes.size() > 8) d.text = bytes.substr(8);
    return d;
}

bool SendDatagram(uint32_t address, uint16_t port, const std::string &bytes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ::close(fd);
    return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace kavo::test
