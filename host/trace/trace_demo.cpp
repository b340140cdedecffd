// kavo-trace-demo: loads the plug-in as a host does and calls the slots
// that need no calendar, so its trace lines can be watched with kavo-trace.
// Usage: kavo-trace-demo [PLUGIN]  (default: libkavolib_wincal.so next to
// this program's lib folder). The registry file comes from KAVO_REGISTRY.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "kavo/kavo.h"

namespace {
std::string DefaultPluginPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "libkavolib_wincal.so";
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/'));        // .../bin
    path = path.substr(0, path.rfind('/'));        // build folder
    return path + "/lib/libkavolib_wincal.so";
}
}  // namespace

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : DefaultPluginPath();
    void *plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "kavo-trace-demo: %s\n", dlerror());
        return 1;
    }
    auto load = reinterpret_cast<tKAVO_LoadInterfaceFn>(dlsym(plugin, "KAVO_LoadInterface"));
    if (!load) {
        std::fprintf(stderr, "kavo-trace-demo: no KAVO_LoadInterface in %s\n", path.c_str());
        return 1;
    }
    tKAVO_StoreInterface table{};
    if (load(&table) != KAVO_OK) {
        std::fprintf(stderr, "kavo-trace-demo: KAVO_LoadInterface failed\n");
        return 1;
    }
    std::printf("calendar store supported: %s\n", table.IsSupported(KAVO_STORE_CALENDAR) ? "yes" : "no");
    std::printf("notes store supported:    %s\n", table.IsSupported(KAVO_STORE_NOTES) ? "yes" : "no");
    std::printf("Windows Calendar present: %s\n", table.IsPresent() ? "yes" : "no");
    dlclose(plugin);
    return 0;
}
