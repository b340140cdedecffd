// What one synchronisation round found, kept until the round is committed
// and then written as text or as JSON.
#ifndef KAVO_HOST_KAVO_HOST_SYNC_REPORT_H
#define KAVO_HOST_KAVO_HOST_SYNC_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "host/kavo-host/json_output.h"
#include "host/vcal/record.h"
#include "kavo/kavo.h"

namespace kavohost {

struct SyncChange {
    tKAVO_ClEntry entry{};
    vcal::ObjectPtr record;          // the item now, for an 'M' entry that can be read
    uint32_t read_result = KAVO_OK;  // winCal_GetObjectById's answer for an 'M' entry
};

struct SyncReport {
    std::string database_id;
    tKAVO_Anchor current{};
    tKAVO_Anchor after{};
    std::string anchor_from;       // "remembered", "--anchor", "--since", "--all" or "none"
    std::string full_sync_reason;  // empty unless the host must do a full synchronisation
    std::vector<SyncChange> changes;
};

// "N STAMP", with "-" for an empty time stamp.
std::string AnchorText(const tKAVO_Anchor &anchor);

// database id, current anchor, "changes after anchor ...:", the full
// synchronisation line when one is due, each entry "K NUMBER STAMP ID"
// followed by the item as vCalendar 1.0 for 'M', and "N change(s)".
void WriteSyncText(const SyncReport &report, std::ostream &out);

Json SyncJson(SyncReport &report);

}  // namespace kavohost

#endif
