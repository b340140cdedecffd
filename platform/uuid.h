// New identifiers from the system's UUID generator.
#pragma once

#include <string>

namespace kavo::platform {

// A new UUID as 36 lower-case characters in 8-4-4-4-12 grouping, no braces.
std::string Uuid_NewText();

}  // namespace kavo::platform
