/*
 * Builds a throwaway environment for the process and hands out its paths. The first call of
 * ScratchDir or CalendarPath constructs the one Scratch object, which makes the folder, sets the
 * environment variables and reloads the registry; later calls return the same strings. A target
 * must therefore make such a call before it runs code that reads those settings.
 */
#include "fuzz/fuzz_env.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/registry.h"
#include "platform/system.h"

namespace kavo::fuzz {
namespace {

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/kavo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        setenv("LOCALAPPDATA", dir_.c_str(), 1);
        // A registry file that does not exist is an empty registry: no
        // trace datagrams, default code pages.
        setenv("KAVO_REGISTRY", (dir_ + "/none.reg").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        kavo::platform::Registry_Reload();
        const std::string folder = dir_ + "/Microsoft/Windows Calendar/Calendars";
        std::filesystem::create_directories(folder);
        calendar_ = folder + "/" + kavo::platform::System_AccountName() + "'s Calendar.ics";
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    std::string dir_, calendar_;
};

Scratch &TheScratch() {
    // Destroyed at normal exit only: std::abort runs no destructors, so an aborted run leaves its
    // folder behind.
    static Scratch scratch;
    return scratch;
}

}  // namespace

const std::string &ScratchDir() { return TheScratch().dir_; }
const std::string &CalendarPath() { return TheScratch().calendar_; }

void WriteBytes(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    // Buffered bytes may be written only here, so a full disk can first show as a failing close.
    if (std::fclose(file) != 0) std::abort();
}

std::u16string WidePath(const std::string &path) { return std::u16string(path.begin(), path.end()); }

}  // namespace kavo::fuzz
