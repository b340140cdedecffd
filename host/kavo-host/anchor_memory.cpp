#include "host/kavo-host/anchor_memory.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "host/kavo-host/text_util.h"
#include "platform/file_system.h"

namespace kavohost {
namespace {

// The file, three lines:
//   kavo-host anchor 1
//   database-id <the tracking files' database identifier>
//   anchor <number> <time stamp, or - when empty>
constexpr const char *kHeader = "kavo-host anchor 1";

// Splits "key value" at the first blank; false when the key differs. The
// value may be empty.
bool Field(std::istream &lines, const char *key, std::string &value) {
    std::string line;
    if (!std::getline(lines, line)) return false;
    size_t blank = line.find(' ');
    if (blank == std::string::npos || line.compare(0, blank, key) != 0) return false;
    value = line.substr(blank + 1);
    return true;
}

}  // namespace

std::string AnchorFilePath(const std::string &dir) {
    return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + kAnchorFileName;
}

std::optional<RememberedAnchor> ReadRememberedAnchor(const std::string &dir, std::string &why) {
    why.clear();
    const std::string path = AnchorFilePath(dir);
    std::string text;
    int error = 0;
    if (!kavo::platform::Fs_ReadAll(path, &text, &error)) {
        // No folder yet, or a path that is no folder: the tracking folder's
        // own check says so.
        if (error != ENOENT && error != ENOTDIR) why = "cannot read " + path + ": " + std::strerror(error);
        return std::nullopt;
    }
    std::istringstream lines(text);
    std::string header, anchor, rest;
    RememberedAnchor remembered;
    bool ok = std::getline(lines, header) && header == kHeader && Field(lines, "database-id", remembered.database_id) &&
              remembered.database_id.size() < KAVO_DATABASE_ID_SIZE && Field(lines, "anchor", anchor) &&
              !std::getline(lines, rest);
    size_t blank = anchor.find(' ');
    std::string stamp = blank == std::string::npos ? "" : anchor.substr(blank + 1);
    ok = ok && ParseUint32(anchor.substr(0, blank), remembered.anchor.number) && !stamp.empty() &&
         stamp.find(' ') == std::string::npos && stamp.size() < sizeof(remembered.anchor.timestamp);
    if (!ok) {
        why = path + " is not an anchor file that kavo-host wrote";
        return std::nullopt;
    }
    if (stamp != "-") std::memcpy(remembered.anchor.timestamp, stamp.c_str(), stamp.size() + 1);
    return remembered;
}

bool WriteRememberedAnchor(const std::string &dir, const RememberedAnchor &remembered, std::string &why) {
    std::string stamp(remembered.anchor.timestamp,
                      strnlen(remembered.anchor.timestamp, sizeof(remembered.anchor.timestamp)));
    // A stamp that a line cannot carry (from a log edited by hand) is left
    // out: the anchor is read by its number.
    if (stamp.empty() || stamp.find_first_of(" \r\n") != std::string::npos) stamp = "-";
    std::string text = std::string(kHeader) + "\ndatabase-id " + remembered.database_id + "\nanchor " +
                       std::to_string(remembered.anchor.number) + " " + stamp + "\n";
    const std::string path = AnchorFilePath(dir);
    int error = 0;
    if (kavo::platform::Fs_AtomicRewrite(path, text, &error)) return true;
    why = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

}  // namespace kavohost
