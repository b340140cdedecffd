// What the plug-in reads from its surroundings when it is loaded and
// opened, each in a fresh child process that loads it: a registry path
// that names a folder (an empty registry, never an abort inside dlopen),
// and environment variables that are set but empty (they count as unset,
// so the calendar lands where kavo-host says it is).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system.h"
#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

// Loads the plug-in and opens, counts and closes the store: 0 when all of
// it worked.
int LoadAndUse() {
    kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
    if (!plugin.ok()) return 10;
    const tKAVO_StoreInterface &t = plugin.table();
    if (t.Open(kCal) != KAVO_OK) return 11;
    uint32_t count = 7;
    if (t.GetObjectCount(kCal, 3, &count) != KAVO_OK || count != 0) return 12;
    return t.Close(kCal) == KAVO_OK ? 0 : 13;
}

std::string CalendarUnder(const std::string &base) {
    return base + "/Microsoft/Windows Calendar/Calendars/" + kavo::platform::System_AccountName() + "'s Calendar.ics";
}

// The "calendar file:" line of kavo-host info, run in this environment.
std::string HostCalendarLine() {
    const std::string command = std::string("'") + KAVO_HOST_PATH + "' --plugin '" + KAVO_PLUGIN_PATH + "' info 2>&1";
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    const size_t at = output.find("calendar file: ");
    if (at == std::string::npos) return output;
    return output.substr(at + 15, output.find('\n', at) - at - 15);
}

TEST(LoadEnvironment, ARegistryPathThatNamesAFolderIsAnEmptyRegistry) {
    struct Case {
        const char *name;
        bool by_variable;   // KAVO_REGISTRY names the folder
        const char *named;  // KAVO_REGISTRY's value when not the folder (null: unset)
    };
    const Case cases[] = {
        {"KAVO_REGISTRY names a folder", true, nullptr},
        {"~/.config/kavo/registry.reg is a folder", false, nullptr},
        {"KAVO_REGISTRY empty, the default path a folder", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int status = kavo::test::RunInChild([&] {
            kavo::test::TempDir home;
            const std::string folder = home.path() + "/.config/kavo/registry.reg";
            if (!kavo::platform::System_CreateFolders(folder)) return 2;
            setenv("HOME", home.path().c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            setenv("LOCALAPPDATA", home.path().c_str(), 1);
            if (c.by_variable)
                setenv("KAVO_REGISTRY", folder.c_str(), 1);
            else if (c.named)
                setenv("KAVO_REGISTRY", c.named, 1);
            else
                unsetenv("KAVO_REGISTRY");
            return LoadAndUse();
        });
        EXPECT_EQ(status, 0);
    }
}

TEST(LoadEnvironment, EmptyVariablesCountAsUnset) {
    struct Case {
        const char *name;
        const char *local_app_data;  // null: unset
        bool data_home_set;          // XDG_DATA_HOME names a folder, else it is empty
        const char *expected_base;   // "data" ($XDG_DATA_HOME) or "home" ($HOME/.local/share)
    };
    const Case cases[] = {
        {"LOCALAPPDATA empty", "", true, "data"},  // the example
        {"LOCALAPPDATA and XDG_DATA_HOME empty", "", false, "home"},
        {"LOCALAPPDATA unset, XDG_DATA_HOME empty", nullptr, false, "home"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kavo::test::TempDir home, data, registry;
        const int status = kavo::test::RunInChild([&] {
            setenv("HOME", home.path().c_str(), 1);
            setenv("XDG_DATA_HOME", c.data_home_set ? data.path().c_str() : "", 1);
            setenv("KAVO_REGISTRY", registry.File("missing.reg").c_str(), 1);
            if (c.local_app_data)
                setenv("LOCALAPPDATA", c.local_app_data, 1);
            else
                unsetenv("LOCALAPPDATA");
            const std::string base = std::string(c.expected_base) == "data" ? data.path()
                                                                            : home.path() + "/.local/share";
            const std::string calendar = CalendarUnder(base);
            if (HostCalendarLine() != calendar) return 3;
            if (int used = LoadAndUse(); used != 0) return used;
            struct stat info;
            return stat(calendar.c_str(), &info) == 0 ? 0 : 4;
        });
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
