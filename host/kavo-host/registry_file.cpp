/*
 * Finds the registry file that applies and tries to open it, so that a warning is written only
 * when KAVO_REGISTRY itself names a file that cannot be read.
 */
#include "host/kavo-host/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/registry.h"

namespace kavohost {

RegistryFile TheRegistryFile() {
    const char *named = std::getenv("KAVO_REGISTRY");
    // A variable that is set but empty counts as not named, so it brings no warning.
    return {kavo::platform::Registry_FilePath(), named && *named};
}

std::string RegistryFileProblem(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "does not exist" : std::strerror(errno);
    // Folders are caught before the open, because open with O_RDONLY succeeds on a folder.
    if (S_ISDIR(st.st_mode)) return "is a folder";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
}

void WarnAboutNamedRegistry(std::ostream &err) {
    RegistryFile file = TheRegistryFile();
    if (!file.named) return;
    std::string problem = RegistryFileProblem(file.path);
    if (problem.empty()) return;
    err << "kavo-host: warning: the registry file " << file.path << " named by KAVO_REGISTRY " << problem
        << "; the plug-in runs with its default settings (correct KAVO_REGISTRY, or unset it)\n";
}

}  // namespace kavohost
