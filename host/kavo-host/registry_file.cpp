#include "host/kavo-host/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavohost {

RegistryFile TheRegistryFile() {
    if (const char *named = std::getenv("KAVO_REGISTRY"); named && *named) return {named, true};
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return {std::string(config) + "/kavo/registry.reg", false};
    if (const char *home = std::getenv("HOME"); home && *home)
        return {std::string(home) + "/.config/kavo/registry.reg", false};
    return {};
}

std::string RegistryFileProblem(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "does not exist" : std::strerror(errno);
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
