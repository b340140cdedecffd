// Appending to and asking about the change log through the process-wide
// tracking state: on the open change log, appends keep its index up to
// date and the superseded test is answered from that index.
#pragma once

#include <string>

#include "common/file.h"
#include "kavo/kavo.h"

// Appends the entry's line at the end of the stream (CL_WriteEntryLine).
// 0, or 1 on failure, with nothing of the line left in the file.
int KAVO_WriteClEntry(FILE_Stream *stream, const tKAVO_ClEntry *entry);

// Appends entry lines with one write (CL_AppendLines): 0 when all of them
// are in the file, 1 when none is.
int KAVO_WriteClLines(FILE_Stream *stream, const std::string &lines);

// True when a later readable entry, from the current position on, carries
// the same object identifier (exact bytes). The position is kept. On the
// open change log the answer comes from its index (CL_LogIndex), otherwise
// from CL_ScanSuperseded.
bool KAVO_ClEntrySuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry);
