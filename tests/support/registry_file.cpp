#include "tests/support/registry_file.h"

#include <cstdio>
#include <cstdlib>

#include "platform/registry.h"

namespace kavo::test {

std::string RegistryText(const std::string &body) { return "Windows Registry Editor Version 5.00\r\n\r\n" + body; }

std::string TraceStationLines(uint32_t station) {
    char line[64];
    // Eight hex digits, zero-padded: level 10 gives dword:0000000a.
    std::snprintf(line, sizeof line, "\"LogIPAddr\"=dword:%08x\n", station);
    return "[HKEY_CURRENT_USER\\Software\\QUENTRA\\BTConfig\\Debug]\n" + std::string(line) + "\n";
}

std::string TraceLevelLines(uint32_t level) {
    char line[64];
    std::snprintf(line, sizeof line, "\"OPP\"=dword:%08x\n", level);
    return "[HKEY_CURRENT_USER\\SOFTWARE\\Quentra\\QUENTRA Relvo Spy\\Protocol Trace Level 1]\n" + std::string(line) +
           "\n";
}

// path_ is built from dir_, so dir_ must stay declared before it.
RegistryFile::RegistryFile(const std::string &body) : path_(dir_.File("registry.reg")) {
    // Copied into a string, because the setenv below may invalidate the pointer.
    if (const char *old = std::getenv("KAVO_REGISTRY")) previous_ = old;
    setenv("KAVO_REGISTRY", path_.c_str(), 1);
    Set(body);
}

RegistryFile::~RegistryFile() {
    if (previous_)
        setenv("KAVO_REGISTRY", previous_->c_str(), 1);
    else
        unsetenv("KAVO_REGISTRY");
    platform::Registry_Reload();
}

void RegistryFile::Set(const std::string &body) {
    WriteFile(path_, RegistryText(body));
    platform::Registry_Reload();
}

}  // namespace kavo::test
