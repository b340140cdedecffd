/*
 * Creates a uniquely named folder per object and reads or writes whole files as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kavo::test {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/kavo-test-XXXXXX";
    // mkdtemp replaces the X's in place, so base holds the real folder name afterwards.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
}

TempDir::~TempDir() {
    // Removal errors are dropped, as a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors still hidden by the buffer; a failed open also ends up as
    // false here.
    return static_cast<bool>(out.flush());
}

}  // namespace kavo::test
