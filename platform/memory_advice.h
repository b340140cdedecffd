// Advice to the system about memory the process is about to fill.
#pragma once

#include <cstddef>

namespace kavo::platform {

// The range [data, data + size) is about to be written from end to end (a
// whole file's text): where the system allows, its pages are made present
// at once instead of one fault per page as the writes reach them. (Huge
// pages are not asked for: making them present stalled for tens of
// milliseconds now and then.) Only advice: the memory reads and writes the
// same without it, and a system that refuses it changes nothing.
void Memory_AdviseFill(void *data, size_t size);

}  // namespace kavo::platform
