#include "platform/clock.h"

#include <ctime>

namespace kavo::platform {

int64_t Clock_UnixSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace kavo::platform
