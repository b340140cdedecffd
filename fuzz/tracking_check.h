// What every synchronisation must leave in the tracking files, checked on
// the open store: a first synchronisation in a fresh tracking folder, then
// every line of the change log and the object log read back.
#pragma once

namespace kavo::fuzz {

// Runs winCal_CL_Open and winCal_CL_Close on the open store and aborts
// unless every change-log line is a whole, well-formed entry naming an
// item's identifier (as the reader keeps it: cut to 511 characters), and
// the object log lists every identifier whole, in calendar order.
void SyncAndCheckTrackingFiles();

}  // namespace kavo::fuzz
