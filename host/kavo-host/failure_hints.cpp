/*
 * Maps a plug-in result code to one line of advice. Codes without a case of their own get the
 * suggestion to trace the plug-in, which also ends the advice for failures that can have several
 * causes.
 */
#include "host/kavo-host/failure_hints.h"

#include "kavo/kavo.h"

namespace kavohost {

std::string WhatToDo(uint32_t result) {
    const std::string trace = "run kavo-trace in another terminal and try again to see the plug-in's reason";
    switch (result) {
    case KAVO_ERR_OBJECT_NOT_FOUND:
    case KAVO_ERR_NO_OBJECT_ID: return "kavo-host list shows the items with their identifiers (UID)";
    case KAVO_ERR_STORE_OPEN_FAILED:
        return "the calendar file (kavo-host info names it) could not be opened; the plug-in's message above says "
               "why, or " +
               trace;
    case KAVO_ERR_STORE_NOT_SUPPORTED: return "kavo-host info shows whether the calendar store is supported here";
    case KAVO_ERR_BAD_OBJECT: return "the record was refused; check its dates and values, or " + trace;
    case KAVO_ERR_ANCHOR_EXPIRED:
        return "the change log no longer reaches back to that anchor; a full synchronisation is due";
    // Points at the command line, because the user can type the anchor by number or by time stamp.
    case KAVO_ERR_BAD_CL_ENTRY: return "check the anchor given (--anchor N or --since TIMESTAMP)";
    default: return trace;
    }
}

}  // namespace kavohost
