// Shared set-up of the fuzz targets: one private scratch folder per process,
// with LOCALAPPDATA, an empty registry and TZ=UTC pointing into it, so no
// target ever touches the user's calendar or settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavo::fuzz {

// The scratch folder, made (and the environment set) on first use and
// removed when the process exits normally.
const std::string &ScratchDir();

// The calendar file the store opens, inside the scratch folder; its folder exists.
const std::string &CalendarPath();

// Replaces the file at path with exactly these bytes.
void WriteBytes(const std::string &path, const uint8_t *data, size_t size);

// The input as a terminated text (a NUL inside ends it early for C callers).
inline std::string AsText(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// The UTF-16 form of an ASCII path (the scratch paths are ASCII).
std::u16string WidePath(const std::string &path);

}  // namespace kavo::fuzz
