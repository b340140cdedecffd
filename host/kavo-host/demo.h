// The demo: the whole road of a synchronisation host on a sample calendar.
#ifndef KAVO_HOST_KAVO_HOST_DEMO_H
#define KAVO_HOST_KAVO_HOST_DEMO_H

#include <string>

#include "host/kavo-host/commands.h"

namespace kavohost {

// In a fresh temporary LOCALAPPDATA (or keep_dir, which must be new or
// empty, and is kept) installs the embedded sample calendar and runs info,
// list, a first sync, add, modify and delete inside change tracking, a
// second sync after the first sync's anchor, and shows the calendar file.
int RunDemo(const tKAVO_StoreInterface &t, const std::string &keep_dir, Io io);

}  // namespace kavohost

#endif
