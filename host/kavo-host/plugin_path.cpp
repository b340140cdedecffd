/*
 * Tries the sources for the plug-in's path in order of precedence and records which one supplied
 * it.
 */
#include "host/kavo-host/plugin_path.h"

#include <cstdlib>
#include <filesystem>

namespace kavohost {

PluginChoice ChoosePlugin(const std::string &option) {
    if (!option.empty()) return {option, "--plugin"};
    // A variable that is set but empty counts as not set.
    if (const char *env = std::getenv("KAVO_PLUGIN"); env && *env) return {env, "KAVO_PLUGIN"};
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path bindir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return {"libkavolib_wincal.so", "default"};
    // Resolves ".." in the text alone: /x/bin/../lib becomes /x/lib.
    fs::path installed = (bindir / KAVO_PLUGIN_FROM_BINDIR).lexically_normal();
    fs::path build_tree = (bindir / "../lib/libkavolib_wincal.so").lexically_normal();
    if (!fs::exists(installed, ec) && fs::exists(build_tree, ec)) return {build_tree.string(), "default"};
    return {installed.string(), "default"};
}

}  // namespace kavohost
