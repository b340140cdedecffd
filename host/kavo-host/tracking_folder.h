// The change-tracking folder that kavo-host hands to the plug-in.
#ifndef KAVO_HOST_KAVO_HOST_TRACKING_FOLDER_H
#define KAVO_HOST_KAVO_HOST_TRACKING_FOLDER_H

#include <string>

namespace kavohost {

// Creates dir and each missing parent, private to the user (mode 0700).
// true when dir is a folder afterwards (created tells whether anything was
// made); false with the system's reason otherwise.
bool MakeTrackingFolder(const std::string &dir, bool &created, std::string &why);

// What keeps a process from writing in dir, in the system's words; empty
// when nothing can be seen.
std::string TrackingFolderProblem(const std::string &dir);

}  // namespace kavohost

#endif
