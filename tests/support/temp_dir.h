// A temporary folder removed with everything in it when the object goes,
// and whole-file helpers (binary, no line-end translation).
#pragma once

#include <string>

namespace kavo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole file, or an empty string when it cannot be read.
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
// Writes (replacing) the file; false on failure.
bool WriteFile(const std::string &path, const std::string &bytes);

}  // namespace kavo::test
