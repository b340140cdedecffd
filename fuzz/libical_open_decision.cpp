/*
 * Gives libical the whole text in one call and turns its result and error number into a yes or no,
 * putting the error state back afterwards so that later parses in the process behave as before.
 */
#include "fuzz/libical_open_decision.h"

#include <libical/ical.h>

#include <string>

#include "platform/file_system.h"

namespace kavo::fuzz {

bool LibicalAcceptsCalendar(const uint8_t *data, size_t size) {
    if (size == 0) return true;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.find('\0') != std::string::npos) return false;
    const std::string text = kavo::platform::Fs_FromTextMode(bytes);

    // Malformed data is reported in icalerrno, not fatal, as the file
    // set's own parse has it.
    const icalerrorstate state = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalerror_clear_errno();
    icalcomponent *root = icalparser_parse_string(text.c_str());
    // The parser can return a component and still have reported an error, so both are tested.
    const bool accepted = root != nullptr && icalerrno == ICAL_NO_ERROR;
    if (root) icalcomponent_free(root);
    icalerror_clear_errno();
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, state);
    return accepted;
}

}  // namespace kavo::fuzz
