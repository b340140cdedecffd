// What the calendar open must decide for a file's bytes, told by libical
// alone: the whole file, as read in text mode, given to libical's parser
// through its own string reader (which cuts the lines, skips a leading
// byte order mark and ends the lines after the last LF at each CR), without
// any of the store's own reading.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavo::fuzz {

// True when an open of a calendar file holding these bytes must succeed:
// the file is empty (an empty calendar), or it holds no NUL byte (which the
// store refuses, since the parser would stop at it) and libical's parser
// gives a result with no error reported in icalerrno. A result without a
// VCALENDAR is still read: the open then makes the calendar.
bool LibicalAcceptsCalendar(const uint8_t *data, size_t size);

}  // namespace kavo::fuzz
