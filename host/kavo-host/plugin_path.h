// Which plug-in kavo-host loads.
#ifndef KAVO_HOST_KAVO_HOST_PLUGIN_PATH_H
#define KAVO_HOST_KAVO_HOST_PLUGIN_PATH_H

#include <string>

namespace kavohost {

struct PluginChoice {
    std::string path;
    std::string how;  // "--plugin", "KAVO_PLUGIN" or "default"
};

// The --plugin path when given, else $KAVO_PLUGIN when set, else the
// installed plug-in at its place relative to this program, else the one of
// the build tree (../lib next to bin/). When neither default exists, the
// installed place is named.
PluginChoice ChoosePlugin(const std::string &option);

}  // namespace kavohost

#endif
