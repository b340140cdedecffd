/*
 * Brings the store plug-in into the process, obtains its operation table and release function, and
 * turns result codes into text for messages. Load works on local variables and copies them into
 * the object only after every step has succeeded, so the destructor unloads only a library that
 * loaded completely. Function pointers taken from the table must not be called once the
 * PluginLibrary is gone.
 */
#include "bench/host/plugin_library.h"

#include <dlfcn.h>

namespace kavo::bench {

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

bool PluginLibrary::Load(const std::string &path, std::string &error) {
    // RTLD_NOW resolves every function reference here, so a missing one fails the load instead of
    // a later call in mid-measurement.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = dlerror();
        return false;
    }
    auto load = reinterpret_cast<tKAVO_LoadInterfaceFn>(dlsym(handle, "KAVO_LoadInterface"));
    auto free_fn = reinterpret_cast<void (*)(void *)>(dlsym(handle, "KAVO_Free"));
    // From here until handle_ is set, each failure path must close the handle itself, since the
    // destructor knows only handle_.
    if (!load || !free_fn) {
        error = path + ": KAVO_LoadInterface or KAVO_Free not found";
        dlclose(handle);
        return false;
    }
    tKAVO_StoreInterface table{};
    const uint32_t result = load(&table);
    if (result != KAVO_OK) {
        error = "KAVO_LoadInterface returned " + ResultName(result);
        dlclose(handle);
        return false;
    }
    handle_ = handle;
    table_ = table;
    free_ = free_fn;
    return true;
}

std::string ResultName(uint32_t result) {
    // A code without a case keeps this text, and the number appended at the end still identifies
    // it.
    const char *name = "unknown result";
    switch (result) {
    case KAVO_OK: name = "KAVO_OK"; break;
    case KAVO_ERR_FAILED: name = "KAVO_ERR_FAILED"; break;
    case KAVO_ERR_NO_MORE_OBJECTS: name = "KAVO_ERR_NO_MORE_OBJECTS"; break;
    case KAVO_ERR_NO_MORE_ENTRIES: name = "KAVO_ERR_NO_MORE_ENTRIES"; break;
    case KAVO_ERR_OBJECT_NOT_FOUND: name = "KAVO_ERR_OBJECT_NOT_FOUND"; break;
    case KAVO_ERR_CL_OPEN_FAILED: name = "KAVO_ERR_CL_OPEN_FAILED"; break;
    case KAVO_ERR_NO_OBJECT_ID: name = "KAVO_ERR_NO_OBJECT_ID"; break;
    case KAVO_ERR_CL_NOT_OPEN: name = "KAVO_ERR_CL_NOT_OPEN"; break;
    case KAVO_ERR_ANCHOR_EXPIRED: name = "KAVO_ERR_ANCHOR_EXPIRED"; break;
    case KAVO_ERR_STORE_OPEN_FAILED: name = "KAVO_ERR_STORE_OPEN_FAILED"; break;
    case KAVO_ERR_STORE_NOT_OPEN: name = "KAVO_ERR_STORE_NOT_OPEN"; break;
    case KAVO_ERR_STORE_NOT_SUPPORTED: name = "KAVO_ERR_STORE_NOT_SUPPORTED"; break;
    case KAVO_ERR_BAD_CL_ENTRY: name = "KAVO_ERR_BAD_CL_ENTRY"; break;
    case KAVO_ERR_BAD_OBJECT: name = "KAVO_ERR_BAD_OBJECT"; break;
    }
    return std::string(name) + " (" + std::to_string(result) + ")";
}

}  // namespace kavo::bench
