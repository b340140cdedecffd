// Which shared library file of the process holds a piece of code: its file
// name with links resolved, which on this system carries the library's whole
// version (libexample.so.3.0.16), where its own headers may name less.
#pragma once

#include <string>

namespace kavo::platform {

// The file name (no folder) of the loaded shared object that holds the
// address, links followed; empty when it cannot be told (an address of the
// program itself, or a file no longer there).
std::string LoadedLibraryFileName(const void *address);

}  // namespace kavo::platform
