// The .vcs operands of kavo-host: files, or "-" for standard input.
#ifndef KAVO_HOST_KAVO_HOST_INPUT_FILES_H
#define KAVO_HOST_KAVO_HOST_INPUT_FILES_H

#include <optional>
#include <string>

namespace kavohost {

// How messages name an operand: "standard input" for "-", else the path.
std::string InputName(const std::string &operand);

// All bytes of the operand. nullopt with a message and what to do when it
// is a folder or cannot be read.
std::optional<std::string> ReadInput(const std::string &operand, std::string &error);

}  // namespace kavohost

#endif
