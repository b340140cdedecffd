/*
 * Loads a library, looks up its entry point and has it fill the table; each failing step leaves
 * its reason in error_ and ends the sequence.
 */
#include "tests/support/plugin_loader.h"

#include <dlfcn.h>

namespace kavo::test {

PluginLoader::PluginLoader(const std::string &path) {
    // RTLD_NOW makes unresolved functions fail here, not at their first call later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        error_ = why ? why : "dlopen failed";
        return;
    }
    load_ = reinterpret_cast<tKAVO_LoadInterfaceFn>(dlsym(handle_, "KAVO_LoadInterface"));
    if (!load_) {
        const char *why = dlerror();
        error_ = why ? why : "KAVO_LoadInterface not found";
        return;
    }
    loaded_ = load_(&table_);
    if (loaded_ != KAVO_OK) error_ = "KAVO_LoadInterface returned " + std::to_string(loaded_);
}

PluginLoader::~PluginLoader() {
    if (handle_) dlclose(handle_);
}

}  // namespace kavo::test
