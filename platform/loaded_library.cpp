/*
 * Finds the loaded object that holds an address, resolves its path and keeps only the part after
 * the last slash.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <memory>

namespace kavo::platform {

std::string LoadedLibraryFileName(const void *address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
    // realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(info.dli_fname, nullptr), free);
    if (!resolved) return {};
    const std::string path(resolved.get());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kavo::platform
