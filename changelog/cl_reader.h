// Reading the change log after a host's anchor. The stream is the open
// change log; callers have checked store, calendar and log beforehand.
#pragma once

#include <cstdint>

#include "common/file.h"
#include "kavo/kavo.h"

// Number and time stamp of the log's last readable entry into anchor; the
// anchor is left as it was when the log has none. Always KAVO_OK. Reads
// from the top until a read gives a non-zero result, and leaves the stream
// there: just after the line that stopped it, or at the end.
uint32_t CL_ReadCurrentAnchor(FILE_Stream *log, tKAVO_Anchor *anchor);

// The same answer and stream position; on the open change log they come
// from its index (CL_LogIndex), otherwise from CL_ReadCurrentAnchor.
uint32_t CL_CurrentAnchor(FILE_Stream *log, tKAVO_Anchor *anchor);

// First entry after the anchor that no later entry supersedes: by time
// stamp when the anchor's number is 0 and its time stamp is not empty,
// otherwise by number. KAVO_OK, KAVO_ERR_ANCHOR_EXPIRED (entry delivered,
// entries after the anchor were purged: by number, the first entry after
// it is not the next number; by time stamp, the log's oldest entry is
// numbered above 1 and later than the anchor), or the reading result (5,
// 20, 1).
uint32_t CL_ReadFirstEntry(FILE_Stream *log, const tKAVO_Anchor *anchor, tKAVO_ClEntry *out);

// Next entry from the current position that no later entry supersedes.
uint32_t CL_ReadNextEntry(FILE_Stream *log, tKAVO_ClEntry *out);

// The number of the log's last readable entry, 0 when it has none, as
// CL_CurrentAnchor gives it (and leaving the stream where it does).
uint32_t CL_LastEntryNumber(FILE_Stream *log);
