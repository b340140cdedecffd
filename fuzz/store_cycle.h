// The store's whole road for one input, driven through the operation
// functions in this process: records are added, the calendar committed at
// close and opened again.
#pragma once

#include <vector>

#include "host/vcal/record.h"

namespace kavo::fuzz {

// At most this many records of one input are added (keeps each run short).
constexpr size_t kMaxRecords = 32;

// Every item of the open calendar store as records, in calendar order.
std::vector<vcal::ObjectPtr> EnumerateRecords();

// Adds the records to the open store, closes it (the commit), opens it
// again and enumerates it; aborts when the written file does not read back
// as the tree that was written, when the reopened calendar has fewer items
// than were added, or when a step reports success wrongly.
void AddCommitReopen(const std::vector<vcal::ObjectPtr> &records, size_t items_before);

}  // namespace kavo::fuzz
