// A host object record owned the way a host owns it: whatever the plug-in
// put into it (nodes, value and parameter entries, texts) is released with
// KAVO_Free when the record is cleared or destroyed.
#pragma once

#include "kavo/kavo.h"

namespace kavo::bench {

class HostRecord {
public:
    HostRecord() = default;
    ~HostRecord() { Clear(); }
    HostRecord(HostRecord &&other) noexcept;
    HostRecord &operator=(HostRecord &&other) noexcept;
    HostRecord(const HostRecord &) = delete;
    HostRecord &operator=(const HostRecord &) = delete;

    tKAVO_Object *Get() { return &record_; }
    const tKAVO_Object &operator*() const { return record_; }
    // Releases every node and text and zeroes the record.
    void Clear();

private:
    tKAVO_Object record_{};
};

}  // namespace kavo::bench
