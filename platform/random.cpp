/*
 * Fills a caller's buffer from getrandom, looping because one call may deliver fewer bytes than
 * were asked for.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace kavo::platform {

bool Random_Fill(void *out, size_t size) {
    auto *bytes = static_cast<uint8_t *>(out);
    size_t filled = 0;
    while (filled < size) {
        ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            // A signal that came before any byte is retried.
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace kavo::platform
