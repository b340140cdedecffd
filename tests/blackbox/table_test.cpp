// The plug-in as a host sees it: dlopen, KAVO_LoadInterface, the table.
// Each case runs in a fresh child, since the plug-in reads the registry
// (and keeps what it read) when it is loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/registry_file.h"

using kavo::test::PluginLoader;
using kavo::test::RegistryFile;
using kavo::test::RunInChild;

namespace {

const std::string kQuiet = kavo::test::TraceLevelLines(0);
const std::string kPresenceKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Calendar\\Windows Calendar]\n";

std::string VersionLines(const char *version) {
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
           "\"CurrentVersion\"=\"" +
           std::string(version) + "\"\n";
}

// Loads the plug-in under the given registry in a child and returns what
// the body answers (0..255), or 200 + a reason when loading failed.
int WithPlugin(const std::string &registry,
               const std::function<int(const tKAVO_StoreInterface &, PluginLoader &)> &body) {
    return RunInChild([&] {
        // The registry file has to be in place before the loader runs, because the plug-in reads
        // its settings while loading. As a local declared first, it is also destroyed after the
        // loader.
        RegistryFile file(registry);
        PluginLoader plugin(KAVO_PLUGIN_PATH);
        if (!plugin.ok()) {
            fprintf(stderr, "%s\n", plugin.error().c_str());
            return 201;
        }
        return body(plugin.table(), plugin);
    });
}

TEST(Table, FilledTwiceWithTheSamePointers) {
    EXPECT_EQ(0, WithPlugin(kQuiet, [](const tKAVO_StoreInterface &first, PluginLoader &plugin) {
                  using Slot = void (*)();
                  const Slot *slots = reinterpret_cast<const Slot *>(&first);
                  for (int i = 0; i < KAVO_INTERFACE_SLOTS; ++i)
                      if (!slots[i]) return 10 + i;
                  tKAVO_StoreInterface second;
                  std::memset(&second, 0, sizeof second);
                  if (plugin.load_interface()(&second) != KAVO_OK) return 2;
                  return std::memcmp(&first, &second, sizeof second) == 0 ? 0 : 3;
              }));
}

TEST(Table, NullTableIsRefused) {
    EXPECT_EQ(KAVO_ERR_FAILED, WithPlugin(kQuiet, [](const tKAVO_StoreInterface &, PluginLoader &p) {
                  return static_cast<int>(p.load_interface()(nullptr));
              }));
}

TEST(Table, OnlyTheCalendarStoreIsSupported) {
    EXPECT_EQ(0, WithPlugin(kQuiet, [](const tKAVO_StoreInterface &t, PluginLoader &) {
                  // clang-format off
        const struct { uint32_t store; uint8_t supported; } cases[] = {
            {0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {0xFFFFFFFFu, 0}};
                  // clang-format on
                  int row = 1;
                  for (const auto &c : cases) {
                      if (t.IsSupported(c.store) != c.supported) return row;
                      ++row;
                  }
                  return 0;
              }));
}

TEST(Table, PresenceNeedsVersionSixAndTheKey) {
    // clang-format off
    const struct { const char *what; std::string registry; int present; } cases[] = {
        {"default version 6.0 with the key", kPresenceKey, 1},
        {"version 6.1 with the key", VersionLines("6.1") + kPresenceKey, 1},
        {"version 6 without the key", VersionLines("6.0"), 0},
        {"version 5 with the key", VersionLines("5.1") + kPresenceKey, 0},
        {"version 10 with the key", VersionLines("10.0") + kPresenceKey, 0},
        {"key under the other root", "[HKEY_CURRENT_USER\\SOFTWARE\\Clients\\Calendar\\Windows Calendar]\n", 0},
        {"only the parent key", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Calendar]\n", 0},
        {"key in other letter case", "[HKEY_LOCAL_MACHINE\\software\\clients\\calendar\\windows calendar]\n", 1},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(c.present,
                  WithPlugin(kQuiet + c.registry, [](const tKAVO_StoreInterface &t,
                                                     PluginLoader &) { return static_cast<int>(t.IsPresent()); }))
            << c.what;
    }
}

TEST(Table, OtherStoreLeavesTheCountUntouched) {
    EXPECT_EQ(0, WithPlugin(kQuiet, [](const tKAVO_StoreInterface &t, PluginLoader &) {
                  uint32_t count = 0xDEADBEEF;
                  if (t.GetObjectCount(2, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count) != KAVO_ERR_STORE_NOT_SUPPORTED)
                      return 1;
                  return count == 0xDEADBEEF ? 0 : 2;
              }));
}

TEST(Table, OtherStoreLeavesAnEmptyIdentifier) {
    EXPECT_EQ(0, WithPlugin(kQuiet, [](const tKAVO_StoreInterface &t, PluginLoader &) {
                  char id[KAVO_OBJECT_ID_SIZE];
                  std::memset(id, 'x', sizeof id);
                  if (t.GetFirstObjectId(2, KAVO_KINDS_EVENTS, id) != KAVO_ERR_STORE_NOT_SUPPORTED) return 1;
                  if (id[0] != '\0') return 2;
                  std::memset(id, 'x', sizeof id);
                  if (t.GetNextObjectId(0, KAVO_KINDS_TASKS, id) != KAVO_ERR_STORE_NOT_SUPPORTED) return 3;
                  return id[0] == '\0' ? 0 : 4;
              }));
}

}  // namespace
