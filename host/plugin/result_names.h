// Names of the result codes, for messages such as
// "KAVO_ERR_OBJECT_NOT_FOUND (6)".
#ifndef KAVO_HOST_PLUGIN_RESULT_NAMES_H
#define KAVO_HOST_PLUGIN_RESULT_NAMES_H

#include <cstdint>
#include <string>

namespace kavohost {

// "NAME (n)"; "unknown result (n)" for a value outside the header's table.
std::string ResultName(uint32_t code);

}  // namespace kavohost

#endif
