// The plug-in as a host sees it: a shared object opened with dlopen, its
// one export called to fill the operation table.
#ifndef KAVO_HOST_PLUGIN_PLUGIN_LOADER_H
#define KAVO_HOST_PLUGIN_PLUGIN_LOADER_H

#include <string>

#include "kavo/kavo.h"

namespace kavohost {

class Plugin {
public:
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    // Opens the shared object at path and fills the table. false with a
    // message when the file cannot be loaded, lacks KAVO_LoadInterface, or
    // that call fails or leaves a slot empty.
    bool Load(const std::string &path, std::string &error);

    const tKAVO_StoreInterface &Table() const { return table_; }

private:
    void *handle_ = nullptr;
    tKAVO_StoreInterface table_{};
};

}  // namespace kavohost

#endif
