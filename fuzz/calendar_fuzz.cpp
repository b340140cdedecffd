// Arbitrary bytes as the calendar file: opened (the open must succeed
// exactly when libical's own parse of the whole file accepts it), every
// item left unread whose lines give its hash text given the text of the
// item read (in an open of its own, which reads them), reopened,
// synchronised once (every tracking-file line whole and every identifier
// read back as written), every item enumerated into records, the records added back, committed
// (the file written must read back as the tree written) and the calendar
// reopened.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_env.h"
#include "fuzz/libical_open_decision.h"
#include "fuzz/store_cycle.h"
#include "fuzz/tracking_check.h"
#include "tests/plugin/unread_hash_check.h"
#include "plugin/slots/operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kavo::fuzz::WriteBytes(kavo::fuzz::CalendarPath(), data, size);
    const bool opened = winCal_Open(KAVO_STORE_CALENDAR) == KAVO_OK;
    if (opened != kavo::fuzz::LibicalAcceptsCalendar(data, size)) {
        std::fprintf(stderr, "calendar_fuzz: the open %s a file that libical's parse %s\n", opened ? "read" : "refused",
                     opened ? "rejects" : "accepts");
        std::abort();
    }
    if (!opened) return 0;
    const std::string mismatch = kavo::test::UnreadHashTextMismatch();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "calendar_fuzz: an item's lines give another hash text than the item read: %s\n",
                     mismatch.c_str());
        std::abort();
    }
    winCal_Close(KAVO_STORE_CALENDAR);
    if (winCal_Open(KAVO_STORE_CALENDAR) != KAVO_OK) {
        std::fprintf(stderr, "calendar_fuzz: the calendar opened once and not again\n");
        std::abort();
    }
    kavo::fuzz::SyncAndCheckTrackingFiles();
    uint32_t count = 0;
    winCal_GetObjectCount(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count);
    const auto records = kavo::fuzz::EnumerateRecords();
    kavo::fuzz::AddCommitReopen(records, count);
    return 0;
}
