// Open sockets of this process, counted from /proc/self/fd.
#pragma once

namespace kavo::test {
int OpenSocketCount();
}
