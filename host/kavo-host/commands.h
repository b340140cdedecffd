// The subcommands of kavo-host, each driving the operation table the way a
// synchronisation host does. Each returns the process exit status (0 on
// success) and writes its report to out and its errors to err.
#ifndef KAVO_HOST_KAVO_HOST_COMMANDS_H
#define KAVO_HOST_KAVO_HOST_COMMANDS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "kavo/kavo.h"

namespace kavohost {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;   // the plug-in answered with a failure
constexpr int kExitUsage = 2;    // bad command line or unreadable input

struct Io {
    std::ostream &out;
    std::ostream &err;
};

int RunInfo(const tKAVO_StoreInterface &t, Io io);
int RunList(const tKAVO_StoreInterface &t, uint8_t mask, Io io);
int RunGet(const tKAVO_StoreInterface &t, const std::string &id, Io io);

// The commands that read a .vcs file: strict refuses a file with a line
// that cannot be read; otherwise such lines are repaired or skipped and
// each is reported on err.
int RunFind(const tKAVO_StoreInterface &t, const std::string &file, bool strict, Io io);

// sync_dir empty: without change tracking, else the tracking folder, made
// when missing. added_id receives the new identifier of the last record
// added.
int RunAdd(const tKAVO_StoreInterface &t, const std::string &file, const std::string &sync_dir, bool strict,
           Io io, std::string *added_id = nullptr);
int RunModify(const tKAVO_StoreInterface &t, const std::string &id, const std::string &file,
              const std::string &sync_dir, bool strict, Io io);
int RunDelete(const tKAVO_StoreInterface &t, const std::string &id, const std::string &sync_dir, Io io);

// A whole synchronisation round; the entries after the anchor are listed.
// current receives the log's current anchor.
int RunSync(const tKAVO_StoreInterface &t, const std::string &dir, const tKAVO_Anchor &after, uint8_t mask,
            Io io, tKAVO_Anchor *current = nullptr);

// The calendar file that the plug-in opens for the current user.
std::string CalendarPath();

}  // namespace kavohost

#endif
