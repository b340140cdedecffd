// The registry file that the plug-in reads its settings from, as kavo-host
// names it in messages and explains it in info.
#ifndef KAVO_HOST_KAVO_HOST_REGISTRY_FILE_H
#define KAVO_HOST_KAVO_HOST_REGISTRY_FILE_H

#include <ostream>
#include <string>

namespace kavohost {

struct RegistryFile {
    std::string path;    // empty when neither KAVO_REGISTRY nor a home folder names one
    bool named = false;  // by KAVO_REGISTRY
};

// $KAVO_REGISTRY when set, else ${XDG_CONFIG_HOME:-$HOME/.config}/kavo/registry.reg,
// the order in which the plug-in looks.
RegistryFile TheRegistryFile();

// Why the file cannot be read ("does not exist", "is a folder", the
// system's reason); empty when it can.
std::string RegistryFileProblem(const std::string &path);

// A warning on err when KAVO_REGISTRY names a file that cannot be read: the
// plug-in then runs silently with its defaults.
void WarnAboutNamedRegistry(std::ostream &err);

}  // namespace kavohost

#endif
