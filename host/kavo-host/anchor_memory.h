// The anchor that sync last reported in a tracking folder, kept by
// kavo-host in a file of its own there, so that the next sync reports only
// what came since.
#ifndef KAVO_HOST_KAVO_HOST_ANCHOR_MEMORY_H
#define KAVO_HOST_KAVO_HOST_ANCHOR_MEMORY_H

#include <optional>
#include <string>

#include "kavo/kavo.h"

namespace kavohost {

// The file's name in the tracking folder; the plug-in's files there are
// wincal_*_*.log and temp_change.log.
constexpr const char *kAnchorFileName = "kavo-host.anchor";

struct RememberedAnchor {
    std::string database_id;  // of the tracking files the anchor belongs to
    tKAVO_Anchor anchor{};
};

// The path of the file in dir.
std::string AnchorFilePath(const std::string &dir);

// The remembered anchor; nullopt with why empty when there is none yet,
// nullopt with why set when the file cannot be read or is not one that
// WriteRememberedAnchor wrote.
std::optional<RememberedAnchor> ReadRememberedAnchor(const std::string &dir, std::string &why);

// Replaces the file atomically (a crash leaves the old anchor or the new).
// false with the system's reason.
bool WriteRememberedAnchor(const std::string &dir, const RememberedAnchor &remembered, std::string &why);

}  // namespace kavohost

#endif
