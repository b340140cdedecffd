/*
 * Puts the plug-in's yes or no into words by reading the system version and the client key again,
 * separately from the plug-in. The answer is given by the caller and is not recomputed, so the two
 * can disagree.
 */
#include "host/kavo-host/presence.h"

#include "host/kavo-host/registry_file.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace kavohost {
namespace {

constexpr const char *kClientKey = "SOFTWARE\\Clients\\Calendar\\Windows Calendar";

// Returns a phrase that fits inside a sentence, including any problem with the file.
std::string WhichFile() {
    RegistryFile file = TheRegistryFile();
    if (file.path.empty()) return "no registry file (neither KAVO_REGISTRY nor HOME is set)";
    std::string problem = RegistryFileProblem(file.path);
    return "the registry file " + file.path + (problem.empty() ? "" : ", which " + problem);
}

}  // namespace

std::string PresenceReason(bool present) {
    using namespace kavo::platform;
    const SystemVersion version = System_Version();
    const bool key = Registry_KeyExists(RegistryRoot::LocalMachine, kClientKey);
    const std::string key_name = std::string("HKEY_LOCAL_MACHINE\\") + kClientKey;
    if (present) return "the system version is 6 and " + WhichFile() + " has the key " + key_name;
    // Tested before the key: on version 5.1, say, the version is named as the reason even when the
    // key is missing too.
    if (version.major != 6)
        return "the system version is " + std::to_string(version.major) + "." + std::to_string(version.minor) +
               " (CurrentVersion in " + WhichFile() + "); Windows Calendar is looked for on version 6 only";
    if (!key) return "the key " + key_name + " is not in " + WhichFile();
    // Reached when version and key both look right, so the disagreement itself is reported.
    return "the plug-in said no, though " + WhichFile() + " has the key " + key_name + " and the version 6";
}

}  // namespace kavohost
