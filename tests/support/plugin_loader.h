// Loads the built plug-in with dlopen and fills the operation table
// through KAVO_LoadInterface, exactly as a host does.
#pragma once

#include <string>

#include "kavo/kavo.h"

namespace kavo::test {

class PluginLoader {
public:
    explicit PluginLoader(const std::string &path);
    ~PluginLoader();  // dlclose
    PluginLoader(const PluginLoader &) = delete;
    PluginLoader &operator=(const PluginLoader &) = delete;

    bool ok() const { return load_ != nullptr && loaded_ == KAVO_OK; }
    // dlerror() text when loading failed.
    const std::string &error() const { return error_; }
    tKAVO_LoadInterfaceFn load_interface() const { return load_; }
    const tKAVO_StoreInterface &table() const { return table_; }
    void *handle() const { return handle_; }

private:
    void *handle_ = nullptr;
    tKAVO_LoadInterfaceFn load_ = nullptr;
    uint32_t loaded_ = KAVO_ERR_FAILED;
    tKAVO_StoreInterface table_{};
    std::string error_;
};

}  // namespace kavo::test
