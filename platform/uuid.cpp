/*
 * Returns a fresh UUID's text, leaving out the terminator libuuid writes after it.
 */
#include "platform/uuid.h"

#include <uuid/uuid.h>

namespace kavo::platform {

std::string Uuid_NewText() {
    uuid_t value;
    uuid_generate(value);
    char text[37];
    uuid_unparse_lower(value, text);
    return std::string(text, 36);
}

}  // namespace kavo::platform
