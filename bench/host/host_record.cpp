/*
 * Transfers a record by copying its bytes and zeroing the source, so that just one object still
 * holds the contents.
 */
#include "bench/host/host_record.h"

#include <cstring>
#include <utility>

#include "host/vcal/record.h"

namespace kavo::bench {

HostRecord::HostRecord(HostRecord &&other) noexcept {
    std::memcpy(&record_, &other.record_, sizeof record_);
    std::memset(&other.record_, 0, sizeof other.record_);
}

HostRecord &HostRecord::operator=(HostRecord &&other) noexcept {
    if (this != &other) {
        // The old contents must be cleared before the copy overwrites them; on self-assignment
        // that would destroy the source.
        Clear();
        std::memcpy(&record_, &other.record_, sizeof record_);
        std::memset(&other.record_, 0, sizeof other.record_);
    }
    return *this;
}

void HostRecord::Clear() {
    vcal::ClearObject(&record_);
    std::memset(&record_, 0, sizeof record_);
}

}  // namespace kavo::bench
