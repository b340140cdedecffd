// The subcommands of kavo-host, each driving the operation table the way a
// synchronisation host does. Each returns the process exit status (0 on
// success) and writes its report to out and its errors to err.
#ifndef KAVO_HOST_KAVO_HOST_COMMANDS_H
#define KAVO_HOST_KAVO_HOST_COMMANDS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kavo/kavo.h"

namespace kavohost {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the plug-in answered with a failure
constexpr int kExitUsage = 2;     // bad command line or unreadable input
constexpr int kExitFullSync = 3;  // sync: the anchor cannot tell what changed

struct Io {
    std::ostream &out;
    std::ostream &err;
};

// json: the report as one JSON document instead of text.
int RunInfo(const tKAVO_StoreInterface &t, bool json, Io io);
int RunList(const tKAVO_StoreInterface &t, uint8_t mask, bool json, Io io);
int RunGet(const tKAVO_StoreInterface &t, const std::string &id, bool json, Io io);

// The commands that read a .vcs file: strict refuses a file with a line
// that cannot be read; otherwise such lines are repaired or skipped and
// each is reported on err.
int RunFind(const tKAVO_StoreInterface &t, const std::string &file, bool strict, Io io);

// Every record of every file ("-" is standard input, read once). A record
// whose start and summary an item of the calendar already has (the
// plug-in's search) is not added, unless force. sync_dir empty: without
// change tracking, else the tracking folder, made when missing. added_id
// receives the new identifier of the last record added.
int RunAdd(const tKAVO_StoreInterface &t, const std::vector<std::string> &files, const std::string &sync_dir,
           bool strict, bool force, Io io, std::string *added_id = nullptr);
int RunModify(const tKAVO_StoreInterface &t, const std::string &id, const std::string &file,
              const std::string &sync_dir, bool strict, Io io);
int RunDelete(const tKAVO_StoreInterface &t, const std::string &id, const std::string &sync_dir, Io io);

// Where a sync starts: the anchor given, with how it was given ("--anchor",
// "--since" or "--all"); from empty: the anchor remembered in the tracking
// folder, else the whole log.
struct SyncStart {
    tKAVO_Anchor anchor{};
    std::string from;
};

// A whole synchronisation round; the entries after the anchor are listed,
// and the current anchor is remembered in the folder for the next round.
// kExitFullSync when the anchor cannot tell what changed (the log was cut
// after it, it lies beyond the log, or it was remembered for other tracking
// files).
int RunSync(const tKAVO_StoreInterface &t, const std::string &dir, const SyncStart &start, uint8_t mask, bool json,
            Io io);

// The calendar file that the plug-in opens for the current user.
std::string CalendarPath();

}  // namespace kavohost

#endif
