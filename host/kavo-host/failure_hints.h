// What a user can do when the plug-in answers with a failure.
#ifndef KAVO_HOST_KAVO_HOST_FAILURE_HINTS_H
#define KAVO_HOST_KAVO_HOST_FAILURE_HINTS_H

#include <cstdint>
#include <string>

namespace kavohost {

// A short piece of advice for a result code, to follow the message that
// names it.
std::string WhatToDo(uint32_t result);

}  // namespace kavohost

#endif
