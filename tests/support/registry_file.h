// Writes a .reg file into a temporary folder and points KAVO_REGISTRY at
// it for the object's lifetime (the previous value comes back afterwards).
// The registry cache is dropped on both ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace kavo::test {

class RegistryFile {
public:
    // body: the lines after the "Windows Registry Editor Version 5.00" header.
    explicit RegistryFile(const std::string &body = "");
    ~RegistryFile();
    RegistryFile(const RegistryFile &) = delete;
    RegistryFile &operator=(const RegistryFile &) = delete;

    // Replaces the file's body and drops the cache.
    void Set(const std::string &body);
    const std::string &path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    std::optional<std::string> previous_;
};

// The header line and a body, as the file holds them.
std::string RegistryText(const std::string &body);

// A .reg line naming the trace station: "LogIPAddr"=dword:... under its key.
std::string TraceStationLines(uint32_t station);
// A .reg section setting the trace level "OPP".
std::string TraceLevelLines(uint32_t level);

}  // namespace kavo::test
