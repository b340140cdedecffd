/*
 * Hands out a datagram socket and sends single datagrams on it, with no state kept here: the
 * caller holds the descriptor between the two calls.
 */
#include "platform/trace_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavo::platform {

int TraceSocket_Open() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Address and port are left open, so the system picks a free port.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void TraceSocket_Send(int socket, uint32_t station, const void *data, size_t size) {
    // The -1 of a failed open may be passed in as it is.
    if (socket < 0 || station == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(station);
    to.sin_port = htons(kTracePort);
    (void)::sendto(socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

}  // namespace kavo::platform
