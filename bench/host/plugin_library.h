// The plug-in as a host sees it: loaded with dlopen, reached through the
// operation table that KAVO_LoadInterface fills, with the host allocator
// found through the plug-in's own dependency on libkavolib.so.
#pragma once

#include <string>

#include "kavo/kavo.h"

namespace kavo::bench {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Loads the library and fills the table. On failure returns false and
    // sets error; the object stays unloaded.
    bool Load(const std::string &path, std::string &error);

    const tKAVO_StoreInterface &Table() const { return table_; }
    void Free(void *block) const { free_(block); }

private:
    void *handle_ = nullptr;
    tKAVO_StoreInterface table_{};
    void (*free_)(void *) = nullptr;
};

// "KAVO_ERR_FAILED (1)" and so on, for reports.
std::string ResultName(uint32_t result);

}  // namespace kavo::bench
