/*
 * Opens the plug-in, has it fill the operation table and accepts the table only when no slot is
 * null. The Plugin object owns the library handle, so functions taken from Table() may be called
 * only after Load returned true and while the object lives.
 */
#include "host/plugin/plugin_loader.h"

#include <dlfcn.h>

#include "host/plugin/result_names.h"

namespace kavohost {

Plugin::~Plugin() {
    if (handle_) dlclose(handle_);
}

bool Plugin::Load(const std::string &path, std::string &error) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. If a later step
    // fails, handle_ stays set and the destructor closes it.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Read once into a variable, because dlerror clears the message it returns.
        const char *why = dlerror();
        error = "cannot load the plug-in " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    dlerror();
    auto load = reinterpret_cast<tKAVO_LoadInterfaceFn>(dlsym(handle_, "KAVO_LoadInterface"));
    if (!load) {
        error = "the plug-in " + path + " does not export KAVO_LoadInterface";
        return false;
    }
    uint32_t rc = load(&table_);
    if (rc != KAVO_OK) {
        error = "KAVO_LoadInterface failed: " + ResultName(rc);
        return false;
    }
    // Every slot must be filled before any is called.
    auto *slots = reinterpret_cast<void *const *>(&table_);
    // Reads the table as an array of pointers, which holds only while the struct consists of
    // pointer-sized slots.
    for (size_t i = 0; i < sizeof(table_) / sizeof(void *); ++i)
        if (!slots[i]) {
            error = "the plug-in left slot " + std::to_string(i) + " of the operation table empty";
            return false;
        }
    return true;
}

}  // namespace kavohost
