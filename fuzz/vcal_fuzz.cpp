// vCalendar 1.0 text as a host reads it: records from the host's reader,
// added to a small calendar, committed and the calendar reopened.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_env.h"
#include "fuzz/store_cycle.h"
#include "host/vcal/reader.h"
#include "plugin/slots/operations.h"

namespace {

constexpr std::string_view kStartingCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kavo//fuzz//EN\r\n"
    "BEGIN:VEVENT\r\nUID:fuzz-base-1\r\nDTSTART:20261222T090000Z\r\n"
    "DTEND:20261222T100000Z\r\nSUMMARY:Base\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<vcal::ObjectPtr> records;
    vcal::ReadError error;
    if (!vcal::ReadVCalendar(std::string_view(reinterpret_cast<const char *>(data), size), records, error)) return 0;
    kavo::fuzz::WriteBytes(kavo::fuzz::CalendarPath(), reinterpret_cast<const uint8_t *>(kStartingCalendar.data()),
                           kStartingCalendar.size());
    if (winCal_Open(KAVO_STORE_CALENDAR) != KAVO_OK) std::abort();
    kavo::fuzz::AddCommitReopen(records, 1);
    return 0;
}
