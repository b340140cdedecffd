// Why winCal_IsPresent answers as it does, for kavo-host info.
#ifndef KAVO_HOST_KAVO_HOST_PRESENCE_H
#define KAVO_HOST_KAVO_HOST_PRESENCE_H

#include <string>

namespace kavohost {

// The reason for the plug-in's answer, worked out from the same registry
// file: the system version it reads there, or the client key it looks for.
// The store opens whatever the answer.
std::string PresenceReason(bool present);

}  // namespace kavohost

#endif
